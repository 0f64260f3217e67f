#include "usb/platform/EventObject.h"

#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <optional>

namespace Mirlo::USB::Platform {

namespace {

// Every event shares one lock and one condition, so a wait on several events sees all of their
// states at one instant and takes the one it reports in the same step, as the system's own wait
// does. The transport has a few dozen events at most; waking every waiter on each change is cheap.
std::mutex& StateLock()
{
    static std::mutex lock;
    return lock;
}

std::condition_variable& StateChanged()
{
    static std::condition_variable changed;
    return changed;
}

}  // namespace

struct CEventObject::Impl {
    ResetMode mode;
    bool set;
};

CEventObject::CEventObject(ResetMode mode, bool initiallySet)
    : m_impl(std::make_unique<Impl>(Impl{mode, initiallySet}))
{
}

CEventObject::~CEventObject() = default;

void CEventObject::Set()
{
    {
        const std::lock_guard lock(StateLock());
        m_impl->set = true;
    }
    StateChanged().notify_all();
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
    if (timeout == kWaitForever)
        StateChanged().wait(lock, takeFirstSet);
    else if (!StateChanged().wait_for(lock, timeout, takeFirstSet))
        return {WaitStatus::TimedOut};
    return {WaitStatus::Signalled, *won};
}

}  // namespace Mirlo::USB::Platform
