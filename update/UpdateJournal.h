#pragma once

#include <wx/string.h>

// What an update records for the maker's support and does not show the user: the instrument's
// own result code behind a failure that the window states in plain words. The main window keeps
// it in the session log. Calls come on the GUI thread, before the failure's message.
class IUpdateJournal {
public:
    virtual void Note(const wxString& text) = 0;

protected:
    ~IUpdateJournal() = default;
};
