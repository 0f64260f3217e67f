#include "tests/e2e/UpdaterOnBench.h"

#include "protocol/ctrl/Firmware.h"
#include "update/ITProtocol.h"
#include "update/UpdateEngine.h"
#include "usb/USBResult.h"
#include "usb/platform/TimedOutError.h"

#include <wx/button.h>
#include <wx/eventfilter.h>
#include <wx/stattext.h>
#include <wx/timer.h>
#include <wx/toplevel.h>
#include <wx/xrc/xmlres.h>

// Updates of the simulated Lumaro through the whole program: the window, its machinery, the USB
// transport on the simulated bus and the instrument's reboots off the bus and back.

namespace {

const Strings kUpdateRoad = {"Rebooting to update mode...",
                             "Freeing space for update...",
                             "Sending update...",
                             "Restarting...",
                             "Waiting for reboot to complete...",
                             "Update completed successfully."};
const Strings kRoadInUpdateMode(kUpdateRoad.begin() + 1, kUpdateRoad.end());

constexpr Sim::FirmwareVersion kFactoryOs{160, 2900};
constexpr Sim::FirmwareVersion kCarriedOs{166, 2934};

// Whether a window stays alive: a timer asks it to repaint every 10 ms and notes the longest time
// that the GUI thread kept the timer waiting, and the window's paints are counted.
class CLiveness : private wxTimer, private wxEventFilter {
public:
    using Clock = std::chrono::steady_clock;

    explicit CLiveness(wxWindow& window) : m_window(window)
    {
        wxEvtHandler::AddFilter(this);
        Start(10);
    }
    ~CLiveness() override
    {
        Stop();
        wxEvtHandler::RemoveFilter(this);
    }

    Clock::duration LongestPause() const { return m_longestPause; }
    int Paints() const { return m_paints; }

private:
    void Notify() override
    {
        const Clock::time_point now = Clock::now();
        m_longestPause = std::max(m_longestPause, now - m_last);
        m_last = now;
        m_window.Refresh();
    }

    int FilterEvent(wxEvent& event) override
    {
        // Every event passes here, most of them not from a window (idle events come from the
        // application): the language's own cast, as wxDynamicCast first casts down unchecked.
        if (event.GetEventType() != wxEVT_PAINT)
            return Event_Skip;
        auto* painted = dynamic_cast<wxWindow*>(event.GetEventObject());
        if (painted != nullptr && wxGetTopLevelParent(painted) == &m_window)
            ++m_paints;
        return Event_Skip;
    }

    wxWindow& m_window;
    Clock::time_point m_last = Clock::now();
    Clock::duration m_longestPause{};
    int m_paints = 0;
};

}  // namespace

TEST_F(UpdaterTest, UpdatesTheLumaroFromConnectionToDone)
{
    CModalAnswers noQuestions;
    Start();
    ASSERT_TRUE(Update());

    Strings expected = {"Please connect your Lumaro to the USB port.", "Your current OS is v1.60."};
    expected.insert(expected.end(), kUpdateRoad.begin(), kUpdateRoad.end());
    EXPECT_EQ(log.statuses, expected);
    EXPECT_EQ(OSLabel(), "v1.66");
    EXPECT_EQ(ProgressBar(), 100);
    EXPECT_EQ(Button()->GetLabel(), "Done");
    EXPECT_TRUE(Button()->IsEnabled());
    EXPECT_EQ(InstalledOs(), kCarriedOs);
    EXPECT_EQ(RunMode(), Kesta::Protocol::Ctrl::kFirmwareOS);

    // "Done" ends the program, without a question.
    Click(Button());
    EXPECT_TRUE(PumpUntil([&] { return !window; }));
}

// Lumaros that the update must not stumble over: one that says it takes messages of up to 65,535
// bytes, more than the computer's USB transport writes at once; one whose display has 10
// elements, which its info reply counts while carrying the 8 that the message holds. Each update
// ends well within the reply time-out, and the display is used to its end.
TEST_F(UpdaterTest, UpdatesLumarosThatStretchTheMessages)
{
    CModalAnswers noQuestions;
    for (const char* scenario : {"message-size-65535", "display-ten-elements"}) {
        SCOPED_TRACE(scenario);
        Start(scenario);
        PressUpdate();
        ASSERT_TRUE(PumpUntil([&] { return !window->IsUpdateInProgress(); }, 30s));
        EXPECT_EQ(log.StatusesSince(log.statuses.size() - kUpdateRoad.size()), kUpdateRoad);
        EXPECT_EQ(Button()->GetLabel(), "Done");
        EXPECT_EQ(InstalledOs(), kCarriedOs);
        EXPECT_TRUE(DisplayEnded());
    }
}

