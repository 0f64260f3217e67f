#include "usb/EventHandlerEx.h"

namespace Mirlo {

void CEventHandlerEx::SetTarget(wxEvtHandler* target)
{
    std::lock_guard lock(m_headLock);
    m_head = target;
}

void CEventHandlerEx::AddListener(wxEvtHandler* listener)
{
    std::lock_guard lock(m_headLock);
    wxEvtHandler* const next = HeadOrSelf();
    listener->SetNextHandler(next);
    next->SetPreviousHandler(listener);
    m_head = listener;
}

bool CEventHandlerEx::RemoveListener(wxEvtHandler* listener)
{
    std::lock_guard lock(m_headLock);
    // Without a target the chain ends at this handler, whatever this handler itself is linked to.
    wxEvtHandler* previous = nullptr;
    for (wxEvtHandler* handler = m_head; handler != nullptr && handler != this;
         previous = handler, handler = handler->GetNextHandler()) {
        if (handler != listener) {
            continue;
        }
        wxEvtHandler* const next = listener->GetNextHandler();
        if (previous != nullptr) {
            previous->SetNextHandler(next);
        } else {
            m_head = next == this ? nullptr : next;
        }
        if (next != nullptr) {
            next->SetPreviousHandler(previous);
        }
        listener->SetNextHandler(nullptr);
        listener->SetPreviousHandler(nullptr);
        return true;
    }
    return false;
}

void CEventHandlerEx::Send(wxEvent& event)
{
    event.SetId(m_id);
    // The copy is all that crosses threads; our events hold no shared buffers, so cloning them
    // here on the sending thread is safe.
    std::lock_guard lock(m_headLock);
    HeadOrSelf()->AddPendingEvent(event);
}

void CEventHandlerEx::SendOwned(std::unique_ptr<wxEvent> event)
{
    event->SetId(m_id);
    std::lock_guard lock(m_headLock);
    HeadOrSelf()->QueueEvent(event.release());
}

void CEventHandlerEx::Deliver(wxEvent& event)
{
    event.SetId(m_id);
    wxEvtHandler* head = nullptr;
    {
        // Not held while the event is handled: a handler may change the chain.
        std::lock_guard lock(m_headLock);
        head = HeadOrSelf();
    }
    head->ProcessEvent(event);
}

}  // namespace Mirlo
