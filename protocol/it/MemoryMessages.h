#pragma once

#include "protocol/it/RangeRequest.h"
#include "protocol/port/BodyMsg.h"

#include <cstdint>

namespace Kesta::Protocol::IT {

// Reads a range of memory back.
class CReqMemDump : public CRangeRequest<14> {
public:
    using CRangeRequest::CRangeRequest;
};

// Body: u16 result, u32 length, then length bytes of data (pointing into the received frame
// while it is handled, as with CReqXfrData).
class CAckMemDump : public Port::CBodyMsg {
public:
    static constexpr uint32_t kId = 15;

    explicit CAckMemDump(Port::CProtocolBase& protocol) : CBodyMsg(protocol, kId) {}

    uint16_t result = 0;
    uint32_t length = 0;
    const uint8_t* data = nullptr;

private:
    void WriteBody(CBitStreamO& stream, bool sevenBit) override;
    void ReadBody(CBitStreamI& stream, bool sevenBit) override;
};

// Writes bytes into memory. Body: u16 memory, u16 region, u32 address, a u32 that only
// protocol versions above 0 carry (it follows the version this endpoint was constructed with),
// u32 length, then length bytes of data.
class CReqMemWrite : public Port::CBodyMsg {
public:
    static constexpr uint32_t kId = 16;

    explicit CReqMemWrite(Port::CProtocolBase& protocol) : CBodyMsg(protocol, kId) {}

    uint16_t memory = 0;
    uint16_t region = 0;
    uint32_t address = 0;
    uint32_t opaque4 = 0;
    uint32_t length = 0;
    const uint8_t* data = nullptr;

private:
    void WriteBody(CBitStreamO& stream, bool sevenBit) override;
    void ReadBody(CBitStreamI& stream, bool sevenBit) override;
};

// Body: u16 result, u32.
class CAckMemWrite : public Port::CBodyMsg {
public:
    static constexpr uint32_t kId = 17;

    explicit CAckMemWrite(Port::CProtocolBase& protocol) : CBodyMsg(protocol, kId) {}

    uint16_t result = 0;
    uint32_t opaque2 = 0;

private:
    void WriteBody(CBitStreamO& stream, bool sevenBit) override;
    void ReadBody(CBitStreamI& stream, bool sevenBit) override;
};

}  // namespace Kesta::Protocol::IT
