#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace Mirlo::USB::Platform {

// An event object as the transport's threads use it: set by whoever finishes something, waited
// for by the thread that collects it. A manual-reset event stays set until Reset; an auto-reset
// event is reset by the one wait that it releases.
class CEventObject {
public:
    enum class ResetMode {
        Manual,
        Auto
    };

    explicit CEventObject(ResetMode mode, bool initiallySet = false);
    ~CEventObject();

    CEventObject(const CEventObject&) = delete;
    CEventObject& operator=(const CEventObject&) = delete;

    // Any thread.
    void Set();
    void Reset();
    bool IsSet() const;

    // What a back-end that must hand the system its own kind of event reaches through.
    struct Impl;
    Impl& GetImpl() { return *m_impl; }

private:
    std::unique_ptr<Impl> m_impl;
};

inline constexpr std::chrono::milliseconds kWaitForever = std::chrono::milliseconds::max();

enum class WaitStatus {
    Signalled,
    TimedOut,
    Failed
};

struct WaitResult {
    WaitStatus status;
    std::size_t index = 0;    // Signalled: the lowest index among the set events
    int32_t systemError = 0;  // Failed: why
};

// Waits until one of the events is set, or the time is up. When several are set the lowest index
// wins, and only the event that won is reset if it resets itself. An event must not be destroyed
// while a wait includes it.
WaitResult WaitForAny(std::span<CEventObject* const> events,
                      std::chrono::milliseconds timeout = kWaitForever);

}  // namespace Mirlo::USB::Platform
