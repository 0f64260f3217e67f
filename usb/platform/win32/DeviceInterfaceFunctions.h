#pragma once

#include <windows.h>

#include <setupapi.h>

namespace Mirlo::USB::Platform {

// The system functions that find the present interfaces of a device-interface class and open and
// close their paths. The product calls the system's own (SystemDeviceInterfaceFunctions); a test
// puts a stand-in of its own in their place, for devices that the system it runs on does not have.
struct DeviceInterfaceFunctions {
    decltype(&SetupDiGetClassDevsW) getClassDevs;
    decltype(&SetupDiEnumDeviceInterfaces) enumDeviceInterfaces;
    decltype(&SetupDiGetDeviceInterfaceDetailW) getDeviceInterfaceDetail;
    decltype(&SetupDiDestroyDeviceInfoList) destroyDeviceInfoList;
    decltype(&CreateFileW) createFile;
    decltype(&CloseHandle) closeHandle;
};

const DeviceInterfaceFunctions& SystemDeviceInterfaceFunctions();

}  // namespace Mirlo::USB::Platform
