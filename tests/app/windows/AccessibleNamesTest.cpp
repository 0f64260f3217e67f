#include "tests/app/MainWindowFixture.h"

#include <gtest/gtest.h>
#include <wx/access.h>
#include <wx/gauge.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

namespace {

struct Accessible {
    wxString name, description;
};

// What the toolkit's accessibility object of a control answers MSAA for the control itself.
// Wine's AccessibleObjectFromWindow gives no object for these controls, so the test asks the
// object that the toolkit hands the system, not the system.
Accessible ReadAccessible(wxWindow* control)
{
    Accessible read;
    wxAccessible* object = control->GetAccessible();
    if (!object) {
        ADD_FAILURE() << "no accessibility object for " << control->GetName();
        return read;
    }
    if (object->GetName(wxACC_SELF, &read.name) != wxACC_OK)
        read.name.clear();
    if (object->GetDescription(wxACC_SELF, &read.description) != wxACC_OK)
        read.description.clear();
    return read;
}

}  // namespace

TEST_F(MainWindow, NamesItsControlsForScreenReaders)
{
    m_window->SetStatusText("Sending update...");
    EXPECT_EQ(ReadAccessible(Find<wxStaticBitmap>("ID_LOGO")).name, "Kelvra Lumaro");
    const Accessible bar = ReadAccessible(Find<wxGauge>("ID_PROGRESS_BAR"));
    EXPECT_EQ(bar.name, "Update progress");
    EXPECT_EQ(bar.description, "Sending update...");
    EXPECT_EQ(ReadAccessible(Find<wxStaticText>("ID_OS_STATIC_TEXT")).description,
              "The Lumaro OS version that this updater carries");
}
