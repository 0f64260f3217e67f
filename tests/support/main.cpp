#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/apptrait.h>
#include <wx/evtloop.h>
#include <wx/init.h>

#include <memory>

// Protocol clients take their time-outs from wxTimer and their port's news from the toolkit's
// event queue; both need the console application object that wxInitializer sets up. No display
// is involved.
//
// One event loop stays active for the whole run: worker threads wake the active loop when they
// queue an event, and a loop made and destroyed around each pump could be woken while it dies.
int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    const wxInitializer toolkit;
    if (!toolkit.IsOk())
        return 1;
    const std::unique_ptr<wxEventLoopBase> loop(wxTheApp->GetTraits()->CreateEventLoop());
    const wxEventLoopActivator activator(loop.get());
    return RUN_ALL_TESTS();
}
