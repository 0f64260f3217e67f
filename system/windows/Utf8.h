#pragma once

#include <string>
#include <string_view>

namespace Lumaro::Windows {

// The system's texts (UTF-16) as the program's texts (UTF-8), and back. A text that is not valid
// comes out with its invalid parts replaced.
std::string ToUtf8(std::wstring_view text);
std::wstring FromUtf8(std::string_view text);

}  // namespace Lumaro::Windows
