#pragma once

#include "usb/platform/win32/DeviceInterfaceFunctions.h"
#include "usb/platform/win32/WinUsbFunctions.h"

#include <atomic>
#include <cstdint>

namespace Mirlo::USB::Platform::Win32Detail {

// One interface opened through WinUSB: the device file and its WinUSB handle, shared by the
// interface handle and its transfer records and closed when the last of them goes, so that no
// record ever calls WinUSB with a handle that is gone.
class CWinUsbDevice {
public:
    CWinUsbDevice(const WinUsbFunctions& winusb, const DeviceInterfaceFunctions& files, HANDLE file,
                  WINUSB_INTERFACE_HANDLE handle);
    ~CWinUsbDevice();

    CWinUsbDevice(const CWinUsbDevice&) = delete;
    CWinUsbDevice& operator=(const CWinUsbDevice&) = delete;

    const WinUsbFunctions& WinUsb() const { return m_winusb; }
    WINUSB_INTERFACE_HANDLE Handle() const { return m_handle; }

    // The interface handle let the device go: its records start nothing any more.
    void Release() { m_released = true; }
    // 0, or why the device cannot be used any more.
    int32_t UsableError() const { return m_released ? ERROR_INVALID_HANDLE : 0; }

private:
    const WinUsbFunctions m_winusb;
    const DeviceInterfaceFunctions m_files;
    const HANDLE m_file;
    const WINUSB_INTERFACE_HANDLE m_handle;
    std::atomic<bool> m_released{false};
};

}  // namespace Mirlo::USB::Platform::Win32Detail
