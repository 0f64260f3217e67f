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

// Body: u32 result, u8 count, then count elements of u8 kind, u8, u8. Only the first
// kMaxDisplayElements elements are kept; the reader still steps over the others, so that the
// trailer is read from its place. The writer writes at most kMaxDisplayElements elements, with
// that count.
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
