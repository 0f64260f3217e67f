#pragma once

#include "usb/platform/win32/DeviceInterfaceFunctions.h"
#include "usb/platform/win32/WinUsbFunctions.h"

#include <atomic>
#include <cstdint>

namespace Mirlo::USB::Platform::Win32Detail {

// One interface opened through WinUSB: the device file and its WinUSB handle, shared by the
// interface handle and its transfer records. Both are let go when the interface handle lets the
// device go, even while a transfer that ignored its abort is still in flight, so that the device
// can be opened again; the records call WinUSB no more after that.
//
// WinUsb_Free promises nothing about transfers in flight, so such a transfer's record, buffer and
// event are kept by the owner until the event says that it has completed, or for the rest of the
// process (CParkedTransfers): whatever the system still writes lands in memory that is kept.
class CWinUsbDevice {
public:
    CWinUsbDevice(const WinUsbFunctions& winusb, const DeviceInterfaceFunctions& files, HANDLE file,
                  WINUSB_INTERFACE_HANDLE handle);
    ~CWinUsbDevice();

    CWinUsbDevice(const CWinUsbDevice&) = delete;
    CWinUsbDevice& operator=(const CWinUsbDevice&) = delete;

    const WinUsbFunctions& WinUsb() const { return m_winusb; }
    WINUSB_INTERFACE_HANDLE Handle() const { return m_handle; }

    // The interface handle lets the device go: the WinUSB handle is freed and the file closed,
    // once; its records start nothing any more.
    void Release();
    bool IsReleased() const { return m_released; }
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
