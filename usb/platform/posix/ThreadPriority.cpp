#include "usb/platform/ThreadPriority.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace Mirlo::USB::Platform {

namespace {

// A step above the default niceness; a user without the right to lower it keeps the default.
constexpr int kAboveNormal = -5;

}  // namespace

void RaiseThreadPriority()
{
#ifdef SYS_gettid
    // Linux gives each thread its own niceness, addressed by its thread id.
    static_cast<void>(
        setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), kAboveNormal));
#endif
}

}  // namespace Mirlo::USB::Platform
