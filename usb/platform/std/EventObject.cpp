#include "usb/platform/EventObject.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <vector>

namespace Mirlo::USB::Platform {

namespace {

// Every event shares one lock, so a wait on several events sees all of their states at one
// instant and takes the one it reports in the same step, as the system's own wait does.
std::mutex& StateLock()
{
    static std::mutex lock;
    return lock;
}

// A thread in WaitForAny, registered with each event it waits on: setting an event wakes only the
// threads that wait on it, not every worker of the transport.
struct Waiter {
    std::condition_variable woken;
};

}  // namespace

struct CEventObject::Impl {
    ResetMode mode;
    bool set;
    // Keeps its capacity, so that registering a waiter again allocates nothing.
    std::vector<Waiter*> waiters;
};

CEventObject::CEventObject(ResetMode mode, bool initiallySet)
    : m_impl(std::make_unique<Impl>(Impl{mode, initiallySet, {}}))
{
}

CEventObject::~CEventObject() = default;

void CEventObject::Set()
{
    const std::lock_guard lock(StateLock());
    m_impl->set = true;
    for (Waiter* waiter : m_impl->waiters)
        waiter->woken.notify_one();
}

void CEventObject::Reset()
{
    const std::lock_guard lock(StateLock());
    m_impl->set = false;
}

bool CEventObject::IsSet() const
{
    const std::lock_guard lock(StateLock());
    return m_impl->set;
}

WaitResult WaitForAny(std::span<CEventObject* const> events, std::chrono::milliseconds timeout)
{
    if (events.empty())
        return {WaitStatus::Failed, 0, EINVAL};

    std::optional<std::size_t> won;
    const auto takeFirstSet = [&] {
        for (std::size_t i = 0; i < events.size(); ++i) {
            CEventObject::Impl& event = events[i]->GetImpl();
            if (event.set) {
                if (event.mode == CEventObject::ResetMode::Auto)
                    event.set = false;
                won = i;
                return true;
            }
        }
        return false;
    };

    std::unique_lock lock(StateLock());
    if (!takeFirstSet()) {
        Waiter waiter;
        for (CEventObject* event : events)
            event->GetImpl().waiters.push_back(&waiter);
        if (timeout == kWaitForever)
            waiter.woken.wait(lock, takeFirstSet);
        else
            waiter.woken.wait_for(lock, timeout, takeFirstSet);
        for (CEventObject* event : events)
            std::erase(event->GetImpl().waiters, &waiter);
    }
    if (!won)
        return {WaitStatus::TimedOut};
    return {WaitStatus::Signalled, *won};
}

}  // namespace Mirlo::USB::Platform
