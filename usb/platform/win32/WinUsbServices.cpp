/*
 * Hands out the Windows back-end's objects from two function tables copied at construction,
 * SetupAPI's and WinUSB's, so a test can put its own in their place. Enumeration goes through
 * SetupAPI for any class; opening an instrument interface needs a loaded WinUSB and ends in a
 * CWinUsbInterfaceHandle over a shared device, while an older driver's device is opened as an
 * overlapped file. A WinUSB load error is reported by each call that needs WinUSB rather than at
 * construction.
 */
#include "usb/platform/win32/WinUsbServices.h"

#include "system/windows/Utf8.h"
#include "usb/ids/DeviceIds.h"
#include "usb/platform/win32/ClassGuid.h"
#include "usb/platform/win32/DeviceMessageWindow.h"
#include "usb/platform/win32/DriverFile.h"
#include "usb/platform/win32/InterfaceEnumeration.h"
#include "usb/platform/win32/IoCompletionPort.h"
#include "usb/platform/win32/LastError.h"
#include "usb/platform/win32/WinUsbDevice.h"
#include "usb/platform/win32/WinUsbInterfaceHandle.h"

namespace Mirlo::USB::Platform {

using namespace Win32Detail;

CWinUsbServices::CWinUsbServices(const DeviceInterfaceFunctions& setupApi,
                                 const WinUsbLibrary& winusb)
    : m_setupApi(setupApi)
    , m_winusb(winusb)
{
}

InterfaceList CWinUsbServices::EnumerateInterfaces(std::string_view interfaceClass)
{
    InterfaceList list;
    const std::optional<GUID> classGuid = ParseClassGuid(interfaceClass);
    // A class text that is not a GUID is refused before SetupAPI is called.
    if (!classGuid) {
        list.classError = ERROR_INVALID_PARAMETER;
        return list;
    }
    // The instrument's interfaces are of no use without WinUSB; the older drivers' are listed.
    if (m_winusb.loadError != 0 && *classGuid == *ParseClassGuid(Ids::kWinUsbInterfaceClass)) {
        list.classError = m_winusb.loadError;
        return list;
    }
    return ListPresentInterfaces(m_setupApi, *classGuid);
}

OpenResult CWinUsbServices::OpenInterface(const std::string& path)
{
    if (m_winusb.loadError != 0)
        return {OpenStatus::Failed, m_winusb.loadError};

    // WinUSB's transfers are overlapped, so the file must be too.
    const HANDLE file = m_setupApi.createFile(
        Lumaro::Windows::FromUtf8(path).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OVERLAPPED, nullptr);
    // Share mode 0 opens the file exclusively, so access denied here means another handle already
    // holds it.
    if (file == INVALID_HANDLE_VALUE) {
        const int32_t error = LastError();
        return {error == ERROR_ACCESS_DENIED ? OpenStatus::Busy : OpenStatus::Failed, error};
    }
    WINUSB_INTERFACE_HANDLE handle = nullptr;
    // If WinUSB will not take the file, the file is closed here; once it has, the device owns both
    // and closes them together.
    if (!m_winusb.functions.initialize(file, &handle)) {
        const int32_t error = LastError();
        m_setupApi.closeHandle(file);
        return {OpenStatus::Failed, error};
    }
    auto device = std::make_shared<CWinUsbDevice>(m_winusb.functions, m_setupApi, file, handle);
    return {OpenStatus::Opened, 0, {}, std::make_unique<CWinUsbInterfaceHandle>(std::move(device))};
}

std::unique_ptr<IMessageWindow> CWinUsbServices::CreateMessageWindow(IMessageSink& sink)
{
    return std::make_unique<CDeviceMessageWindow>(sink);
}

DriverOpenResult CWinUsbServices::OpenDriverDevice(const std::string& path, DriverAccess access)
{
    // Read-only access asks for read rights alone; the same exclusive open makes access denied
    // mean Busy.
    const DWORD rights =
        access == DriverAccess::ReadOnly ? GENERIC_READ : GENERIC_READ | GENERIC_WRITE;
    // Overlapped, so that its transfers complete on the completion port.
    const HANDLE file =
        m_setupApi.createFile(Lumaro::Windows::FromUtf8(path).c_str(), rights, 0, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OVERLAPPED, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const int32_t error = LastError();
        return {error == ERROR_ACCESS_DENIED ? DriverOpenStatus::Busy : DriverOpenStatus::Failed,
                error, nullptr};
    }
    return {DriverOpenStatus::Opened, 0,
            std::make_unique<CDriverFileHandle>(std::make_shared<CDriverFile>(m_setupApi, file))};
}

CompletionQueueResult CWinUsbServices::CreateCompletionQueue()
{
    // A new port on each call; the services keep nothing of it.
    return CIoCompletionPort::Create();
}

}  // namespace Mirlo::USB::Platform
