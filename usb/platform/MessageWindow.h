#pragma once

#include <cstdint>

namespace Mirlo::USB::Platform {

// The manager's side of its never-shown window: the system's broadcasts and the manager's own
// posted messages, each delivered on the GUI thread.
class IMessageSink {
public:
    virtual ~IMessageSink() = default;

    // Devices may have come or gone.
    virtual void OnDeviceChange() = 0;
    // The machine is about to sleep; the call returns before it does.
    virtual void OnSuspend() = 0;
    // The machine has woken up again.
    virtual void OnResume() = 0;
    virtual void OnPostedMessage(uint32_t message, uintptr_t param) = 0;
};

// The window itself. It delivers to its sink from creation until it is destroyed, on the GUI
// thread, which also destroys it; queued deliveries die with it.
class IMessageWindow {
public:
    virtual ~IMessageWindow() = default;

    // Any thread. 0 when the message is queued for the sink, otherwise the system's error number.
    virtual int32_t Post(uint32_t message, uintptr_t param) = 0;
};

}  // namespace Mirlo::USB::Platform
