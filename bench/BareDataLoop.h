#pragma once

#include "protocol/port/PortUSBBase.h"
#include "protocol/port/ProtocolBase.h"
#include "testkit/PortTestSupport.h"

#include <cstdint>
#include <span>
#include <vector>

namespace Bench {

// A frame of the instrument's largest size, 49,152 bytes, and the data block it carries.
inline constexpr uint32_t kFrameSize = 49'152;
inline constexpr uint32_t kBlockSize = kFrameSize - Kesta::Port::CPortUSBBase::kMinFrameSize - 4;

// The image-transfer protocol's slot, decoding every frame as a data block as the instrument does.
class CXfrDataSink : public Kesta::Port::CProtocolBase {
public:
    explicit CXfrDataSink(Kesta::Port::CPortBase& port) : CProtocolBase(&port, 3) {}

    void Dispatch(Kesta::CBitStreamI& stream, const Kesta::Port::MsgHeader&) override;
    uint32_t GetProtocolId() const override { return 2; }

    uint32_t length = 0;
};

// Encodes the block as a CReqXfrData frame of the protocol; returns the frame's size.
uint32_t EncodeBlock(Kesta::Port::CProtocolBase& protocol, const uint8_t* data, uint32_t length,
                     uint8_t* frame);

// The host's whole share of the data phase without any transport: each block copied out of the
// package, summed, encoded with its CRC and copied into the write buffer. The most that the
// update's data phase could reach on this machine.
class CBareDataLoop {
public:
    // One pass over the package; returns the sum of its blocks' byte sums.
    uint32_t Run(std::span<const uint8_t> package);

private:
    Kesta::Port::Test::CTestPort m_port;
    CXfrDataSink m_protocol{m_port};
    std::vector<uint8_t> m_block = std::vector<uint8_t>(kBlockSize);
    std::vector<uint8_t> m_frame = std::vector<uint8_t>(kFrameSize);
    std::vector<uint8_t> m_writeBuffer = std::vector<uint8_t>(kFrameSize);
};

}  // namespace Bench
