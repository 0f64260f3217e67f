#include "usb/platform/win32/EventHandle.h"

#include <algorithm>
#include <array>
#include <system_error>

namespace Mirlo::USB::Platform {

CEventObject::CEventObject(ResetMode mode, bool initiallySet)
{
    const HANDLE handle =
        CreateEventW(nullptr, mode == ResetMode::Manual, initiallySet ? TRUE : FALSE, nullptr);
    if (handle == nullptr)
        throw std::system_error(static_cast<int>(GetLastError()), std::system_category(),
                                "CreateEventW");
    m_impl = std::make_unique<Impl>(Impl{handle, mode});
}

CEventObject::~CEventObject()
{
    CloseHandle(m_impl->handle);
}

void CEventObject::Set()
{
    SetEvent(m_impl->handle);
}

void CEventObject::Reset()
{
    ResetEvent(m_impl->handle);
}

bool CEventObject::IsSet() const
{
    // The system can only look at an event by waiting for it, which takes an auto-reset event:
    // it is put back at once. A wait elsewhere may see it a moment later, but never loses it.
    if (WaitForSingleObject(m_impl->handle, 0) != WAIT_OBJECT_0)
        return false;
    if (m_impl->mode == ResetMode::Auto)
        SetEvent(m_impl->handle);
    return true;
}

WaitResult WaitForAny(std::span<CEventObject* const> events, std::chrono::milliseconds timeout)
{
    if (events.empty() || events.size() > MAXIMUM_WAIT_OBJECTS)
        return {WaitStatus::Failed, 0, ERROR_INVALID_PARAMETER};
    // On the stack: workers wait once per completion.
    std::array<HANDLE, MAXIMUM_WAIT_OBJECTS> handles{};
    std::ranges::transform(events, handles.begin(),
                           [](CEventObject* event) { return SystemHandle(*event); });
    const auto count = static_cast<DWORD>(events.size());

    // INFINITE itself is the one time that the system does not count down.
    constexpr auto kLongest = std::chrono::milliseconds(INFINITE - 1);
    const DWORD time =
        timeout == kWaitForever
            ? INFINITE
            : static_cast<DWORD>(
                  std::clamp(timeout, std::chrono::milliseconds(0), kLongest).count());
    const DWORD result = WaitForMultipleObjects(count, handles.data(), FALSE, time);
    if (result == WAIT_TIMEOUT)
        return {WaitStatus::TimedOut};
    if (result >= WAIT_OBJECT_0 && result < WAIT_OBJECT_0 + count)
        return {WaitStatus::Signalled, result - WAIT_OBJECT_0};
    return {WaitStatus::Failed, 0, static_cast<int32_t>(GetLastError())};
}

}  // namespace Mirlo::USB::Platform
