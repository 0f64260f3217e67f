#pragma once

#include <wx/app.h>

namespace Mirlo {

// The in-house application base: the identity under which the toolkit knows the program, and the
// image decoders and layout handlers that every window of ours may need.
class CApplication : public wxApp {
public:
    CApplication(const wxString& name, int release, int build, int flags);

    // Deliberately does not run the toolkit's command-line parsing: our programs take no options.
    bool OnInit() override;

private:
    wxString m_name;
    int m_release;
    int m_build;
    int m_flags;
};

}  // namespace Mirlo
