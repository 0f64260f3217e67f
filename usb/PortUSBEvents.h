#pragma once

#include <wx/event.h>

#include <string>
#include <utility>

namespace Mirlo::Port {

// What the USB port tells its window. The port makes itself the event object and stamps its id
// when it sends. The text is a std::string, deep-copied with the clone that the toolkit queues.
class CPortUSBEvent : public wxEvent {
public:
    explicit CPortUSBEvent(wxEventType type, std::string text = {});

    wxEvent* Clone() const override { return new CPortUSBEvent(*this); }

    const std::string& GetText() const { return m_text; }

private:
    std::string m_text;
};

// A port event about one device slot; -1 when it concerns none.
class CPortUSBEventEx : public CPortUSBEvent {
public:
    CPortUSBEventEx(wxEventType type, std::string text, int slot = -1)
        : CPortUSBEvent(type, std::move(text))
        , m_slot(slot)
    {
    }

    wxEvent* Clone() const override { return new CPortUSBEventEx(*this); }

    int GetSlot() const { return m_slot; }

private:
    int m_slot;
};

// Event types, allocated from the toolkit at start-up.
// A transfer failed or a received frame was refused; the text says why.
wxDECLARE_EVENT(EVT_PORT_ERROR, CPortUSBEvent);
// The instrument's device opened; the text is its product name.
wxDECLARE_EVENT(EVT_PORT_OPENED, CPortUSBEvent);
wxDECLARE_EVENT(EVT_PORT_CLOSED, CPortUSBEvent);
// The instrument is held by another application: "Access denied", with the slot of the report.
wxDECLARE_EVENT(EVT_PORT_ACCESS_DENIED, CPortUSBEventEx);

using CPortUSBEventFunction = void (wxEvtHandler::*)(CPortUSBEvent&);
using CPortUSBEventExFunction = void (wxEvtHandler::*)(CPortUSBEventEx&);

}  // namespace Mirlo::Port

// Static event-table entries, e.g.
//   EVT_MIRLO_PORT_EVENT_EX(Mirlo::Port::EVT_PORT_ACCESS_DENIED, CMyFrame::OnAccessDenied)
#define EVT_MIRLO_PORT_EVENT(type, func)                                                           \
    wx__DECLARE_EVT0(type, wxEVENT_HANDLER_CAST(Mirlo::Port::CPortUSBEventFunction, func))
#define EVT_MIRLO_PORT_EVENT_EX(type, func)                                                        \
    wx__DECLARE_EVT0(type, wxEVENT_HANDLER_CAST(Mirlo::Port::CPortUSBEventExFunction, func))
