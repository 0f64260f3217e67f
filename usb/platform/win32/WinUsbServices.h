#pragma once

#include "usb/platform/USBServices.h"
#include "usb/platform/win32/DeviceInterfaceFunctions.h"
#include "usb/platform/win32/WinUsbFunctions.h"

namespace Mirlo::USB::Platform {

// The USB services on Windows: the present interfaces of each class through SetupAPI, the
// instrument's interface opened exclusively and driven through WinUSB, the devices of the older
// drivers opened as overlapped files that complete on an I/O completion port, and a never-shown
// window that hears device changes, suspend and resume. Access denied when opening means that
// another application holds the device.
//
// Without WinUSB (winusb.dll cannot be loaded), the instrument's class cannot be listed and no
// interface opened; both fail with the loader's error, and the program runs on.
//
// Transfers complete on the system's side; their events are the records' event objects. Handles
// and windows may outlive the services.
class CWinUsbServices final : public IUSBServices {
public:
    // GUI thread. The product uses the system's functions; a test gives stand-ins of its own.
    explicit CWinUsbServices(
        const DeviceInterfaceFunctions& setupApi = SystemDeviceInterfaceFunctions(),
        const WinUsbLibrary& winusb = SystemWinUsb());

    InterfaceList EnumerateInterfaces(std::string_view interfaceClass) override;
    OpenResult OpenInterface(const std::string& path) override;
    std::unique_ptr<IMessageWindow> CreateMessageWindow(IMessageSink& sink) override;
    DriverOpenResult OpenDriverDevice(const std::string& path, DriverAccess access) override;
    CompletionQueueResult CreateCompletionQueue() override;

private:
    DeviceInterfaceFunctions m_setupApi;
    WinUsbLibrary m_winusb;
};

}  // namespace Mirlo::USB::Platform
