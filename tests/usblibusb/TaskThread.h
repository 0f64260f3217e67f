#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

namespace Mirlo::Test {

// A thread that runs tasks, each at its time, one at a time: where an emulated device works.
class CTaskThread {
public:
    CTaskThread();
    // Tasks still due are dropped.
    ~CTaskThread();

    CTaskThread(const CTaskThread&) = delete;
    CTaskThread& operator=(const CTaskThread&) = delete;

    // Any thread. Tasks due at the same time run in the order they were posted.
    void Post(std::chrono::milliseconds delay, std::function<void()> task);
    // Runs fn on the thread (at once when called there) and returns when it has.
    void Invoke(const std::function<void()>& fn);

private:
    using Clock = std::chrono::steady_clock;

    void Run();

    std::mutex m_lock;
    std::condition_variable m_changed;
    std::multimap<Clock::time_point, std::function<void()>> m_tasks;
    bool m_stopping = false;
    std::thread m_thread;
};

}  // namespace Mirlo::Test
