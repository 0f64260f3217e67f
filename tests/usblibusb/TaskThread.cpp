/*
 * Runs posted tasks on one owned thread in order of due time. They are kept in a multimap keyed by
 * due time under one mutex. Post and the destructor wake the loop through the condition variable,
 * and Invoke blocks its caller on a promise until the task has run.
 */
#include "tests/usblibusb/TaskThread.h"

#include <future>

namespace Mirlo::Test {

CTaskThread::CTaskThread() : m_thread([this] { Run(); }) {}

CTaskThread::~CTaskThread()
{
    {
        const std::lock_guard guard(m_lock);
        m_stopping = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

void CTaskThread::Post(std::chrono::milliseconds delay, std::function<void()> task)
{
    {
        const std::lock_guard guard(m_lock);
        m_tasks.emplace(Clock::now() + delay, std::move(task));
    }
    m_changed.notify_all();
}

void CTaskThread::Invoke(const std::function<void()>& fn)
{
    // Posting from the thread itself and then waiting would deadlock, because the loop could never
    // reach the task.
    if (std::this_thread::get_id() == m_thread.get_id()) {
        fn();
        return;
    }
    std::promise<void> done;
    Post(std::chrono::milliseconds(0), [&] {
        fn();
        done.set_value();
    });
    done.get_future().wait();
}

void CTaskThread::Run()
{
    std::unique_lock held(m_lock);
    while (!m_stopping) {
        if (m_tasks.empty()) {
            m_changed.wait(held);
            continue;
        }
        const auto first = m_tasks.begin();
        if (first->first > Clock::now()) {
            m_changed.wait_until(held, first->first);
            continue;
        }
        std::function<void()> task = std::move(first->second);
        m_tasks.erase(first);
        // The task runs with the lock released, so it may call Post without blocking.
        held.unlock();
        task();
        held.lock();
    }
}

}  // namespace Mirlo::Test
