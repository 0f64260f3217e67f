#pragma once

#include "protocol/port/MsgBase.h"
#include "protocol/port/PortUSBBase.h"
#include "sim/lumaro/UsbIdentity.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Sim {

// The instrument's end of the wire. It decodes the host's frames for the instrument's protocol
// sides (OnFrame) and collects what they answer and how long their work takes, so that the
// instrument sends the answer when that time has passed.
class CDevicePort final : public Kesta::Port::CPortUSBBase {
public:
    // What handling one request produced.
    struct Work {
        std::vector<std::vector<uint8_t>> frames;
        uint32_t ms = 0;
    };

    uint32_t SendSync(Kesta::Port::CProtocolBase* protocol, Kesta::CBitStreamO& stream) override;
    uint32_t Send(Kesta::Port::CProtocolBase* protocol, Kesta::CBitStreamO& stream) override;
    uint32_t GetMaxMessageSize() const override { return kMaxMessageSize; }
    std::string GetPortErrorText(const Kesta::Port::PortError& error) const override;

    // Encodes the message (of a protocol registered here) and adds it to the answer.
    void Answer(Kesta::Port::CMsgBase& message);
    // The request being handled takes ms longer.
    void Spend(uint32_t ms) { m_work.ms += ms; }
    // The answer and time collected since the last call.
    Work TakeWork();

private:
    std::vector<uint8_t> m_transmit = std::vector<uint8_t>(kMaxMessageSize);
    Work m_work;
    uint32_t m_sequence = 0;
};

}  // namespace Sim
