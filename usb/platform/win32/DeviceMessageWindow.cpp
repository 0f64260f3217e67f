#include "usb/platform/win32/DeviceMessageWindow.h"

#include "usb/ids/DeviceIds.h"
#include "usb/platform/win32/ClassGuid.h"
#include "usb/platform/win32/LastError.h"

#include <dbt.h>

#include <array>
#include <optional>
#include <string_view>

namespace Mirlo::USB::Platform::Win32Detail {

namespace {

// Every class whose interfaces the manager scans for.
constexpr std::array<std::string_view, 5> kInterfaceClasses = {
    Ids::kWinUsbInterfaceClass, Ids::kGenericDriverInterfaceClass, Ids::kGenericTraceInterfaceClass,
    Ids::kQuorraInterfaceClass, Ids::kVessitInterfaceClass};

}  // namespace

CDeviceMessageWindow::CDeviceMessageWindow(IMessageSink& sink) : m_sink(sink)
{
    // Once for the whole program.
    static const ATOM registered = [] {
        WNDCLASSW windowClass{};
        windowClass.style = CS_HREDRAW | CS_VREDRAW;
        windowClass.lpfnWndProc = &WindowProcedure;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = kClassName;
        return RegisterClassW(&windowClass);
    }();
    static_cast<void>(registered);
    // Top-level, for the broadcasts: a message-only window hears none. Never shown.
    m_window =
        CreateWindowExW(0, kClassName, L"NULL", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT,
                        200, 150, nullptr, nullptr, GetModuleHandleW(nullptr), this);
    if (m_window == nullptr) {
        m_createError = LastError();
        return;
    }

    // Notices of the transport's own classes besides the broadcasts; without them the window
    // still hears the broadcasts and carries its own messages.
    for (const std::string_view text : kInterfaceClasses) {
        const std::optional<GUID> interfaceClass = ParseClassGuid(text);
        if (!interfaceClass)
            continue;
        DEV_BROADCAST_DEVICEINTERFACE_W filter{};
        filter.dbcc_size = sizeof filter;
        filter.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
        filter.dbcc_classguid = *interfaceClass;
        if (const HDEVNOTIFY notices =
                RegisterDeviceNotificationW(m_window, &filter, DEVICE_NOTIFY_WINDOW_HANDLE))
            m_deviceNotices.push_back(notices);
    }
}

CDeviceMessageWindow::~CDeviceMessageWindow()
{
    if (m_window == nullptr)
        return;
    for (const HDEVNOTIFY notices : m_deviceNotices)
        UnregisterDeviceNotification(notices);
    // Messages still queued for the window die with it.
    SetWindowLongPtrW(m_window, GWLP_USERDATA, 0);
    DestroyWindow(m_window);
}

int32_t CDeviceMessageWindow::Post(uint32_t message, uintptr_t param)
{
    if (m_window == nullptr)
        return m_createError;
    return PostMessageW(m_window, message, param, 0) ? 0 : LastError();
}

LRESULT CALLBACK CDeviceMessageWindow::WindowProcedure(HWND window, UINT message, WPARAM wParam,
                                                       LPARAM lParam)
{
    // The window object comes with the creation; the system handles what comes before it.
    if (message == WM_NCCREATE) {
        const auto* creation = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(window, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(creation->lpCreateParams));
    }
    auto* self = reinterpret_cast<CDeviceMessageWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self != nullptr && self->Deliver(message, wParam))
        return TRUE;
    return DefWindowProcW(window, message, wParam, lParam);
}

bool CDeviceMessageWindow::Deliver(UINT message, WPARAM wParam)
{
    switch (message) {
    case WM_DEVICECHANGE: m_sink.OnDeviceChange(); return true;
    case WM_POWERBROADCAST:
        if (wParam == PBT_APMSUSPEND)
            m_sink.OnSuspend();
        else if (wParam == PBT_APMRESUMEAUTOMATIC)
            m_sink.OnResume();
        return true;
    default:
        if (message < WM_USER)
            return false;
        m_sink.OnPostedMessage(message, wParam);
        return true;
    }
}

}  // namespace Mirlo::USB::Platform::Win32Detail
