#pragma once

namespace DriverTools {

// Result codes of the driver check and of its steps.
inline constexpr int kResultSuccess = 0;      // a step succeeded
inline constexpr int kResultDriverOlder = 1;  // the installed driver is older, or none is installed
inline constexpr int kResultDriverCurrent =
    2;  // the installed driver is as new as the packaged one, or newer
inline constexpr int kResultNoMoreItems = 3;  // the end of an INF file's sections
inline constexpr int kResultFailure = 6;      // failed; a diagnostic has been written

}  // namespace DriverTools
