/*
 * Turns braced GUID text into a GUID by converting it to UTF-16 and passing it to IIDFromString;
 * any result other than S_OK gives none.
 */
#include "usb/platform/win32/ClassGuid.h"

#include "system/windows/Utf8.h"

#include <objbase.h>

namespace Mirlo::USB::Platform::Win32Detail {

std::optional<GUID> ParseClassGuid(std::string_view text)
{
    GUID guid{};
    if (IIDFromString(Lumaro::Windows::FromUtf8(text).c_str(), &guid) != S_OK)
        return std::nullopt;
    return guid;
}

}  // namespace Mirlo::USB::Platform::Win32Detail
