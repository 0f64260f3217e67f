#include "sim/lumaro/Config.h"
#include "tests/update/UpdateFixture.h"
#include "update/ITProtocol.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// Whole updates against the simulated Lumaro over the test port: what the user sees, what goes
// over the wire and what ends up in the instrument's flash.

namespace {

using namespace Mirlo::Test;

using Strings = std::vector<std::string>;

const Strings kRoadMessages = {"Rebooting to update mode...",
                               "Freeing space for update...",
                               "Sending update...",
                               "Restarting...",
                               "Waiting for reboot to complete...",
                               "Update completed successfully."};

Sim::Config WithScenario(const char* name)
{
    const std::optional<Sim::Config> config = Sim::ConfigForScenario(name);
    EXPECT_TRUE(config) << name;
    return config.value_or(Sim::Config{});
}

class UpdateRoadTest : public UpdateTest {};

TEST_F(UpdateRoadTest, UpdatesTheInstrumentFromConnectionToVerifiedReboot)
{
    Connect();
    EXPECT_EQ(progress.osText, "v1.66");
    EXPECT_EQ(progress.status, "Your current OS is v1.60.");
    EXPECT_EQ(progress.updateEnabled, true);
    EXPECT_EQ(progress.instrumentInfo,
              "Lumaro OS (HW 3):  Boot v1.01 b12,  Update v0.52 b108,  OS v1.60 b2900,  "
              "TP v1.20 b45");
    EXPECT_FALSE(engine->IsBusy());

    progress.messages.clear();
    Update();

    EXPECT_EQ(progress.messages, kRoadMessages);
    EXPECT_EQ(engine->GetState(), CUpdateEngine::kIdle);
    EXPECT_FALSE(engine->IsBusy());
    EXPECT_FALSE(engine->IsRunning());
    EXPECT_EQ(app.UpdatesDone(), 1);

    EXPECT_EQ(RebootsAsked(), (std::vector<uint8_t>{4, 0}));
    EXPECT_EQ(Instrument().GetInstalledOs(), (Sim::FirmwareVersion{166, 2934}));
    EXPECT_EQ(Instrument().GetRunMode(), 0);
    EXPECT_EQ(FlashHead(), *package);

    // Erasing 0 to 30 (62 sectors), 50, then the data from 30 to 100.
    ASSERT_FALSE(progress.progress.empty());
    EXPECT_EQ(progress.progress.front(), 0);
    const auto allErased = std::find(progress.progress.begin(), progress.progress.end(), 50);
    ASSERT_NE(allErased, progress.progress.end());
    EXPECT_EQ(allErased - progress.progress.begin(), 62);
    EXPECT_TRUE(std::is_sorted(progress.progress.begin(), allErased));
    EXPECT_TRUE(std::is_sorted(allErased + 1, progress.progress.end()));
    EXPECT_EQ(*(allErased + 1), 30);
    EXPECT_EQ(progress.progress.back(), 100);
    EXPECT_EQ(Instrument().GetDisplay().lastText, "Receiving...");
    EXPECT_TRUE(Instrument().GetDisplay().ended);
}

// The worked case: a 100,000-byte package, 16 sectors of 64 KiB and the instrument's 49,152-byte
// frames; with a display that shows text, one that does not, and none.
TEST_F(UpdateRoadTest, ReportsTheProgressOfEachStepOnTheWindowAndTheDisplay)
{
    const Strings progressShown = {"progress:0",  "progress:15", "progress:30",
                                   "progress:64", "progress:98", "progress:100"};
    struct Display {
        Sim::DisplayKind kind;
        Strings shown;
    };
    Strings withText = progressShown;
    withText.insert(withText.begin(), "text:Erasing...");
    withText.insert(withText.begin() + 3, "text:Receiving...");
    const Bytes small = PackageOfSize(100000);

    for (const Display& display : {Display{Sim::DisplayKind::WithText, withText},
                                   Display{Sim::DisplayKind::WithoutText, progressShown},
                                   Display{Sim::DisplayKind::Absent, {}}}) {
        SCOPED_TRACE(static_cast<int>(display.kind));
        Sim::Config config;
        config.flash.sectorCount = 16;
        config.scenario.display = display.kind;
        progress = {};
        Connect(config, small);
        Update();

        EXPECT_EQ(progress.progress, (std::vector<int>{0, 15, 50, 30, 64, 98, 100}));
        EXPECT_EQ(BlocksReceived(), (std::vector<uint32_t>{49130, 49130, 1740}));
        EXPECT_EQ(DisplayReceived(), display.shown);
        EXPECT_EQ(progress.messages, kRoadMessages);
        EXPECT_EQ(FlashHead(), small);
        Disconnect();
    }
    EXPECT_EQ(app.UpdatesDone(), 3);
}

// An instrument that says it takes frames of up to 65,535 bytes gets frames that the port's
// transport can write, and is updated.
TEST_F(UpdateRoadTest, SendsFramesThatThePortCanWriteWhateverTheInstrumentTakes)
{
    port.SetLargestFrame(49152);
    Connect(WithScenario("message-size-65535"));
    ASSERT_EQ(port.GetMaxMessageSize(), 65535u);
    Update();

    EXPECT_EQ(progress.status, "Update completed successfully.");
    EXPECT_EQ(app.UpdatesDone(), 1);
    const std::vector<uint32_t> blocks = BlocksReceived();
    ASSERT_FALSE(blocks.empty());
    EXPECT_EQ(*std::max_element(blocks.begin(), blocks.end()), 49130u);
    EXPECT_EQ(FlashHead(), *package);
}

// A display of 10 elements says so in its info reply, which carries the first 8 of them: the
// update shows its texts and progress on it.
TEST_F(UpdateRoadTest, UpdatesWithADisplayOfTenElements)
{
    Connect(WithScenario("display-ten-elements"));
    progress.messages.clear();
    Update();

    EXPECT_EQ(progress.messages, kRoadMessages);
    EXPECT_EQ(app.UpdatesDone(), 1);
    const std::vector<std::string> shown = DisplayReceived();
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.front(), "text:Erasing...");
    EXPECT_EQ(shown.back(), "progress:100");
    EXPECT_TRUE(Instrument().GetDisplay().ended);
    EXPECT_EQ(FlashHead(), *package);
}

