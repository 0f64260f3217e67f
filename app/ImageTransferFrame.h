#pragma once

#include "app/Progress.h"
#include "app/SleepInhibitor.h"

#include <wx/dialog.h>

class wxButton;
class wxGauge;
class wxPanel;
class wxStaticText;

// The updater's only window: the OS version carried in the executable, one status line, a
// progress bar, the Update button and the build number. Updates report to it through IProgress.
// It keeps the computer awake while an update runs, becomes a "Done" button after a verified
// update, and asks before quitting in the middle of one.
class CImageTransferFrame : public wxDialog, public IProgress {
public:
    CImageTransferFrame(const wxString& title, const wxPoint& position, const wxSize& size);

    void SetProgress(int value) override;
    void ShowMessage(const wxString& text) override;
    void SetStatusText(const wxString& text) override;
    void SetOSText(const wxString& text) override;
    // After "Done", disabling turns the button into a disabled "Send".
    void EnableUpdate(bool enable) override;
    void SetInstrumentInfo(const wxString& text) override;

    // The update was verified: the button reads "Done" and now closes the window.
    void OnUpdateDone();
    void AllowSystemSleep(bool allow);

    // The colour of a build label drawn straight on a panel of the given colour: a darker shade
    // of it (80 less red, 16 less green and blue, each channel wrapping).
    static wxColour BuildLabelColour(const wxColour& panel);

private:
    wxPanel* LoadLayout();
    void FindControls(wxPanel* panel);
    void CreateBuildLabel(const wxColour& panelColour);
    bool IsUpdateInProgress() const;

    void OnUpdateButton(wxCommandEvent& event);
    void OnClose(wxCloseEvent& event);

    wxStaticText* m_statusText = nullptr;
    wxStaticText* m_osText = nullptr;
    wxStaticText* m_buildText = nullptr;
    wxGauge* m_progressBar = nullptr;
    wxButton* m_updateButton = nullptr;
    bool m_done = false;
    // From the press of Update until the update is done: the window's own news of a running update.
    bool m_updateStarted = false;
    CSleepInhibitor m_sleepInhibitor;

    wxDECLARE_EVENT_TABLE();
};
