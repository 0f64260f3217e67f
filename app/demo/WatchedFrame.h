#pragma once

#include "app/ImageTransferFrame.h"

class wxButton;

// Hears what the main window shows, as it shows it.
class IFrameWatcher {
public:
    virtual void OnStatusText(const wxString& text) = 0;
    virtual void OnProgress(int value) = 0;
    virtual void OnOSText(const wxString&) {}
    // Update (or Done) was pressed; the window is told next.
    virtual void OnUpdatePressed() {}

protected:
    ~IFrameWatcher() = default;
};

// The updater's main window, unchanged, telling a watcher each text of its status line and of its
// OS version label, each value of its progress bar and each press of its button. The text that the
// window starts with is told once it is built.
class CWatchedFrame : public CImageTransferFrame {
public:
    CWatchedFrame(const wxString& title, const FrameServices& services, IFrameWatcher& watcher);

    void SetProgress(int value) override;
    void SetStatusText(const wxString& text) override;
    void SetOSText(const wxString& text) override;

    wxButton* GetUpdateButton() const;

private:
    void OnButton(wxCommandEvent& event);

    IFrameWatcher& m_watcher;
};