// The display is optional: one that leaves its info query, its begin or its end unanswered holds
// the update up for the reply time-out only, after which it goes on without the display. The
// test fires the time-out rather than wait a minute for it.
TEST_F(UpdateRoadTest, UpdatesWithoutADisplayThatLeavesARequestUnanswered)
{
    for (const char* scenario :
         {"display-silent", "no-reply-display-begin", "no-reply-display-end"}) {
        SCOPED_TRACE(scenario);
        progress = {};
        Connect(WithScenario(scenario));
        Update();
        CITProtocol* client = engine->GetTransferClient();
        ASSERT_NE(client, nullptr);
        ASSERT_TRUE(client->IsRunning());
        EXPECT_TRUE(engine->IsBusy());

        EXPECT_TRUE(FireTimer(*client));
        Run();
        EXPECT_EQ(progress.messages, kRoadMessages);
        EXPECT_EQ(engine->GetState(), CUpdateEngine::kIdle);
        EXPECT_EQ(Instrument().GetInstalledOs(), (Sim::FirmwareVersion{166, 2934}));
        EXPECT_EQ(FlashHead(), *package);
        Disconnect();
    }
    EXPECT_EQ(app.UpdatesDone(), 3);
}

// Every way an update can end early against the instrument: the text the user is left with,
// the engine failed and no longer busy, nothing left waiting, and one unplug enough to return
// to idle without a word.
struct FailureRow {
    const char* name;
    std::function<Sim::Config()> config;
    enum Waiter {
        kNobody,
        kEngine,
        kClient
    } timesOut;
    std::string text;
    bool atConnect = false;

    friend void PrintTo(const FailureRow& row, std::ostream* out) { *out << row.name; }
};

class UpdateFailureTest : public UpdateTest, public ::testing::WithParamInterface<FailureRow> {};

TEST_P(UpdateFailureTest, EndsWithItsTextInTheFailedState)
{
    const FailureRow& row = GetParam();
    Connect(row.config());
    if (!row.atConnect)
        Update();

    CITProtocol* client = engine->GetTransferClient();
    EXPECT_EQ(engine->IsRunning(), row.timesOut == FailureRow::kEngine);
    EXPECT_EQ(client != nullptr && client->IsRunning(), row.timesOut == FailureRow::kClient);
    if (row.timesOut == FailureRow::kEngine) {
        EXPECT_TRUE(FireTimer(*engine));
    } else if (row.timesOut == FailureRow::kClient) {
        EXPECT_TRUE(FireTimer(*client));
    }
    Run();

    EXPECT_EQ(progress.status, row.text);
    EXPECT_EQ(engine->GetState(), CUpdateEngine::kFailed);
    EXPECT_FALSE(engine->IsBusy());
    EXPECT_FALSE(engine->IsRunning());
    if (client != nullptr) {  // it is done, well or not, and waits for nothing
        EXPECT_TRUE(client->GetState() == CITProtocol::kFailed ||
                    client->GetState() == CITProtocol::kSucceeded);
        EXPECT_FALSE(client->IsRunning());
    }
    EXPECT_EQ(app.UpdatesDone(), 0);

    if (Instrument().IsOnBus()) {
        const size_t shown = progress.messages.size();
        Instrument().Unplug();
        Run();
        EXPECT_EQ(engine->GetState(), CUpdateEngine::kIdle);
        EXPECT_EQ(progress.messages.size(), shown);
    }
}

