#pragma once

#include <cstdint>
#include <string>

namespace Mirlo::USB::Platform {

// The operating system's own message for one of its error numbers, in the locale's narrow
// encoding and unchanged (on Windows this is FormatMessageW's text, line break included).
// The one place that knows how the system words its errors; safe on any thread.
std::string SystemErrorText(int32_t systemError);

// Whether the system refused this user the device itself (not: another application holds it).
// The user can mend that, so an open failure for this reason says how (AccessDeniedAdvice).
bool IsAccessDenied(int32_t systemError);
std::string AccessDeniedAdvice();

}  // namespace Mirlo::USB::Platform
