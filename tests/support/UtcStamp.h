#pragma once

#include <cctype>
#include <cstddef>
#include <string_view>

namespace Mirlo::Test {

// The length of a time as the session log stamps its lines: 2024-05-01T12:30:45.123Z.
inline constexpr std::size_t kUtcStampLength = 24;

// Whether the line begins with such a time and a space.
inline bool StartsWithUtcStamp(std::string_view line)
{
    constexpr std::string_view form = "dddd-dd-ddTdd:dd:dd.dddZ ";
    if (line.size() < form.size())
        return false;
    for (std::size_t at = 0; at < form.size(); ++at) {
        const bool matches = form[at] == 'd'
                                 ? std::isdigit(static_cast<unsigned char>(line[at])) != 0
                                 : line[at] == form[at];
        if (!matches)
            return false;
    }
    return true;
}

}  // namespace Mirlo::Test
