#pragma once

#include "app/demo/DemoOptions.h"

#include <wx/event.h>
#include <wx/modalhook.h>
#include <wx/timer.h>
#include <wx/weakref.h>

#include <chrono>

class CWatchedFrame;

// The demo's user when nobody is at the keyboard: presses Update with a real input event once the
// button is enabled (or gives up when the window fails before it ever is), waits until the update
// has ended either way, saves a screenshot of the
// window, then presses "Done" (or closes the window after a failure), which ends the program.
// A message box is answered with OK and fails the run: there is nobody to act on it.
class CUnattendedRun : public wxEvtHandler {
public:
    CUnattendedRun(CWatchedFrame& frame, const DemoOptions& options);
    ~CUnattendedRun() override;

    CUnattendedRun(const CUnattendedRun&) = delete;
    CUnattendedRun& operator=(const CUnattendedRun&) = delete;

    void OnStatusText(const wxString& text);
    void OnProgress(int value);

    // 0 when the update completed successfully, 1 for any other outcome.
    int GetExitCode() const { return m_succeeded ? 0 : 1; }

private:
    enum class Step {
        WaitForButton,
        Pressing,
        Updating,
        Settling,
        Leaving
    };
    using Clock = std::chrono::steady_clock;

    class CMessageBoxes : public wxModalDialogHook {
    public:
        explicit CMessageBoxes(CUnattendedRun& run) : m_run(run) {}

    protected:
        int Enter(wxDialog* dialog) override;
        void Exit(wxDialog*) override {}

    private:
        CUnattendedRun& m_run;
    };

    void OnTick(wxTimerEvent& event);
    void OnTransferShot(wxTimerEvent& event);
    // A real click in the middle of the button, through the display's input: the pointer moves
    // there at one tick and clicks at the next.
    bool Click();
    void Finish();
    void GoTo(Step step);

    wxWeakRef<CWatchedFrame> m_frame;
    const DemoOptions& m_options;
    CMessageBoxes m_messageBoxes{*this};
    wxTimer m_tick;
    wxTimer m_transferShot;
    Step m_step = Step::WaitForButton;
    Clock::time_point m_since = Clock::now();
    bool m_pointerOnButton = false;
    bool m_leaveClicked = false;
    bool m_transferShotTaken = false;
    bool m_messageBoxSeen = false;
    bool m_succeeded = false;
    wxString m_lastStatus;
};
