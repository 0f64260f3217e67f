#include "testkit/EventLoop.h"

#include <wx/app.h>
#include <wx/apptrait.h>
#include <wx/evtloop.h>
#include <wx/timer.h>

#include <memory>
#include <stdexcept>

namespace Mirlo::Test {

namespace {

using Clock = std::chrono::steady_clock;

// The loop that is active, or a fresh console loop made active for the scope.
class ActiveLoop {
public:
    ActiveLoop()
    {
        if (wxTheApp == nullptr)
            throw std::logic_error("no toolkit: run the tests under a wxInitializer");
        m_loop = wxEventLoopBase::GetActive();
        if (m_loop == nullptr) {
            m_own.reset(wxTheApp->GetTraits()->CreateEventLoop());
            m_loop = m_own.get();
            m_activator = std::make_unique<wxEventLoopActivator>(m_loop);
        }
    }
    ~ActiveLoop()
    {
        m_activator.reset();  // before the loop it activated
    }

    ActiveLoop(const ActiveLoop&) = delete;
    ActiveLoop& operator=(const ActiveLoop&) = delete;

    // Delivers what is queued; otherwise waits up to waitMs for a timer or a wake-up.
    // Returns whether anything was delivered.
    bool Step(unsigned long waitMs)
    {
        if (wxTheApp->HasPendingEvents()) {
            wxTheApp->ProcessPendingEvents();
            return true;
        }
        return m_loop->DispatchTimeout(waitMs) > 0;
    }

private:
    std::unique_ptr<wxEventLoopBase> m_own;
    wxEventLoopBase* m_loop = nullptr;
    std::unique_ptr<wxEventLoopActivator> m_activator;
};

}  // namespace

bool PumpEventsUntilIdle(std::chrono::milliseconds limit)
{
    ActiveLoop loop;
    const auto deadline = Clock::now() + limit;
    while (Clock::now() < deadline) {
        if (!loop.Step(0) && !wxTheApp->HasPendingEvents())
            return true;
    }
    return false;
}

bool PumpEventsUntil(const std::function<bool()>& done, std::chrono::milliseconds limit)
{
    ActiveLoop loop;
    const auto deadline = Clock::now() + limit;
    while (!done()) {
        if (Clock::now() >= deadline)
            return false;
        loop.Step(1);
    }
    return true;
}

bool FireTimer(wxTimer& timer)
{
    if (!timer.IsRunning())
        return false;
    timer.Stop();
    timer.Notify();
    return true;
}

}  // namespace Mirlo::Test
