#pragma once

#include "protocol/ui/DisplayMessages.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Mirlo::Test {

inline std::vector<uint8_t> BigEndian16(uint16_t value)
{
    return {static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
}

inline uint32_t ReadBigEndian32(const std::vector<uint8_t>& bytes, size_t at)
{
    return uint32_t{bytes.at(at)} << 24 | uint32_t{bytes.at(at + 1)} << 16 |
           uint32_t{bytes.at(at + 2)} << 8 | bytes.at(at + 3);
}

// What a UI request put on the display, as "text:..." or "progress:n"; nothing for the others.
// The body of CReqText is three bytes, a u32 length and the text; of CReqProgress four bytes,
// the percent last.
inline std::optional<std::string> DisplayShown(uint32_t msgId, const std::vector<uint8_t>& body)
{
    if (msgId == Kesta::Protocol::UI::CReqText::kId && body.size() >= 7)
        return "text:" + std::string(body.begin() + 7, body.end());
    if (msgId == Kesta::Protocol::UI::CReqProgress::kId && body.size() >= 4)
        return "progress:" + std::to_string(body[3]);
    return std::nullopt;
}

}  // namespace Mirlo::Test
