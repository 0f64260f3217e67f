/*
 * Lists this process's WinUSB back-end windows by their class and sends a message to each
 * synchronously, so a test can deliver notices as the system does.
 */
#include "tests/usbwin32/BackEndWindows.h"

#include "usb/platform/win32/DeviceMessageWindow.h"

namespace Mirlo::Test {

std::vector<HWND> BackEndWindows()
{
    using USB::Platform::Win32Detail::CDeviceMessageWindow;
    std::vector<HWND> windows;
    HWND window = nullptr;
    // Each search starts after the window found last; null starts from the first, and a null
    // result ends the walk.
    while ((window = FindWindowExW(nullptr, window, CDeviceMessageWindow::kClassName, nullptr)) !=
           nullptr) {
        // The system finds those of every program; other tests may run beside this one.
        DWORD process = 0;
        GetWindowThreadProcessId(window, &process);
        if (process == GetCurrentProcessId())
            windows.push_back(window);
    }
    return windows;
}

size_t SendToBackEndWindows(UINT message, WPARAM wParam, LPARAM lParam)
{
    const std::vector<HWND> windows = BackEndWindows();
    for (const HWND window : windows)
        SendMessageW(window, message, wParam, lParam);
    return windows.size();
}

}  // namespace Mirlo::Test
