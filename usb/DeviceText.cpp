#include "usb/DeviceText.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <optional>
#include <utility>

namespace Mirlo::USB {

namespace {

struct CodeRange {
    char32_t first;
    char32_t last;
};

// The control (Cc) and format (Cf) characters, and the line and paragraph separators, in order.
constexpr CodeRange kUnshown[] = {
    {0x0000, 0x001F},   {0x007F, 0x009F},   {0x00AD, 0x00AD},   {0x0600, 0x0605},
    {0x061C, 0x061C},   {0x06DD, 0x06DD},   {0x070F, 0x070F},   {0x0890, 0x0891},
    {0x08E2, 0x08E2},   {0x180E, 0x180E},   {0x200B, 0x200F},   {0x2028, 0x202E},
    {0x2060, 0x2064},   {0x2066, 0x206F},   {0xFEFF, 0xFEFF},   {0xFFF9, 0xFFFB},
    {0x110BD, 0x110BD}, {0x110CD, 0x110CD}, {0x13430, 0x1343F}, {0x1BCA0, 0x1BCA3},
    {0x1D173, 0x1D17A}, {0xE0001, 0xE0001}, {0xE0020, 0xE007F},
};

bool IsUnshown(char32_t code)
{
    const auto after = std::ranges::upper_bound(kUnshown, code, {}, &CodeRange::first);
    return after != std::begin(kUnshown) && code <= std::prev(after)->last;
}

// The code point that starts the text and its length in bytes; nothing when the text does not
// start with a well-formed UTF-8 sequence (overlong forms, surrogates and values beyond U+10FFFF
// are not).
std::optional<std::pair<char32_t, std::size_t>> FirstCodePoint(std::string_view text)
{
    const auto byte = [&text](std::size_t at) { return static_cast<uint8_t>(text[at]); };
    const uint8_t lead = byte(0);
    std::size_t length;
    char32_t code;
    char32_t least;
    if (lead < 0x80)
        return std::pair{char32_t{lead}, std::size_t{1}};
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, code = lead & 0x1F, least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, code = lead & 0x0F, least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, code = lead & 0x07, least = 0x10000;
    } else {
        return std::nullopt;
    }
    if (text.size() < length)
        return std::nullopt;
    for (std::size_t at = 1; at < length; ++at) {
        if ((byte(at) & 0xC0) != 0x80)
            return std::nullopt;
        code = code << 6 | (byte(at) & 0x3F);
    }
    if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return std::nullopt;
    return std::pair{code, length};
}

}  // namespace

std::string ShownDeviceText(std::string_view utf8)
{
    static constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
    std::string shown;
    shown.reserve(utf8.size());
    while (!utf8.empty()) {
        const auto first = FirstCodePoint(utf8);
        // A byte that starts no well-formed sequence is replaced alone, and reading goes on
        // after it.
        const std::size_t length = first ? first->second : 1;
        if (first && !IsUnshown(first->first))
            shown += utf8.substr(0, length);
        else
            shown += kReplacement;
        utf8.remove_prefix(length);
    }
    return shown;
}

}  // namespace Mirlo::USB
