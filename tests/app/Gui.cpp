/*
 * Drives the toolkit from tests. PumpUntil repeats yielding, idle processing and a short sleep
 * until a condition holds or a deadline passes, and the waits here build on it. CPaintSeen watches
 * every event for a paint of one window or its descendants, which lets ShowOnScreen and Repainted
 * wait for the display. Click and PressKey send real input through wxUIActionSimulator, and
 * CModalAnswers hooks modal dialogs, records each one and returns queued answers in order.
 */
#include "tests/app/Gui.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/eventfilter.h>
#include <wx/msgdlg.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        // The deadline is checked only between rounds, and done() is not tried again once it has
        // passed.
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        // Passing true makes Yield return quietly when a yield is already running. ProcessIdle
        // runs idle handlers, which is where windows given to Destroy are deleted.
        wxTheApp->Yield(true);
        wxTheApp->ProcessIdle();
        wxMilliSleep(2);
    }
    return true;
}

void PumpFor(std::chrono::milliseconds duration)
{
    const auto end = std::chrono::steady_clock::now() + duration;
    // The time-out exceeds the duration by a second, so the clock, not the time-out, ends the
    // wait.
    PumpUntil([&] { return std::chrono::steady_clock::now() > end; },
              duration + std::chrono::seconds(1));
}

namespace {

// Whether the window or one of its children has painted since this was made.
class CPaintSeen : public wxEventFilter {
public:
    explicit CPaintSeen(const wxWindow* window) : m_window(window)
    {
        // The filter sees the events of every handler in the program, so it must live only as long
        // as the wait it serves.
        wxEvtHandler::AddFilter(this);
    }
    ~CPaintSeen() override { wxEvtHandler::RemoveFilter(this); }

    int FilterEvent(wxEvent& event) override
    {
        if (event.GetEventType() == wxEVT_PAINT) {
            // Walking up the parents makes a child's paint count; once seen, m_seen stays true.
            for (auto* w = wxDynamicCast(event.GetEventObject(), wxWindow); w; w = w->GetParent())
                m_seen = m_seen || w == m_window;
        }
        // Event_Skip lets the paint go on to its own handlers.
        return Event_Skip;
    }

    bool Seen() const { return m_seen; }

private:
    const wxWindow* m_window;
    bool m_seen = false;
};

}  // namespace

void ShowOnScreen(wxWindow* window)
{
    // The filter is installed before Show so the first paint cannot be missed.
    CPaintSeen painted(window);
    window->Show();
    // The toolkit calls the window shown before the display server has mapped it, and input sent
    // before then goes elsewhere. The display paints only what it has mapped: a paint asked for
    // now comes back once the window is there.
    window->Refresh();
    ASSERT_TRUE(PumpUntil([&] { return window->IsShownOnScreen() && painted.Seen(); }));
}

bool Repainted(wxWindow* window)
{
    CPaintSeen painted(window);
    window->Refresh();
    return PumpUntil([&] { return painted.Seen(); });
}

void Click(wxWindow* window)
{
    wxUIActionSimulator input;
    const wxRect area = window->GetScreenRect();
    // The pointer goes to the centre of the window's screen rectangle, and the pause lets the move
    // be delivered before the button press.
    input.MouseMove(area.GetPosition() + area.GetSize() / 2);
    PumpFor(std::chrono::milliseconds(20));
    input.MouseClick();
}

void PressKey(int key)
{
    wxUIActionSimulator input;
    input.Char(key);
}

CModalAnswers::CModalAnswers(std::deque<int> answers) : m_answers(std::move(answers))
{
    Register();
}

CModalAnswers::~CModalAnswers()
{
    Unregister();
}

int CModalAnswers::Enter(wxDialog* dialog)
{
    // Dialogs other than message boxes are recorded with an empty message and style 0.
    const auto* box = dynamic_cast<wxMessageDialog*>(dialog);
    m_questions.push_back({dialog->GetTitle().utf8_string(),
                           box ? box->GetMessage().utf8_string() : std::string(),
                           box ? box->GetMessageDialogStyle() : 0});
    if (onQuestion)
        onQuestion(m_questions.back());
    if (m_answers.empty()) {
        ADD_FAILURE() << "unexpected dialog \"" << m_questions.back().caption
                      << "\": " << m_questions.back().message;
        // A result other than wxID_NONE makes the hook's caller skip showing the dialog and return
        // that result, so an unexpected dialog is cancelled without appearing.
        return wxID_CANCEL;
    }
    const int answer = m_answers.front();
    m_answers.pop_front();
    return answer;
}
