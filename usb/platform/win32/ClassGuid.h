#pragma once

#include <windows.h>

#include <optional>
#include <string_view>

namespace Mirlo::USB::Platform::Win32Detail {

// A device-interface class in its registry text form ("{xxxxxxxx-xxxx-...}") as the system's GUID;
// none for a text of another form.
std::optional<GUID> ParseClassGuid(std::string_view text);

}  // namespace Mirlo::USB::Platform::Win32Detail
