#include "app/demo/WatchedFrame.h"

#include <wx/button.h>
#include <wx/xrc/xmlres.h>

CWatchedFrame::CWatchedFrame(const wxString& title, const FrameServices& services,
                             IFrameWatcher& watcher)
    : CImageTransferFrame(title, wxDefaultPosition, wxDefaultSize, services)
    , m_watcher(watcher)
{
    // While the window was being built, its calls reached the window's own operations only.
    m_watcher.OnStatusText(GetReportedStatus());
    // Bound handlers come before the window's own table.
    Bind(wxEVT_BUTTON, &CWatchedFrame::OnButton, this, XRCID("ID_UPDATE_BUTTON"));
}

void CWatchedFrame::OnButton(wxCommandEvent& event)
{
    m_watcher.OnUpdatePressed();
    event.Skip();
}

void CWatchedFrame::SetProgress(int value)
{
    CImageTransferFrame::SetProgress(value);
    m_watcher.OnProgress(value);
}

void CWatchedFrame::SetStatusText(const wxString& text)
{
    CImageTransferFrame::SetStatusText(text);
    m_watcher.OnStatusText(text);
}

void CWatchedFrame::SetOSText(const wxString& text)
{
    CImageTransferFrame::SetOSText(text);
    m_watcher.OnOSText(text);
}

wxButton* CWatchedFrame::GetUpdateButton() const
{
    return dynamic_cast<wxButton*>(FindWindow(XRCID("ID_UPDATE_BUTTON")));
}