// The display is optional: a Lumaro whose display leaves its info query, its begin or its end
// unanswered is updated once the reply time-out has ended that wait, without the display. The
// test fires the running time-out rather than wait a minute for it.
TEST_F(UpdaterTest, UpdatesALumaroWhoseDisplayLeavesARequestUnanswered)
{
    struct Case {
        const char* scenario;
        CITProtocol::State waitingIn;
    } cases[] = {
        {"display-silent", CITProtocol::kStartingDisplay},
        {"no-reply-display-begin", CITProtocol::kStartingDisplay},
        {"no-reply-display-end", CITProtocol::kSucceeded},
    };
    CModalAnswers noQuestions;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scenario);
        Start(c.scenario);
        PressUpdate();
        const auto waiting = [&]() -> CITProtocol* {
            CITProtocol* client = window->GetEngine()->GetTransferClient();
            return client != nullptr && client->GetState() == c.waitingIn && client->IsRunning()
                       ? client
                       : nullptr;
        };
        ASSERT_TRUE(PumpUntil([&] { return waiting() != nullptr; }, kUpdateLimit));
        PumpFor(100ms);  // an answer that came after all would stop it
        CITProtocol* client = waiting();
        ASSERT_TRUE(client);
        EXPECT_TRUE(window->IsUpdateInProgress());

        client->Stop();
        client->Notify();

        ASSERT_TRUE(PumpUntil([&] { return !window->IsUpdateInProgress(); }, kUpdateLimit));
        EXPECT_EQ(log.StatusesSince(log.statuses.size() - kUpdateRoad.size()), kUpdateRoad);
        EXPECT_EQ(Button()->GetLabel(), "Done");
        EXPECT_EQ(InstalledOs(), kCarriedOs);
    }
}

// Each fault ends the update with its own message; the window keeps its button disabled and the
// instrument keeps the OS it had.
TEST_F(UpdaterTest, EndsAnUpdateThatTheLumaroFailsWithItsMessage)
{
    struct Case {
        const char* scenario;
        std::string message;
        Sim::FirmwareVersion osAfter;
    } cases[] = {
        {"erase-fails", "Erase sector 3 failed", kFactoryOs},
        {"xfr-data-refused", "ERROR: Data transfer failed.", kFactoryOs},
        {"checksum-mismatch", "ERROR: Unable to complete data transfer.", kFactoryOs},
        {"stays-in-os", "ERROR: Synth is still not in update mode after reboot.", kFactoryOs},
        {"wrong-build",
         "ERROR: Update seems to have failed. Lumaro has version 166, build 2935",
         {166, 2935}},
    };
    CModalAnswers noQuestions;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scenario);
        Start(c.scenario);
        ASSERT_TRUE(Update());
        EXPECT_EQ(log.statuses.back(), c.message);
        EXPECT_FALSE(Button()->IsEnabled());
        EXPECT_EQ(Button()->GetLabel(), "Update");
        EXPECT_EQ(InstalledOs(), c.osAfter);
    }
}

// Nothing answers: the reply time-out ends the update. The test fires the running time-out
// rather than wait a minute for it.
TEST_F(UpdaterTest, EndsAnUpdateThatGetsNoReplyWhenTheReplyTimeOutExpires)
{
    struct Case {
        const char* scenario;
        const char* waitingIn;  // the status text while the reply is awaited
        bool transferClientWaits;
    } cases[] = {
        {"no-reply-version", "Your current OS is v1.60.", false},
        // A stray reply, then nothing: the time-out runs on.
        {"stale-reply-version", "Your current OS is v1.60.", false},
        {"no-reply-xfr-data", "Sending update...", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scenario);
        Start(c.scenario);
        PressUpdate();
        ASSERT_TRUE(WaitForStatus(c.waitingIn));
        Mirlo::Port::CTimeoutHandler* waiting = window->GetEngine();
        if (c.transferClientWaits)
            waiting = window->GetEngine()->GetTransferClient();
        ASSERT_TRUE(waiting);
        ASSERT_TRUE(PumpUntil([&] { return waiting->IsRunning(); }));
        PumpFor(100ms);  // an answer that came after all would stop it
        ASSERT_TRUE(waiting->IsRunning());
        EXPECT_TRUE(window->IsUpdateInProgress());

        waiting->Stop();
        waiting->Notify();

        EXPECT_EQ(log.statuses.back(), "ERROR: Timeout: No reply from synth");
        EXPECT_FALSE(window->IsUpdateInProgress());
        EXPECT_FALSE(Button()->IsEnabled());
    }
}

