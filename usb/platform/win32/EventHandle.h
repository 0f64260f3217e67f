#pragma once

#include "usb/platform/EventObject.h"

#include <windows.h>

namespace Mirlo::USB::Platform {

// On Windows an event object is the system's own event, so that the system can signal it: the
// event of an overlapped record, or of a wait on several objects.
struct CEventObject::Impl {
    HANDLE handle;
    ResetMode mode;
};

inline HANDLE SystemHandle(CEventObject& event)
{
    return event.GetImpl().handle;
}

}  // namespace Mirlo::USB::Platform
