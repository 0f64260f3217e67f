#pragma once

#include <wx/string.h>

// What an update shows the user: the update engine and the image-transfer client report through
// it, the main window implements it. All calls come on the GUI thread.
//
// The order of the operations is the order of the virtual slots; keep it.
class IProgress {
public:
    // 0 to 100.
    virtual void SetProgress(int value) = 0;
    // Every message replaces the status line.
    virtual void ShowMessage(const wxString& text) = 0;
    virtual void SetStatusText(const wxString& text) = 0;
    // The OS version carried in the executable.
    virtual void SetOSText(const wxString& text) = 0;
    virtual void EnableUpdate(bool enable) = 0;
    // The connected instrument's description.
    virtual void SetInstrumentInfo(const wxString& text) = 0;
    virtual ~IProgress() = default;
};
