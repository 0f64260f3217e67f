/*
 * Converts USB results to port errors and back. This lets a protocol layer carry a USB outcome and
 * later turn it into text. The two directions are near inverses, but 24 and 25 both come back as
 * 24, and any code outside the tables comes back as no result.
 */
#include "usb/USBPortError.h"

namespace Mirlo::Port {

namespace {

// The first port code of USB origin is this far above its USB code.
constexpr int32_t kUSBCodeOffset = 12;

}  // namespace

Kesta::Port::PortError ToPortError(const USB::USBResult& result)
{
    const auto code = static_cast<int32_t>(result.code);
    // 45 is the fallback for codes outside both ranges. For example, UnknownError (33) becomes 45.
    uint32_t portCode = 45;
    if (code == 0)
        portCode = 0;
    else if ((code >= 1 && code <= 23) || (code >= 26 && code <= 32))
        portCode = static_cast<uint32_t>(code + kUSBCodeOffset);
    else if (code == 24 || code == 25)
        portCode = 36;
    return {portCode, static_cast<uint32_t>(result.systemError)};
}

USB::USBResult ToUSBResult(const Kesta::Port::PortError& error)
{
    const uint32_t code = error.code;
    // The fallback for port codes with no USB origin. So 45 comes back as NoResult (34), not as
    // UnknownError.
    int32_t usbCode = static_cast<int32_t>(USB::USBResultCode::NoResult);
    if (code == 0)
        usbCode = 0;
    else if ((code >= 13 && code <= 35) || (code >= 38 && code <= 44))
        usbCode = static_cast<int32_t>(code) - kUSBCodeOffset;
    else if (code == 36 || code == 37)
        usbCode = 24;
    return {static_cast<USB::USBResultCode>(usbCode), static_cast<int32_t>(error.detail)};
}

}  // namespace Mirlo::Port
