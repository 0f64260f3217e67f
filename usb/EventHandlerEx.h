#pragma once

#include <wx/event.h>

#include <memory>
#include <mutex>

namespace Mirlo {

// The common base of the USB factory, streams and ports: an id, a target for the handler's events,
// listeners that see those events before the target (newest first), and Send, the one way to
// deliver them. Delivery always happens on the GUI thread, through the toolkit's pending events;
// a handler that calls Skip passes the event on to the next one in the chain.
class CEventHandlerEx : public wxEvtHandler {
public:
    explicit CEventHandlerEx(int id) : m_id(id) {}

    int GetId() const { return m_id; }

    // GUI thread only.
    void SetTarget(wxEvtHandler* target);
    void AddListener(wxEvtHandler* listener);
    // False, changing nothing, when the listener is not in this handler's chain.
    bool RemoveListener(wxEvtHandler* listener);

    // Any thread: stamps the event with this handler's id and queues a copy on the head of the
    // chain (this handler itself when there is neither a target nor a listener).
    void Send(wxEvent& event);

protected:
    // Any thread: as Send, for an event made to be queued, which is queued itself.
    void SendOwned(std::unique_ptr<wxEvent> event);
    // GUI thread: stamps the event with this handler's id and offers it to the head of the chain
    // now, as a queued copy is offered: for a handler that keeps a queue of its own.
    void Deliver(wxEvent& event);

private:
    wxEvtHandler* HeadOrSelf() { return m_head != nullptr ? m_head : this; }

    // Worker threads read the head in Send while the GUI thread changes the chain; holding the lock
    // across the queueing also keeps a listener alive until it is out of the chain.
    std::mutex m_headLock;
    wxEvtHandler* m_head = nullptr;
    const int m_id;
};

}  // namespace Mirlo
