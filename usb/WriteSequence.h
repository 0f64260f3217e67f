#pragma once

#include <cstdint>
#include <mutex>

namespace Mirlo::USB {

// Numbers asynchronous writes so that a sender can match its completion. The manager keeps one for
// the whole process, shared by every slot; it is the only transfer state behind a lock.
class CWriteSequence {
public:
    // Once the counter has come this far every further write is numbered 0.
    static constexpr int32_t kExhausted = 2'147'483'646;

    explicit CWriteSequence(int32_t first = 0) : m_next(first) {}

    int32_t Next()
    {
        const std::lock_guard lock(m_lock);
        return m_next >= kExhausted ? 0 : m_next++;
    }

private:
    std::mutex m_lock;
    int32_t m_next;
};

}  // namespace Mirlo::USB
