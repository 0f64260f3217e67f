#include "usb/platform/SystemErrorText.h"

#include <cerrno>
#include <system_error>

namespace Mirlo::USB::Platform {

std::string SystemErrorText(int32_t systemError)
{
    // strerror_r underneath: re-entrant, and worded in the user's own locale.
    return std::system_category().message(systemError);
}

bool IsAccessDenied(int32_t systemError)
{
    return systemError == EACCES;
}

std::string AccessDeniedAdvice()
{
    // Only the udev rule that the installation carries gives the logged-in user the device node.
    return "The instrument's access rule is missing: install 70-lumaro-update.rules into "
           "/etc/udev/rules.d (or run 'cmake --install'), then plug the instrument in again.";
}

}  // namespace Mirlo::USB::Platform