// The Lumaro hangs in the middle of the transfer: it stays on the bus but takes no more data. The
// window is never held longer than the write limit, fails the update once that limit has passed,
// long before the reply time-out, goes on repainting and closes at once.
TEST_F(UpdaterTest, StaysAliveWhenTheLumaroStopsTakingDataAndClosesAtOnce)
{
    constexpr Mirlo::USB::TransferLimits kLimits{500ms};
    app.usbLimits = kLimits;
    CModalAnswers noQuestions;
    Start("stops-taking-data");
    // Timed as the window shows them: one turn of the event loop can show both.
    std::optional<CLiveness::Clock::time_point> sending, failed;
    log.onStatus = [&](const std::string& text) {
        (text == "Sending update..." ? sending : failed) = CLiveness::Clock::now();
    };
    std::optional<CLiveness> liveness(std::in_place, *window);
    PressUpdate();
    ASSERT_TRUE(WaitForStatus("Sending update..."));

    ASSERT_TRUE(PumpUntil([&] { return !window->IsUpdateInProgress(); }, kLimits.write + 4s));
    ASSERT_TRUE(sending && failed && *failed > *sending);
    const auto failedAfter = *failed - *sending;
    const int paintsThen = liveness->Paints();
    EXPECT_TRUE(PumpUntil([&] { return liveness->Paints() > paintsThen; }));
    EXPECT_GE(failedAfter, kLimits.write);
    EXPECT_LT(failedAfter, kLimits.write + 2s);
    EXPECT_LT(liveness->LongestPause(), kLimits.write + 250ms);
    liveness.reset();

    const std::string timedOut = Mirlo::USB::GetResultText(
        {Mirlo::USB::USBResultCode::BulkWriteFailed, Mirlo::USB::Platform::TimedOutError()});
    EXPECT_EQ(log.statuses.back(), "CtrlProtocol::OnError 20 (" + timedOut + ")");
    // The system's text is a sentence inside the message: the label breaks only to fit its
    // width, and the closing parenthesis ends the system's last line, not a line of its own.
    const wxString shown =
        XRCCTRL(*window, "ID_STATIC_TEXT", wxStaticText)->GetLabel().AfterLast('\n');
    EXPECT_TRUE(shown.EndsWith(")")) << shown;
    EXPECT_GT(shown.length(), 1u) << "the parenthesis is alone on its line";
    EXPECT_FALSE(Button()->IsEnabled());
    EXPECT_EQ(InstalledOs(), kFactoryOs);

    const auto closing = CLiveness::Clock::now();
    EXPECT_TRUE(CloseWithin(kLimits.write));
    EXPECT_LT(CLiveness::Clock::now() - closing, kLimits.write / 2)
        << "closing waited for the Lumaro";
    log.onStatus = nullptr;
}

// Pulled out during the transfer, the instrument is lost and the update fails. Plugged in again,
// it is read afresh and updated; the update needs no reboot into update mode, where the instrument
// still is.
TEST_F(UpdaterTest, UpdatesTheLumaroAgainAfterItWasUnpluggedDuringTheTransfer)
{
    Start("unplug-in-transfer");
    ASSERT_TRUE(Update());
    EXPECT_EQ(log.statuses.back(), "ERROR: Lost contact with instrument");
    EXPECT_FALSE(Button()->IsEnabled());
    EXPECT_EQ(InstalledOs(), kFactoryOs);

    const size_t replugged = log.statuses.size();
    PlugIn();
    ASSERT_TRUE(WaitUntilUpdateEnabled());
    EXPECT_EQ(log.StatusesSince(replugged), Strings{"Your current OS is v1.60."});

    const size_t pressed = log.statuses.size();
    ASSERT_TRUE(Update());
    EXPECT_EQ(log.StatusesSince(pressed), kRoadInUpdateMode);
    EXPECT_EQ(InstalledOs(), kCarriedOs);
    EXPECT_EQ(Button()->GetLabel(), "Done");
}