const char* const kTimeout = "ERROR: Timeout: No reply from synth";

Sim::Config TooSmallFlash()
{
    Sim::Config config;
    config.flash.sectorCount = 16;
    return config;
}

std::function<Sim::Config()> Named(const char* name)
{
    return [name] { return WithScenario(name); };
}

INSTANTIATE_TEST_SUITE_P(
    Causes, UpdateFailureTest,
    ::testing::Values(
        FailureRow{"no_reply_version_spec", Named("no-reply-version-spec"), FailureRow::kEngine,
                   kTimeout, true},
        FailureRow{"no_reply_version", Named("no-reply-version"), FailureRow::kEngine, kTimeout},
        FailureRow{"no_reply_protocol", Named("no-reply-protocol"), FailureRow::kEngine, kTimeout},
        FailureRow{"no_reply_info", Named("no-reply-info"), FailureRow::kClient, kTimeout},
        FailureRow{"no_reply_erase", Named("no-reply-erase"), FailureRow::kClient, kTimeout},
        FailureRow{"no_reply_xfr_begin", Named("no-reply-xfr-begin"), FailureRow::kClient,
                   kTimeout},
        FailureRow{"no_reply_xfr_data", Named("no-reply-xfr-data"), FailureRow::kClient, kTimeout},
        FailureRow{"no_reply_xfr_end", Named("no-reply-xfr-end"), FailureRow::kClient, kTimeout},
        FailureRow{"stays_in_os", Named("stays-in-os"), FailureRow::kNobody,
                   "ERROR: Synth is still not in update mode after reboot."},
        FailureRow{"no_it", Named("no-it"), FailureRow::kNobody,
                   "ERROR: Instrument does not support IT-protocol."},
        FailureRow{"wrong_build", Named("wrong-build"), FailureRow::kNobody,
                   "ERROR: Update seems to have failed. Lumaro has version 166, build 2935"},
        FailureRow{"too_big", TooSmallFlash, FailureRow::kNobody,
                   "Error: File is too big! Memory is only 1024 KB."},
        FailureRow{"erase_fails", Named("erase-fails"), FailureRow::kNobody,
                   "Erase sector 3 failed"},
        FailureRow{"xfr_begin_refused", Named("xfr-begin-refused"), FailureRow::kNobody,
                   "ERROR: Unable to initiate data transfer."},
        FailureRow{"xfr_data_refused", Named("xfr-data-refused"), FailureRow::kNobody,
                   "ERROR: Data transfer failed."},
        FailureRow{"xfr_end_refused", Named("xfr-end-refused"), FailureRow::kNobody,
                   "ERROR: Unable to complete data transfer."},
        FailureRow{"checksum_mismatch", Named("checksum-mismatch"), FailureRow::kNobody,
                   "ERROR: Unable to complete data transfer."},
        FailureRow{"unplug_in_erase", Named("unplug-in-erase"), FailureRow::kNobody,
                   "ERROR: Lost contact with instrument"},
        FailureRow{"unplug_in_transfer", Named("unplug-in-transfer"), FailureRow::kNobody,
                   "ERROR: Lost contact with instrument"},
        FailureRow{"bad_crc", Named("bad-crc"), FailureRow::kNobody,
                   "CtrlProtocol::OnError 2 (Message CRC error)"},
        FailureRow{"bad_length", Named("bad-length"), FailureRow::kNobody,
                   "CtrlProtocol::OnError 3 (Buffer size error)"}),
    [](const auto& row) { return std::string(row.param.name); });

// Still in its OS after the reboot into update mode: exactly one reboot is asked per update.
TEST_F(UpdateRoadTest, AsksForOneRebootPerUpdate)
{
    Connect(WithScenario("stays-in-os"));
    Update();
    EXPECT_EQ(RebootsAsked(), std::vector<uint8_t>{4});
    EXPECT_EQ(progress.status, "ERROR: Synth is still not in update mode after reboot.");
}

