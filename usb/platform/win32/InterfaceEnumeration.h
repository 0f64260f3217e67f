#pragma once

#include "usb/platform/USBServices.h"
#include "usb/platform/win32/DeviceInterfaceFunctions.h"

namespace Mirlo::USB::Platform::Win32Detail {

// The present interfaces of the class through SetupAPI, member by member until the enumeration
// ends: their paths in the system's order, and the error of each interface whose path could not
// be read.
InterfaceList ListPresentInterfaces(const DeviceInterfaceFunctions& setupApi,
                                    const GUID& interfaceClass);

}  // namespace Mirlo::USB::Platform::Win32Detail
