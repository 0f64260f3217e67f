#pragma once

#include <algorithm>
#include <string>
#include <string_view>

namespace DriverTools {

// INF section names and keys compare without regard to letter case (ASCII letters only).

inline char ToLowerAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

inline std::string ToLowerAscii(std::string_view text)
{
    std::string lower(text);
    std::ranges::transform(lower, lower.begin(), [](char c) { return ToLowerAscii(c); });
    return lower;
}

inline bool EqualsIgnoreCase(std::string_view a, std::string_view b)
{
    return std::ranges::equal(a, b,
                              [](char x, char y) { return ToLowerAscii(x) == ToLowerAscii(y); });
}

}  // namespace DriverTools