// After a failed transfer the instrument still runs its update firmware: unplugged, plugged in
// again and updated again, it is not rebooted into update mode a second time.
TEST_F(UpdateRoadTest, RecoversAfterAFailureWithoutASecondRebootIntoUpdateMode)
{
    Connect(WithScenario("no-reply-xfr-data"));
    Update();
    ASSERT_TRUE(FireTimer(*engine->GetTransferClient()));
    ASSERT_EQ(engine->GetState(), CUpdateEngine::kFailed);

    Instrument().Unplug();
    Run();
    EXPECT_EQ(progress.status, "ERROR: Timeout: No reply from synth");
    Instrument().PlugIn();
    Run();
    EXPECT_EQ(progress.updateEnabled, true);
    EXPECT_EQ(Instrument().GetRunMode(), 4);

    progress.messages.clear();
    Update();
    EXPECT_EQ(progress.messages, Strings(kRoadMessages.begin() + 1, kRoadMessages.end()));
    EXPECT_EQ(RebootsAsked(), (std::vector<uint8_t>{4, 0}));
    EXPECT_EQ(app.UpdatesDone(), 1);
    EXPECT_EQ(FlashHead(), *package);
}

// Pulled out during the transfer, the instrument is lost; the failure came from its leaving, so
// plugging it in again reads its versions again and the update can be run to its end.
TEST_F(UpdateRoadTest, UpdatesAfterTheInstrumentWasLostAndPluggedInAgain)
{
    Connect(WithScenario("unplug-in-transfer"));
    Update();
    ASSERT_EQ(progress.status, "ERROR: Lost contact with instrument");
    ASSERT_EQ(engine->GetState(), CUpdateEngine::kFailed);

    progress.updateEnabled = false;
    Instrument().PlugIn();
    Run();
    EXPECT_EQ(progress.updateEnabled, true);

    progress.messages.clear();
    Update();
    EXPECT_EQ(progress.messages, Strings(kRoadMessages.begin() + 1, kRoadMessages.end()));
    EXPECT_EQ(app.UpdatesDone(), 1);
    EXPECT_EQ(FlashHead(), *package);
}

// Error 19 is what a bulk read reports when the instrument drops off the bus: expected while it
// reboots, a failure during the transfer - after which the port's closing returns the engine to
// idle without a word, and the next connection can update.
TEST_F(UpdateRoadTest, BulkReadErrorsAreIgnoredOnlyWhileTheInstrumentReboots)
{
    Sim::Config config = WithScenario("no-reply-xfr-data");  // the transfer stalls at its start
    config.timing.leaveBusMs = 5;
    Connect(config);
    ASSERT_TRUE(engine->StartUpdate(package->data(), static_cast<int>(package->size())));
    ASSERT_TRUE(ReachState(CUpdateEngine::kRebootToUpdate));
    port.DeliverError({19, 0});
    ASSERT_TRUE(ReachState(CUpdateEngine::kTransfer));
    Run();
    EXPECT_EQ(progress.status, "Sending update...");

    port.DeliverError({19, 0});
    Run();
    EXPECT_EQ(progress.status, "CtrlProtocol::OnError 19 (Test port error 19 (0))");
    EXPECT_NE(std::find(progress.messages.begin(), progress.messages.end(),
                        "CITProtocol::OnError 19 (Test port error 19 (0))"),
              progress.messages.end());
    EXPECT_EQ(engine->GetState(), CUpdateEngine::kFailed);
    EXPECT_FALSE(engine->GetTransferClient()->IsRunning());

    const size_t shown = progress.messages.size();
    Instrument().Unplug();
    Run();
    EXPECT_EQ(engine->GetState(), CUpdateEngine::kIdle);
    EXPECT_EQ(progress.messages.size(), shown);

    Instrument().PlugIn();
    Run();
    ASSERT_TRUE(engine->StartUpdate(package->data(), static_cast<int>(package->size())));
    EXPECT_TRUE(PumpEventsUntil([&] { return !engine->IsBusy(); }));
    EXPECT_EQ(progress.status, "Update completed successfully.");
    EXPECT_EQ(app.UpdatesDone(), 1);
}

// A reply that comes after its time-out finds the engine failed.
TEST_F(UpdateRoadTest, AReplyAfterTheTimeoutIsUnexpected)
{
    Sim::Config config;
    config.timing.replyMs = 5;
    Connect(config);
    ASSERT_TRUE(PumpEventsUntil([&] { return progress.updateEnabled == true; }));
    ASSERT_TRUE(engine->StartUpdate(package->data(), static_cast<int>(package->size())));
    ASSERT_TRUE(FireTimer(*engine));
    EXPECT_EQ(progress.status, "ERROR: Timeout: No reply from synth");

    ASSERT_TRUE(PumpEventsUntil([&] { return progress.status.starts_with("Unexpected"); }));
    EXPECT_EQ(progress.status, "Unexpected CRpyVersion message. State seems broken (1).");
    EXPECT_EQ(engine->GetState(), CUpdateEngine::kFailed);
    EXPECT_TRUE(RebootsAsked().empty());
}

}  // namespace
