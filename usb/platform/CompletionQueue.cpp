/*
 * A mutex-guarded deque of completions, handed out first in, first out; each Push wakes one waiter
 * in Dequeue.
 */
#include "usb/platform/CompletionQueue.h"

namespace Mirlo::USB::Platform {

std::optional<Completion> CCompletionQueue::Dequeue()
{
    std::unique_lock guard(m_lock);
    // Blocks until something is pushed, so this queue never returns none.
    m_queued.wait(guard, [this] { return !m_completions.empty(); });
    const Completion next = m_completions.front();
    m_completions.pop_front();
    return next;
}

int32_t CCompletionQueue::Wake()
{
    // A default completion has a null record, which marks a wake-up; this always succeeds.
    Push({});
    return 0;
}

void CCompletionQueue::Push(const Completion& completion)
{
    {
        const std::lock_guard guard(m_lock);
        m_completions.push_back(completion);
    }
    // Notifying after the lock is released lets the woken thread take it at once.
    m_queued.notify_one();
}

}  // namespace Mirlo::USB::Platform
