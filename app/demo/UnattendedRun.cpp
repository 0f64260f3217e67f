/*
 * Drives the updater window with nobody at the keyboard through a timer-polled step machine. Each
 * tick compares the current step with the window's state, and GoTo sets the step and restarts the
 * clock that each step's timeouts measure. The frame's watcher calls feed in status text and
 * progress, a modal hook answers and records any message box, and a one-shot timer takes the
 * mid-transfer screenshot. Success is decided once, when the update stops running.
 */
#include "app/demo/UnattendedRun.h"

#include "app/demo/Screenshot.h"
#include "app/demo/WatchedFrame.h"
#include "update/UpdateEngine.h"

#include <wx/button.h>
#include <wx/msgdlg.h>
#include <wx/uiaction.h>

#include <iostream>

namespace {

using namespace std::chrono_literals;

// Each Click takes two ticks, the pointer move on one and the click on the next, so a press takes
// at least 100 ms.
constexpr auto kTick = 50ms;
// A press that the window did not take (the pointer was not there yet) is made again after this.
constexpr auto kPressRetry = 2s;
// The window paints its last state before the screenshot is taken.
constexpr auto kSettle = 500ms;
// After "Done" or a close, the window is gone by then, or it is destroyed.
constexpr auto kLeaveLimit = 3s;
// Halfway through the transfer: it takes the bar from 30 to 100.
constexpr int kTransferShotProgress = 65;
constexpr auto kTransferShotDelay = 300ms;

void Narrate(const wxString& text)
{
    std::cerr << "demo: " << text.utf8_string() << std::endl;
}

}  // namespace

CUnattendedRun::CUnattendedRun(CWatchedFrame& frame, const DemoOptions& options)
    : m_frame(&frame)
    , m_options(options)
    , m_tick(this)
    , m_transferShot(this)
    , m_lastStatus(frame.GetReportedStatus())
{
    // While the run lives, every modal dialog passes through CMessageBoxes::Enter; the destructor
    // unregisters the hook.
    m_messageBoxes.Register();
    Bind(wxEVT_TIMER, &CUnattendedRun::OnTick, this, m_tick.GetId());
    Bind(wxEVT_TIMER, &CUnattendedRun::OnTransferShot, this, m_transferShot.GetId());
    m_tick.Start(static_cast<int>(kTick.count()));
}

CUnattendedRun::~CUnattendedRun()
{
    m_messageBoxes.Unregister();
}

void CUnattendedRun::OnStatusText(const wxString& text)
{
    m_lastStatus = text;
}

void CUnattendedRun::OnProgress(int value)
{
    // Only the first progress value at or above 65 schedules the shot; later values, and runs
    // without the option, do nothing.
    if (m_options.transferScreenshot.empty() || m_transferShotTaken ||
        value < kTransferShotProgress)
        return;
    m_transferShotTaken = true;
    m_transferShot.StartOnce(static_cast<int>(kTransferShotDelay.count()));
}

void CUnattendedRun::OnTransferShot(wxTimerEvent&)
{
    const wxString path = wxString::FromUTF8(m_options.transferScreenshot);
    // m_frame is a weak reference that becomes null once the window is destroyed, so a late timer
    // saves nothing.
    if (m_frame && SaveScreenshot(*m_frame, path))
        Narrate("screenshot during the transfer saved to " + path);
}

void CUnattendedRun::OnTick(wxTimerEvent&)
{
    if (!m_frame) {
        m_tick.Stop();
        return;
    }
    wxButton* button = m_frame->GetUpdateButton();
    const auto elapsed = Clock::now() - m_since;
    switch (m_step) {
    case Step::WaitForButton:
        if (!m_frame->CanUpdate()) {
            Narrate("the window will not update");
            GoTo(Step::Settling);
        } else if (m_frame->HasFailed()) {
            // Nothing enables Update now but a new connection, which nobody here makes.
            Narrate("the window failed before Update could be pressed");
            GoTo(Step::Settling);
        } else if (button->IsEnabled() && m_frame->IsShownOnScreen() && Click()) {
            Narrate("pressing Update");
            GoTo(Step::Pressing);
        }
        return;
    case Step::Pressing:
        // A disabled button shows that the window took the press. Otherwise the press is repeated
        // after two seconds, and GoTo restarts that wait.
        if (!button->IsEnabled())
            GoTo(Step::Updating);
        else if (elapsed > kPressRetry && Click())
            GoTo(Step::Pressing);
        return;
    case Step::Updating:
        if (!m_frame->IsUpdateInProgress()) {
            // Success needs the exact completed text as the last status and no message box at any
            // point; any other last text fails.
            m_succeeded = m_lastStatus == CUpdateEngine::kUpdateCompleted && !m_messageBoxSeen;
            GoTo(Step::Settling);
        }
        return;
    case Step::Settling:
        if (elapsed >= kSettle)
            Finish();
        return;
    case Step::Leaving:
        // On success, Done is pressed once, over two ticks. On failure, Finish has already asked
        // the window to close. Either way, the window is destroyed after three seconds if it is
        // still there.
        if (elapsed >= kLeaveLimit)
            m_frame->Destroy();
        else if (m_succeeded && !m_leaveClicked)
            m_leaveClicked = Click();
        return;
    }
}

bool CUnattendedRun::Click()
{
    wxUIActionSimulator input;
    // The first call only moves the pointer to the button's centre and reports no click; the next
    // call clicks wherever the pointer is.
    if (!m_pointerOnButton) {
        const wxRect area = m_frame->GetUpdateButton()->GetScreenRect();
        input.MouseMove(area.GetPosition() + area.GetSize() / 2);
        m_pointerOnButton = true;
        return false;
    }
    m_pointerOnButton = false;
    input.MouseClick();
    return true;
}

void CUnattendedRun::Finish()
{
    const wxString path = wxString::FromUTF8(m_options.screenshot);
    Narrate(SaveScreenshot(*m_frame, path) ? "screenshot saved to " + path
                                           : "could not save the screenshot to " + path);
    Narrate(m_succeeded ? wxString("the update completed successfully; pressing Done")
                        : "the update did not complete; the status line reads: " + m_lastStatus);
    GoTo(Step::Leaving);
    // A failed run closes the window instead of pressing Done.
    if (!m_succeeded)
        m_frame->Close();
}

void CUnattendedRun::GoTo(Step step)
{
    m_step = step;
    m_since = Clock::now();
}

int CUnattendedRun::CMessageBoxes::Enter(wxDialog* dialog)
{
    const auto* box = dynamic_cast<wxMessageDialog*>(dialog);
    Narrate("message box \"" + dialog->GetTitle() +
            "\": " + (box != nullptr ? box->GetMessage() : wxString()));
    m_run.m_messageBoxSeen = true;
    // A box that appears before Update is taken ends the waiting; during Updating the run keeps
    // waiting for the update to end, already marked as failed.
    if (m_run.m_step == Step::WaitForButton || m_run.m_step == Step::Pressing)
        m_run.GoTo(Step::Settling);
    // Returning an id other than wxID_NONE keeps the dialog from showing, and ShowModal returns
    // OK.
    return wxID_OK;
}
