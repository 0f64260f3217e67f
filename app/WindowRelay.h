#pragma once

#include <wx/event.h>
#include <wx/window.h>

// Hands every event that reaches it to a window's own handlers. The USB layer passes device news
// along a chain of handlers that it links together and that ends at its target; the toolkit
// refuses to link a window into such a chain, so a window takes part through a relay at the
// chain's end.
class CWindowRelay : public wxEvtHandler {
public:
    explicit CWindowRelay(wxWindow& window) : m_window(window) {}

protected:
    bool TryBefore(wxEvent& event) override { return m_window.ProcessWindowEventLocally(event); }

private:
    wxWindow& m_window;
};
