#pragma once

#include "protocol/ctrl/Firmware.h"
#include "protocol/port/BodyMsg.h"

#include <cstdint>

namespace Kesta::Protocol::Ctrl {

// Restarts the instrument into the given firmware (see Firmware). Body: u8 mode, always written
// masked to its low 7 bits.
class CReqReboot : public Port::CBodyMsg {
public:
    static constexpr uint32_t kId = 4;

    explicit CReqReboot(Port::CProtocolBase& protocol) : CBodyMsg(protocol, kId) {}

    uint8_t mode = 0;

private:
    void WriteBody(CBitStreamO& stream, bool sevenBit) override;
    void ReadBody(CBitStreamI& stream, bool sevenBit) override;
};

// Starts code at an address on the instrument. Body: u32 address.
class CReqBoot : public Port::CBodyMsg {
public:
    static constexpr uint32_t kId = 5;

    explicit CReqBoot(Port::CProtocolBase& protocol) : CBodyMsg(protocol, kId) {}

    uint32_t address = 0;

private:
    void WriteBody(CBitStreamO& stream, bool sevenBit) override;
    void ReadBody(CBitStreamI& stream, bool sevenBit) override;
};

}  // namespace Kesta::Protocol::Ctrl
