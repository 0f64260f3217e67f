#pragma once

#include "usb/platform/QueuedMessageWindow.h"

#include <functional>
#include <memory>
#include <thread>

typedef struct _GMainContext GMainContext;
typedef struct _GMainLoop GMainLoop;

namespace Mirlo::USB::Platform::LibusbDetail {

// Hears logind's PrepareForSleep on the system bus and tells its listener that the machine is
// about to sleep, or has woken up. So that the devices can be closed first, it holds a "delay"
// inhibitor lock while the machine is awake and hands it to the listener with the suspend: the
// machine sleeps once the listener has let go of it (or logind's own delay limit is up).
//
// It works on a thread of its own, which also makes the listener's calls. Without a system bus or
// logind it hears nothing and holds nothing.
class CSleepWatcher {
public:
    using Listener = std::function<void(Broadcast, const std::shared_ptr<void>& sleepDelay)>;

    explicit CSleepWatcher(Listener listener);
    // Once this returns the listener is not called any more.
    ~CSleepWatcher();

    CSleepWatcher(const CSleepWatcher&) = delete;
    CSleepWatcher& operator=(const CSleepWatcher&) = delete;

private:
    class CBusSession;

    void Run();

    Listener m_listener;
    GMainContext* m_context;
    GMainLoop* m_loop;
    std::thread m_thread;
};

}  // namespace Mirlo::USB::Platform::LibusbDetail
