#pragma once

#include "usb/platform/MessageWindow.h"

#include <windows.h>

#include <vector>

namespace Mirlo::USB::Platform::Win32Detail {

// The manager's never-shown window on Windows: a top-level window of the calling (GUI) thread, so
// that it hears the system's device-change and power broadcasts, and registered for the
// device-interface notices of the transport's interface classes besides. It passes WM_DEVICECHANGE
// of any kind, WM_POWERBROADCAST's suspend and automatic resume, and the messages posted to it
// from WM_USER on, to its sink.
class CDeviceMessageWindow final : public IMessageWindow {
public:
    static constexpr wchar_t kClassName[] = L"USBEventWindow";

    explicit CDeviceMessageWindow(IMessageSink& sink);
    ~CDeviceMessageWindow() override;

    CDeviceMessageWindow(const CDeviceMessageWindow&) = delete;
    CDeviceMessageWindow& operator=(const CDeviceMessageWindow&) = delete;

    // PostMessageW to the window: wParam the parameter.
    int32_t Post(uint32_t message, uintptr_t param) override;

private:
    static LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM wParam,
                                            LPARAM lParam);
    // Whether the message was the sink's.
    bool Deliver(UINT message, WPARAM wParam);

    IMessageSink& m_sink;
    HWND m_window = nullptr;
    int32_t m_createError = 0;  // why there is no window
    std::vector<HDEVNOTIFY> m_deviceNotices;
};

}  // namespace Mirlo::USB::Platform::Win32Detail
