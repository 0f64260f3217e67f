#pragma once

#include "usb/platform/MessageWindow.h"

#include <cstdint>
#include <memory>

namespace Mirlo::USB::Platform {

enum class Broadcast {
    DeviceChange,
    Suspend,
    Resume
};

// The message window of back-ends whose system has no such window: posted messages and
// broadcasts reach the sink on the GUI thread, in the order in which they were queued, without an
// allocation for each (a slot's next read is posted after every transfer that brought data). Post
// and Deliver may come from any thread, but none may be under way or follow once the destruction
// has begun: the back-end stops its broadcasts to the window, and the manager its posting threads,
// first.
class CQueuedMessageWindow : public IMessageWindow {
public:
    // GUI thread, as is the destruction.
    explicit CQueuedMessageWindow(IMessageSink& sink);
    ~CQueuedMessageWindow() override;

    int32_t Post(uint32_t message, uintptr_t param) override;

    void Deliver(Broadcast broadcast);

private:
    struct Message;
    class CQueue;
    std::unique_ptr<CQueue> m_queue;
};

}  // namespace Mirlo::USB::Platform
