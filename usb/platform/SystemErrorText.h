#pragma once

#include <cstdint>
#include <string>

namespace Mirlo::USB::Platform {

// The operating system's own message for one of its error numbers, in the locale's narrow
// encoding, as one sentence: without line breaks or trailing spaces, so that it reads the same
// inside a longer text on every system.
// The one place that knows how the system words its errors, with one implementation per system;
// safe on any thread.
std::string SystemErrorText(int32_t systemError);

}  // namespace Mirlo::USB::Platform
