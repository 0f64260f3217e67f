#include "usb/platform/win32/WinUsbDevice.h"

namespace Mirlo::USB::Platform::Win32Detail {

CWinUsbDevice::CWinUsbDevice(const WinUsbFunctions& winusb, const DeviceInterfaceFunctions& files,
                             HANDLE file, WINUSB_INTERFACE_HANDLE handle)
    : m_winusb(winusb)
    , m_files(files)
    , m_file(file)
    , m_handle(handle)
{
}

CWinUsbDevice::~CWinUsbDevice()
{
    m_winusb.free(m_handle);
    // A device that has gone may refuse this; nothing is left to do about it then.
    m_files.closeHandle(m_file);
}

}  // namespace Mirlo::USB::Platform::Win32Detail
