#pragma once

#include <cstdint>
#include <string>

namespace Mirlo::USB::Platform {

// The operating system's own message for one of its error numbers, in the locale's narrow
// encoding and unchanged (on Windows this is FormatMessageW's text, line break included).
// The one place that knows how the system words its errors, with one implementation per system;
// safe on any thread.
std::string SystemErrorText(int32_t systemError);

}  // namespace Mirlo::USB::Platform
