/*
 * Carries posted messages and system broadcasts to an IMessageSink through a CGuiThreadQueue of
 * Message slots: Post and Deliver fill the next slot from any thread, and each wake hands the
 * slots, in queue order, to CQueue::Deliver on the GUI thread, which calls the sink method the
 * slot names.
 */
#include "usb/platform/QueuedMessageWindow.h"

#include "usb/platform/GuiThreadQueue.h"

namespace Mirlo::USB::Platform {

// A posted message or a broadcast, as it waits for the GUI thread.
struct CQueuedMessageWindow::Message {
    bool posted = false;
    uint32_t message = 0;
    uintptr_t param = 0;
    Broadcast broadcast = Broadcast::DeviceChange;
};

class CQueuedMessageWindow::CQueue : public CGuiThreadQueue<Message> {
public:
    // The lambda keeps only a reference to the sink, so the sink has to outlive the window.
    explicit CQueue(IMessageSink& sink)
        : CGuiThreadQueue<Message>(
              [&target = sink](const Message& queued) { Deliver(target, queued); })
    {
    }

private:
    static void Deliver(IMessageSink& sink, const Message& queued)
    {
        if (queued.posted) {
            sink.OnPostedMessage(queued.message, queued.param);
            return;
        }
        switch (queued.broadcast) {
        case Broadcast::DeviceChange: sink.OnDeviceChange(); break;
        case Broadcast::Suspend: sink.OnSuspend(); break;
        case Broadcast::Resume: sink.OnResume(); break;
        }
    }
};

CQueuedMessageWindow::CQueuedMessageWindow(IMessageSink& sink)
    : m_queue(std::make_unique<CQueue>(sink))
{
}

CQueuedMessageWindow::~CQueuedMessageWindow() = default;

int32_t CQueuedMessageWindow::Post(uint32_t message, uintptr_t param)
{
    // Assigning the whole record clears a reused slot, so a broadcast field left there by an
    // earlier item goes back to its default.
    return m_queue->Queue([&](Message& queued) { queued = {true, message, param}; });
}

void CQueuedMessageWindow::Deliver(Broadcast broadcast)
{
    // Here message and param go back to 0, so nothing of an earlier posted message stays in the
    // slot.
    m_queue->Queue([&](Message& queued) { queued = {false, 0, 0, broadcast}; });
}

}  // namespace Mirlo::USB::Platform
