#include "usb/platform/SystemErrorText.h"

#include "usb/platform/SystemTextSentence.h"

#include <system_error>

namespace Mirlo::USB::Platform {

std::string SystemErrorText(int32_t systemError)
{
    // strerror_r underneath: re-entrant, and worded in the user's own locale.
    return AsSentence(std::system_category().message(systemError));
}

}  // namespace Mirlo::USB::Platform
