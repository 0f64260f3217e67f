#include "usb/platform/QueuedMessageWindow.h"

#include <wx/event.h>

namespace Mirlo::USB::Platform {

// The toolkit's handler whose queued calls run on the GUI thread; its destruction drops the calls
// still queued for it.
class CQueuedMessageWindow::CQueue : public wxEvtHandler {
public:
    explicit CQueue(IMessageSink& sink) : m_sink(sink) {}

    IMessageSink& Sink() { return m_sink; }

private:
    IMessageSink& m_sink;
};

CQueuedMessageWindow::CQueuedMessageWindow(IMessageSink& sink)
    : m_queue(std::make_unique<CQueue>(sink))
{
}

CQueuedMessageWindow::~CQueuedMessageWindow() = default;

int32_t CQueuedMessageWindow::Post(uint32_t message, uintptr_t param)
{
    m_queue->CallAfter(
        [&sink = m_queue->Sink(), message, param] { sink.OnPostedMessage(message, param); });
    return 0;
}

void CQueuedMessageWindow::Deliver(Broadcast broadcast)
{
    m_queue->CallAfter([&sink = m_queue->Sink(), broadcast] {
        switch (broadcast) {
        case Broadcast::DeviceChange: sink.OnDeviceChange(); break;
        case Broadcast::Suspend: sink.OnSuspend(); break;
        case Broadcast::Resume: sink.OnResume(); break;
        }
    });
}

}  // namespace Mirlo::USB::Platform
