#pragma once

#include <wx/apptrait.h>
#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/timer.h>

#include <chrono>
#include <functional>
#include <memory>

namespace Mirlo::Test {

// Runs a console event loop on the calling thread until done() holds or the time limit passes;
// returns done(). Queued events are delivered as in the application's own loop.
inline bool RunEventLoopUntil(const std::function<bool()>& done,
                              std::chrono::milliseconds limit = std::chrono::seconds(10))
{
    const std::unique_ptr<wxEventLoopBase> loop(wxTheApp->GetTraits()->CreateEventLoop());
    const auto deadline = std::chrono::steady_clock::now() + limit;
    wxTimer check;
    check.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        if (done() || std::chrono::steady_clock::now() >= deadline) {
            loop->ScheduleExit();
        }
    });
    check.Start(2);
    loop->Run();
    return done();
}

}  // namespace Mirlo::Test
