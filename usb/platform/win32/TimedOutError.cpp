#include "usb/platform/TimedOutError.h"

#include <windows.h>

namespace Mirlo::USB::Platform {

int32_t TimedOutError()
{
    // What a WinUSB pipe with a transfer time-out ends a transfer with.
    return ERROR_SEM_TIMEOUT;
}

}  // namespace Mirlo::USB::Platform
