#pragma once

#include "usb/platform/InterfaceHandle.h"

#include <memory>

namespace Mirlo::Test::StandIn {

// What a device file of the stand-in (CreateFileW of an interface path) stands for: the simulated
// bus's interface, opened, and whether the file was opened for overlapped I/O.
struct DeviceFile {
    std::shared_ptr<USB::Platform::IInterfaceHandle> device;
    bool overlapped;
};

// The calling thread's last error is the error, and the call failed.
inline BOOL Fail(DWORD error)
{
    SetLastError(error);
    return FALSE;
}

}  // namespace Mirlo::Test::StandIn
