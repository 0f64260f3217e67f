#pragma once

#include "protocol/ui/SimpleMessages.h"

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
class CQryInfo : public CEmptyMsg<4> {
public:
    using CEmptyMsg::CEmptyMsg;
};

// Body: u32 result, u8 count, then count elements of u8 kind, u8, u8. Only the first
// kMaxDisplayElements elements are kept; the reader still steps over the others, so that the
// trailer is read from its place.
class CRpyInfo : public Port::CMsgBase {
public:
    static constexpr uint32_t kId = 5;

    explicit CRpyInfo(Port::CProtocolBase& protocol) : CMsgBase(protocol) {}

    // Writes at most kMaxDisplayElements elements, with that count.
    uint32_t Write(CBitStreamO& stream) override;
    uint32_t Read(CBitStreamI& stream) override;

    uint32_t result = 1;
    uint32_t count = 0;
    std::array<DisplayElement, kMaxDisplayElements> elements{};
};

}  // namespace Kesta::Protocol::UI
