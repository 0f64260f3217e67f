#include "tests/e2e/UpdaterTestApp.h"

#include <gtest/gtest.h>
#include <wx/debug.h>
#include <wx/init.h>

#include <cstdio>
#include <cstdlib>

namespace {

void FailOnAssert(const wxString& file, int line, const wxString& function, const wxString& condition,
                  const wxString& message)
{
    ADD_FAILURE_AT(file.utf8_str(), line) << "toolkit assertion in " << function << ": " << condition << " "
                                          << message;
}

} // namespace

// The toolkit runs the updater's application object, without entering its event loop: the tests
// pump events themselves and start the main window as the program's start-up does, once or more
// per test.
int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    // Listing the tests (as the build does to register them) needs no display.
    if (GTEST_FLAG_GET(list_tests))
        return RUN_ALL_TESTS();

    // Never take locks from the real system bus of the machine that runs the tests.
    setenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/lumaro-tests", 1);
    // A virtual display has no accessibility bus: the toolkit need not look for one.
    setenv("NO_AT_BRIDGE", "1", 1);

    auto* app = new CUpdaterTestApp;
    wxApp::SetInstance(app);
    if (!wxEntryStart(argc, argv)) {
        fprintf(stderr, "The GUI toolkit did not start: is DISPLAY set to a running X server?\n");
        return 1;
    }
    wxSetAssertHandler(FailOnAssert);
    app->Mirlo::CApplication::OnInit();

    const int result = RUN_ALL_TESTS();
    wxEntryCleanup();
    return result;
}
