#include "usb/platform/ThreadPriority.h"

#include <windows.h>

namespace Mirlo::USB::Platform {

void RaiseThreadPriority()
{
    // Granted to every user; a failure leaves the thread at normal priority, which only delays it.
    static_cast<void>(SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_ABOVE_NORMAL));
}

}  // namespace Mirlo::USB::Platform
