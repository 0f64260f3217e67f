/*
 * Builds the table of the system's own SetupAPI and file functions once, on the first call, and
 * returns that same table on every later call.
 */
#include "usb/platform/win32/DeviceInterfaceFunctions.h"

namespace Mirlo::USB::Platform {

const DeviceInterfaceFunctions& SystemDeviceInterfaceFunctions()
{
    static const DeviceInterfaceFunctions functions = {
        SetupDiGetClassDevsW,
        SetupDiEnumDeviceInterfaces,
        SetupDiGetDeviceInterfaceDetailW,
        SetupDiDestroyDeviceInfoList,
        CreateFileW,
        CloseHandle,
        DeviceIoControl,
        CancelIo,
    };
    return functions;
}

}  // namespace Mirlo::USB::Platform
