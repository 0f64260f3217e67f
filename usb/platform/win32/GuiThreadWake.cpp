#include "usb/platform/GuiThreadWake.h"

#include <windows.h>

#include <atomic>

namespace Mirlo::USB::Platform {

namespace {

constexpr wchar_t kClassName[] = L"MirloGuiThreadWake";
constexpr UINT kWakeMessage = WM_APP;

}  // namespace

// A message-only window of the GUI thread: a ring posts it a message, which the thread's message
// loop brings to its procedure.
class CGuiThreadWake::CImpl {
public:
    explicit CImpl(std::function<void()> onWake) : m_onWake(std::move(onWake))
    {
        // Once for the whole program.
        static const ATOM registered = [] {
            WNDCLASSW windowClass{};
            windowClass.lpfnWndProc = &WindowProcedure;
            windowClass.hInstance = GetModuleHandleW(nullptr);
            windowClass.lpszClassName = kClassName;
            return RegisterClassW(&windowClass);
        }();
        static_cast<void>(registered);
        m_window = CreateWindowExW(0, kClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                   GetModuleHandleW(nullptr), this);
        if (m_window == nullptr)
            m_createError = static_cast<int32_t>(GetLastError());
    }

    ~CImpl()
    {
        if (m_window == nullptr)
            return;
        // A message still queued for the window dies with it.
        SetWindowLongPtrW(m_window, GWLP_USERDATA, 0);
        DestroyWindow(m_window);
    }

    CImpl(const CImpl&) = delete;
    CImpl& operator=(const CImpl&) = delete;

    int32_t Ring()
    {
        if (m_window == nullptr)
            return m_createError;
        if (m_rung.exchange(true))
            return 0;
        if (PostMessageW(m_window, kWakeMessage, 0, 0))
            return 0;
        m_rung = false;
        return static_cast<int32_t>(GetLastError());
    }

private:
    static LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        if (message == WM_NCCREATE) {
            const auto* creation = reinterpret_cast<const CREATESTRUCTW*>(lParam);
            SetWindowLongPtrW(window, GWLP_USERDATA,
                              reinterpret_cast<LONG_PTR>(creation->lpCreateParams));
        }
        auto* self = reinterpret_cast<CImpl*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        if (self == nullptr || message != kWakeMessage)
            return DefWindowProcW(window, message, wParam, lParam);
        self->m_rung = false;
        self->m_onWake();  // last: it may destroy this object
        return 0;
    }

    std::function<void()> m_onWake;
    HWND m_window = nullptr;
    int32_t m_createError = 0;
    std::atomic<bool> m_rung{false};
};

CGuiThreadWake::CGuiThreadWake(std::function<void()> onWake)
    : m_impl(std::make_unique<CImpl>(std::move(onWake)))
{
}

CGuiThreadWake::~CGuiThreadWake() = default;

int32_t CGuiThreadWake::Ring()
{
    return m_impl->Ring();
}

}  // namespace Mirlo::USB::Platform
