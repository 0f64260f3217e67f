#include "tests/app/LanguageInUse.h"
#include "tests/e2e/UpdaterOnBench.h"
#include "tests/support/UtcStamp.h"

#include <wx/xrc/xmlres.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

// The session log that a run of the updater leaves on the simulated computer, read as support
// would read it.

namespace {

// The lines of the newest run's log in the folder, each without the time that it must begin with.
Strings NewestSessionLog(const std::filesystem::path& folder)
{
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        files.push_back(entry.path());
    if (files.empty())
        return {};
    std::ifstream file(*std::ranges::max_element(files));
    Strings lines;
    for (std::string line; std::getline(file, line);)
        lines.push_back(Mirlo::Test::StartsWithUtcStamp(line)
                            ? line.substr(Mirlo::Test::kUtcStampLength + 1)
                            : "(no time) " + line);
    return lines;
}

bool HasOutcome(const Strings& lines)
{
    return !lines.empty() && lines.back().starts_with("outcome: ");
}

// The statuses of the log, without their "status: ".
Strings Statuses(const Strings& lines)
{
    Strings statuses;
    for (const std::string& line : lines) {
        if (line.starts_with("status: "))
            statuses.push_back(line.substr(8));
    }
    return statuses;
}

}  // namespace

// The newest run's log on the simulated computer.
Strings UpdaterTest::SessionLog() const
{
    return NewestSessionLog(drivers->GetSessionLogFolder());
}

// A verified update: who ran, the OS carried, the instrument as first read, every text of the
// status line in the order shown, the instrument leaving and coming back through its reboots, and
// the outcome last.
TEST_F(UpdaterTest, LogsAnUpdateWithTheVersionsEveryStatusAndTheOutcome)
{
    CModalAnswers noQuestions;
    Start();
    ASSERT_TRUE(Update());
    ASSERT_TRUE(PumpUntil([&] { return HasOutcome(SessionLog()); }));
    const Strings lines = SessionLog();

    ASSERT_GT(lines.size(), 4u);
    EXPECT_TRUE(lines[4].starts_with("instrument: Lumaro OS (HW ")) << lines[4];
    EXPECT_NE(lines[4].find(" OS v1.60 b2900, "), std::string::npos) << lines[4];
    EXPECT_EQ(
        lines,
        (Strings{"Lumaro OS Update, release 111, build 245", "carried OS: v1.66",
                 "status: Please connect your Lumaro to the USB port.", "usb connected: Lumaro",
                 lines[4], "status: Your current OS is v1.60.", "update started",
                 "status: Rebooting to update mode...", "usb disconnected", "usb connected: Lumaro",
                 "status: Freeing space for update...", "status: Sending update...",
                 "status: Restarting...", "status: Waiting for reboot to complete...",
                 "usb disconnected", "status: Update completed successfully.",
                 "usb connected: Lumaro", "outcome: update completed successfully"}));
    EXPECT_EQ(Statuses(lines), log.statuses);
}

// In another language the window shows its texts translated, and the log keeps them in English
// for the maker's support and names the language that the owner read.
TEST_F(UpdaterTest, LogsInEnglishWhateverTheWindowSpeaks)
{
    CModalAnswers noQuestions;
    const CLanguageInUse inUse("de");
    app.language = inUse.Language();
    Start();
    EXPECT_EQ(window->FindWindow(XRCID("ID_STATIC_TEXT"))->GetLabel(),
              wxString::FromUTF8("Bitte schließen Sie Ihr Lumaro an den USB-Anschluss an."));
    ASSERT_TRUE(Update());
    ASSERT_TRUE(PumpUntil([&] { return HasOutcome(SessionLog()); }));
    EXPECT_EQ(window->FindWindow(XRCID("ID_STATIC_TEXT"))->GetLabel(),
              "Update erfolgreich abgeschlossen.");
    const Strings lines = SessionLog();

    ASSERT_GT(lines.size(), 2u);
    EXPECT_EQ(lines[1], "window language: de");
    EXPECT_EQ(lines.back(), "outcome: update completed successfully");
    EXPECT_EQ(Statuses(lines), log.statuses);
    EXPECT_EQ(log.statuses.back(), "Update completed successfully.");
}

// A failed update ends its log with the text that said why, the error's code with it where it has
// one, after the news from USB that came with it; a request that the instrument refused is noted
// with the instrument's result code, which the window does not show. The transfer client's own
// failure reaches the engine only after its text.
TEST_F(UpdaterTest, LogsTheErrorThatEndedAFailedUpdate)
{
    struct Case {
        const char* scenario;
        std::string error;
        const char* usbNews;
        const char* refusal;
    } cases[] = {
        {"erase-fails", "Erase sector 3 failed", nullptr,
         "instrument refused: CAckErase result 7 for sector 3"},
        {"xfr-data-refused", "ERROR: Data transfer failed.", nullptr,
         "instrument refused: CAckXfrData result 9 for data block 10"},
        {"bad-crc", "CtrlProtocol::OnError 2 (Message CRC error)", "usb error: Message CRC error",
         nullptr},
        {"unplug-in-transfer", "ERROR: Lost contact with instrument", "usb disconnected", nullptr},
    };
    CModalAnswers noQuestions;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scenario);
        const size_t firstStatus = log.statuses.size();
        Start(c.scenario);
        ASSERT_TRUE(Update());
        ASSERT_TRUE(PumpUntil([&] { return HasOutcome(SessionLog()); }));
        const Strings lines = SessionLog();

        Strings end;
        if (c.refusal != nullptr)
            end.push_back(c.refusal);
        end.push_back("status: " + c.error);
        if (c.usbNews != nullptr)
            end.push_back(c.usbNews);
        end.push_back("outcome: update failed: " + c.error);
        ASSERT_GE(lines.size(), end.size());
        EXPECT_EQ(Strings(lines.end() - static_cast<std::ptrdiff_t>(end.size()), lines.end()), end);
        EXPECT_EQ(Statuses(lines), log.StatusesSince(firstStatus));
    }
}
