#include "usb/platform/SystemErrorText.h"

#include <system_error>

namespace Mirlo::USB::Platform {

std::string SystemErrorText(int32_t systemError)
{
    // strerror_r underneath: re-entrant, and worded in the user's locale like the rest of the system.
    return std::system_category().message(systemError);
}

}  // namespace Mirlo::USB::Platform
