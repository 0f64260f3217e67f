#pragma once

#include <cstdint>
#include <functional>
#include <memory>

namespace Mirlo::USB::Platform {

// Calls its function on the GUI thread after a ring from any thread: the transport hands the GUI
// thread news of every transfer, several for each block of an update, and the toolkit's own queued
// events allocate for each. Where the toolkit's loop can watch a pipe, a ring allocates nothing.
// Rings that come before the call are answered by one call; a ring during the call brings another.
//
// Made and destroyed on the GUI thread, whose event loop delivers the calls; no ring may be under
// way or follow once destruction has begun. The function may destroy the object.
class CGuiThreadWake {
public:
    explicit CGuiThreadWake(std::function<void()> onWake);
    ~CGuiThreadWake();

    CGuiThreadWake(const CGuiThreadWake&) = delete;
    CGuiThreadWake& operator=(const CGuiThreadWake&) = delete;

    // Any thread. 0 when the call will come, otherwise the system's error number.
    int32_t Ring();

private:
    class CImpl;
    std::unique_ptr<CImpl> m_impl;
};

}  // namespace Mirlo::USB::Platform
