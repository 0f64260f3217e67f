#pragma once

#include <string>
#include <string_view>

namespace Mirlo::USB {

// A text that a device reports (its names, serial number, description), as the window and the
// session log may show it: every control and format character (line breaks, bidirectional
// overrides and isolates, zero-width characters, the byte-order mark, ...), the line and
// paragraph separators and every byte that is not part of valid UTF-8 become U+FFFD, the
// replacement character, so that what a device says can neither reorder nor hide the text around
// it and shows where it held something unprintable.
std::string ShownDeviceText(std::string_view utf8);

}  // namespace Mirlo::USB
