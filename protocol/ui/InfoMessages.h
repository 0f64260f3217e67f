#pragma once

#include "protocol/port/BodyMsg.h"

#include <array>
#include <cstdint>

namespace Kesta::Protocol::UI {

// One thing that the display can show; kind 0 is a text line. Three bytes on the wire.
struct DisplayElement {
    uint32_t kind = 0;
    uint32_t second = 0;
    uint32_t third = 0;
};

inline constexpr uint32_t kMaxDisplayElements = 8;

// Asks the display what it can show.
class CQryInfo : public Port::CEmptyMsg<4> {
public:
    using CEmptyMsg::CEmptyMsg;
};

// Body: u32 result, u8 count, then the elements, u8 kind, u8, u8 each. The count byte tells how
// many elements the display has; the body carries at most kMaxDisplayElements of them, and an
// instrument may send the count alone with that many (10, then 8 elements) or every element
// (10, then 10). The reader keeps count = min(count byte, kMaxDisplayElements), reads that many
// elements and ignores whatever follows them in the body. The writer writes the count byte as
// given (at most 255) and then at most kMaxDisplayElements elements.
class CRpyInfo : public Port::CBodyMsg {
public:
    static constexpr uint32_t kId = 5;

    explicit CRpyInfo(Port::CProtocolBase& protocol) : CBodyMsg(protocol, kId) {}

    uint32_t result = 1;
    uint32_t count = 0;
    std::array<DisplayElement, kMaxDisplayElements> elements{};

private:
    void WriteBody(CBitStreamO& stream, bool sevenBit) override;
    void ReadBody(CBitStreamI& stream, bool sevenBit) override;
};

}  // namespace Kesta::Protocol::UI
