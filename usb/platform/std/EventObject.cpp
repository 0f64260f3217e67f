#include "usb/platform/EventObject.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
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
// threads that wait on it, not every worker of the transport. Set wakes it after letting go of the
// lock, so that it does not wake only to wait for the lock. So a Set may wake it after the wait it
// found it in has ended: each thread has one for its whole life, a late wake only makes a later
// wait look at its events again, and the thread does not end while a Set is still to wake it.
struct Waiter {
    Waiter() = default;
    ~Waiter()
    {
        while (toBeWoken > 0)
            std::this_thread::yield();
    }
    Waiter(const Waiter&) = delete;
    Waiter& operator=(const Waiter&) = delete;

    std::condition_variable woken;
    std::atomic<int> toBeWoken{0};
};

Waiter& ThisThreadsWaiter()
{
    thread_local Waiter waiter;
    return waiter;
}

// How many waiters of one event Set wakes after letting go of the lock; any more (the transport
// has one waiter per event) are woken under it.
constexpr std::size_t kWokenAfterUnlock = 4;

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
    std::array<Waiter*, kWokenAfterUnlock> found{};
    std::size_t count = 0;
    {
        const std::lock_guard lock(StateLock());
        m_impl->set = true;
        for (Waiter* waiter : m_impl->waiters) {
            if (count == found.size()) {
                waiter->woken.notify_one();
                continue;
            }
            ++waiter->toBeWoken;
            found[count++] = waiter;
        }
    }
    for (Waiter* waiter : std::span(found).first(count)) {
        waiter->woken.notify_one();
        --waiter->toBeWoken;
    }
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

    Waiter& waiter = ThisThreadsWaiter();
    std::unique_lock lock(StateLock());
    if (!takeFirstSet()) {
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
