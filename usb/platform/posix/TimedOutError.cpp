/*
 * Gives the POSIX errno value that stands for a timed-out operation.
 */
#include "usb/platform/TimedOutError.h"

#include <cerrno>

namespace Mirlo::USB::Platform {

int32_t TimedOutError()
{
    return ETIMEDOUT;
}

}  // namespace Mirlo::USB::Platform