// Closing the window while an update runs asks first; No lets the update go on to its end, after
// which closing asks nothing.
TEST_F(UpdaterTest, AsksBeforeClosingDuringAnUpdate)
{
    Start();
    CModalAnswers user({wxID_NO});
    log.onStatus = [this](const std::string& text) {
        if (text == "Freeing space for update...")
            wxTheApp->CallAfter([this] { window->Close(); });
    };
    ASSERT_TRUE(Update());

    ASSERT_EQ(user.Questions().size(), 1u);
    EXPECT_EQ(user.Questions()[0].caption, "Kelvra Update Tool");
    EXPECT_EQ(user.Questions()[0].message, "Update is in progress. Are you sure you want to quit?");
    EXPECT_EQ(user.Questions()[0].style & (wxYES_NO | wxCANCEL), wxYES_NO);
    // A stray Enter answers No.
    EXPECT_TRUE(user.Questions()[0].style & wxNO_DEFAULT);
    EXPECT_EQ(log.statuses.back(), "Update completed successfully.");

    EXPECT_TRUE(CloseWithin(2s));
    EXPECT_EQ(user.Questions().size(), 1u);
}

// Quitting in the middle of an update leaves the instrument in its update mode: here it stopped
// answering there. Started again, the program finds it in update mode and updates it without
// rebooting it into update mode first.
TEST_F(UpdaterTest, UpdatesALumaroThatIsAlreadyInUpdateMode)
{
    Start("no-reply-protocol");
    CModalAnswers user({wxID_YES});
    PressUpdate();
    ASSERT_TRUE(
        PumpUntil([&] { return window->GetEngine()->GetState() == CUpdateEngine::kQueryProtocols; },
                  kUpdateLimit));
    EXPECT_TRUE(CloseWithin(2s));
    ASSERT_EQ(user.Questions().size(), 1u);
    EXPECT_EQ(RunMode(), Kesta::Protocol::Ctrl::kFirmwareUpdate);
    EXPECT_EQ(Reboots(), 1u);

    StartAgain();
    ASSERT_TRUE(WaitUntilUpdateEnabled());
    EXPECT_EQ(log.statuses.back(), "Your current OS is v1.60.");
    const size_t pressed = log.statuses.size();
    ASSERT_TRUE(Update());
    EXPECT_EQ(log.StatusesSince(pressed), kRoadInUpdateMode);
    EXPECT_EQ(Reboots(), 2u);
    EXPECT_EQ(InstalledOs(), kCarriedOs);
}

// Quitting while the Lumaro erases: it finishes the sector it is on and answers the query with
// which the closing program ended its pending read. Started again, the program must not take that
// late answer for one to its own questions.
TEST_F(UpdaterTest, StartedAgainAfterQuittingInTheEraseUpdatesTheLumaro)
{
    timing = DemoTiming::Realistic;
    Start();
    CModalAnswers user({wxID_YES});
    log.onStatus = [this](const std::string& text) {
        if (text == "Freeing space for update...")
            wxTheApp->CallAfter([this] { window->Close(); });
    };
    PressUpdate();
    ASSERT_TRUE(PumpUntil([&] { return !window; }, kUpdateLimit));
    log.onStatus = nullptr;
    EXPECT_EQ(RunMode(), Kesta::Protocol::Ctrl::kFirmwareUpdate);

    StartAgain();
    ASSERT_TRUE(WaitUntilUpdateEnabled()) << testing::PrintToString(log.statuses);
    EXPECT_EQ(log.statuses.back(), "Your current OS is v1.60.");
    const size_t pressed = log.statuses.size();
    ASSERT_TRUE(Update());
    EXPECT_EQ(log.StatusesSince(pressed), kRoadInUpdateMode);
    EXPECT_EQ(InstalledOs(), kCarriedOs);
}
