#pragma once

#include <windows.h>

#include <setupapi.h>

namespace Mirlo::USB::Platform {

// The system functions that find the present interfaces of a device-interface class, open and
// close their paths, put requests to the driver behind a path and cancel the transfers on it. The
// product calls the system's own (SystemDeviceInterfaceFunctions); a test puts a stand-in of its
// own in their place, for devices and drivers that the system it runs on does not have.
struct DeviceInterfaceFunctions {
    decltype(&SetupDiGetClassDevsW) getClassDevs;
    decltype(&SetupDiEnumDeviceInterfaces) enumDeviceInterfaces;
    decltype(&SetupDiGetDeviceInterfaceDetailW) getDeviceInterfaceDetail;
    decltype(&SetupDiDestroyDeviceInfoList) destroyDeviceInfoList;
    decltype(&CreateFileW) createFile;
    decltype(&CloseHandle) closeHandle;
    decltype(&DeviceIoControl) deviceIoControl;
    decltype(&CancelIo) cancelIo;
};

const DeviceInterfaceFunctions& SystemDeviceInterfaceFunctions();

}  // namespace Mirlo::USB::Platform
