#pragma once

#include "protocol/port/BodyMsg.h"

#include <cstdint>

namespace Kesta::Protocol::IT {

// A request about a range of one region of one memory (the list and region indexes of
// CRpyInfo). Body: u16 memory, u16 region, u32 address, u32 length.
class CRangeRequestBase : public Port::CBodyMsg {
public:
    uint16_t memory = 0;
    uint16_t region = 0;
    uint32_t address = 0;
    uint32_t length = 0;

protected:
    CRangeRequestBase(Port::CProtocolBase& protocol, uint32_t msgId) : CBodyMsg(protocol, msgId) {}

private:
    void WriteBody(CBitStreamO& stream, bool sevenBit) override;
    void ReadBody(CBitStreamI& stream, bool sevenBit) override;
};

template <uint32_t Id>
class CRangeRequest : public CRangeRequestBase {
public:
    static constexpr uint32_t kId = Id;

    explicit CRangeRequest(Port::CProtocolBase& protocol) : CRangeRequestBase(protocol, Id) {}
};

}  // namespace Kesta::Protocol::IT
