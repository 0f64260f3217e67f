#pragma once

#include <wx/eventfilter.h>
#include <wx/timer.h>

#include <chrono>
#include <vector>

namespace Mirlo::Test {

// The interval of the timer behind each tick that reaches the owner, in order: the schedule the
// owner asked of the toolkit, apart from how late a loaded GUI thread keeps it. GUI thread only.
class CTimerTicks : public wxEventFilter {
public:
    explicit CTimerTicks(const wxEvtHandler& owner) : m_owner(owner)
    {
        wxEvtHandler::AddFilter(this);
    }
    ~CTimerTicks() override { wxEvtHandler::RemoveFilter(this); }

    int FilterEvent(wxEvent& event) override
    {
        if (event.GetEventType() == wxEVT_TIMER) {
            const auto& tick = static_cast<wxTimerEvent&>(event);
            if (tick.GetTimer().GetOwner() == &m_owner)
                m_intervals.emplace_back(tick.GetInterval());
        }
        return Event_Skip;
    }

    const std::vector<std::chrono::milliseconds>& Intervals() const { return m_intervals; }

private:
    const wxEvtHandler& m_owner;
    std::vector<std::chrono::milliseconds> m_intervals;
};

}  // namespace Mirlo::Test
