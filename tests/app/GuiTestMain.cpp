#include "tests/app/GuiTestMain.h"

#include "app/ImageTransferApp.h"

#include <gtest/gtest.h>
#include <wx/apptrait.h>
#include <wx/debug.h>
#include <wx/evtloop.h>
#include <wx/init.h>
#include <wx/utils.h>

#include <cstdio>
#include <memory>

namespace {

void FailOnAssert(const wxString& file, int line, const wxString& function,
                  const wxString& condition, const wxString& message)
{
    ADD_FAILURE_AT(file.utf8_str(), line)
        << "toolkit assertion in " << function << ": " << condition << " " << message;
}

}  // namespace

int RunGuiTests(int argc, char** argv, const std::function<CImageTransferApp*()>& makeApplication)
{
    testing::InitGoogleTest(&argc, argv);
    if (GTEST_FLAG_GET(list_tests))
        return RUN_ALL_TESTS();

    // Never take locks from the real system bus of the machine that runs the tests.
    wxSetEnv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/lumaro-tests");
    // A virtual display has no accessibility bus: the toolkit need not look for one.
    wxSetEnv("NO_AT_BRIDGE", "1");

    CImageTransferApp* app = makeApplication();
    wxApp::SetInstance(app);
    if (!wxEntryStart(argc, argv)) {
        fprintf(stderr, "The GUI toolkit did not start: is DISPLAY set to a running X server?\n");
        return 1;
    }
    wxSetAssertHandler(FailOnAssert);
    app->Mirlo::CApplication::OnInit();

    int result = 0;
    {
        // One event loop stays active for the whole run, as the application's main loop would:
        // what the tests' pumping takes from the system is dispatched through the active loop,
        // and on Windows nothing is without one.
        const std::unique_ptr<wxEventLoopBase> loop(app->GetTraits()->CreateEventLoop());
        const wxEventLoopActivator activator(loop.get());
        result = RUN_ALL_TESTS();
    }
    wxEntryCleanup();
    return result;
}
