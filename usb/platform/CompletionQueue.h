#pragma once

#include "usb/platform/DriverDevice.h"

#include <condition_variable>
#include <deque>
#include <mutex>

namespace Mirlo::USB::Platform {

// A completion queue for back-ends whose system has none of its own: whoever finishes a transfer
// pushes its completion. Any thread.
class CCompletionQueue final : public ICompletionQueue {
public:
    std::optional<Completion> Dequeue() override;
    int32_t Wake() override;

    void Push(const Completion& completion);

private:
    std::mutex m_lock;
    std::condition_variable m_queued;
    std::deque<Completion> m_completions;
};

}  // namespace Mirlo::USB::Platform
