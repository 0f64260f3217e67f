#pragma once

#include "update/Progress.h"
#include "update/UpdateJournal.h"

#include <optional>
#include <string>
#include <vector>

namespace Mirlo::Test {

// The window as an update sees it: records everything it is told.
class CProgressLog : public IProgress, public IUpdateJournal {
public:
    void SetProgress(int value) override { progress.push_back(value); }
    void ShowMessage(const wxString& text) override { Show(messages, text); }
    void SetStatusText(const wxString& text) override { Show(statusTexts, text); }
    void SetOSText(const wxString& text) override { osText = text.ToStdString(); }
    void EnableUpdate(bool enable) override { updateEnabled = enable; }
    void SetInstrumentInfo(const wxString& text) override { instrumentInfo = text.ToStdString(); }
    void Note(const wxString& text) override { notes.push_back(text.ToStdString()); }

    // What the status line shows: the last message or status text.
    std::string status;
    std::vector<std::string> messages;     // through ShowMessage
    std::vector<std::string> statusTexts;  // through SetStatusText
    std::vector<int> progress;
    std::string osText;
    std::optional<bool> updateEnabled;
    std::string instrumentInfo;
    std::vector<std::string> notes;  // for the session log only

private:
    void Show(std::vector<std::string>& log, const wxString& text)
    {
        status = text.ToStdString();
        log.push_back(status);
    }
};

}  // namespace Mirlo::Test
