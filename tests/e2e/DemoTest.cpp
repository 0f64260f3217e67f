#include "usb/USBResult.h"
#include "usb/platform/TimedOutError.h"

#ifdef __linux__
#include "../app/linux/ScopedVariable.h"

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#endif

#include <gtest/gtest.h>
#include <wx/colour.h>
#include <wx/image.h>
#include <wx/utils.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// The demo executable as the README's run command starts it: unattended, it presses Update
// itself, prints the status line's texts, saves a screenshot and tells the outcome by its exit
// code.

namespace {

struct DemoRun {
    int exitCode = -1;
    // Standard output: the status line's texts, and apart from them the driver check's diagnostics.
    std::vector<std::string> lines;
    std::vector<std::string> driverCheck;
    // Standard error: what the demo tells besides the window's texts.
    std::vector<std::string> narration;
    // What the run left in the temporary folder: its simulated computer goes with it, however it
    // ends.
    std::vector<std::string> leftBehind;
};

// The temporary folder of one run, emptied for it: the test's own, as tests run side by side.
std::filesystem::path DemoTemporaryFolder()
{
    const std::filesystem::path temporary =
        std::filesystem::path(LUMARO_TEST_ARTIFACTS) / "demo-tmp" /
        testing::UnitTest::GetInstance()->current_test_info()->name();
    std::filesystem::remove_all(temporary);
    std::filesystem::create_directories(temporary);
    return temporary;
}

std::vector<std::string> LeftBehindIn(const std::filesystem::path& temporary)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(temporary))
        names.push_back(entry.path().filename().string());
    std::filesystem::remove_all(temporary);
    return names;
}

DemoRun RunDemo(const std::string& arguments)
{
    DemoRun run;
    // The demo's simulated computer lives in the temporary folder: each run gets one of its own.
    const std::filesystem::path temporary = DemoTemporaryFolder();
    wxExecuteEnv environment;
    wxGetEnvMap(&environment.env);
    for (const char* variable : {"TMPDIR", "TMP", "TEMP"})
        environment.env[variable] = temporary.string();
    wxArrayString output, errors;
    run.exitCode = static_cast<int>(wxExecute(wxString(LUMARO_DEMO) + " " + arguments, output,
                                              errors, wxEXEC_SYNC | wxEXEC_NOEVENTS, &environment));
    for (const wxString& text : output) {
        const std::string line = text.utf8_string();
        (line.starts_with("Installed version of ") ? run.driverCheck : run.lines).push_back(line);
    }
    for (const wxString& text : errors)
        run.narration.push_back(text.utf8_string());
    run.leftBehind = LeftBehindIn(temporary);
    return run;
}

std::filesystem::path Artifact(const char* name)
{
    std::filesystem::create_directories(LUMARO_TEST_ARTIFACTS);
    const std::filesystem::path path = std::filesystem::path(LUMARO_TEST_ARTIFACTS) / name;
    std::filesystem::remove(path);
    return path;
}

}  // namespace

TEST(Demo, UnattendedUpdatesTheSimulatedLumaroAndSavesTheWindow)
{
    const std::filesystem::path shot = Artifact("demo-done.png");
    const std::filesystem::path transferShot = Artifact("demo-transfer.png");
    const DemoRun run = RunDemo("--unattended --timing instant --screenshot " + shot.string() +
                                " --transfer-screenshot " + transferShot.string());

    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.lines,
              (std::vector<std::string>{"Please connect your Lumaro to the USB port.",
                                        "Your current OS is v1.60.", "Rebooting to update mode...",
                                        "Freeing space for update...", "Sending update...",
                                        "Restarting...", "Waiting for reboot to complete...",
                                        "Update completed successfully."}));
    // How long the update took and whose time that was: at this timing the Lumaro spends 600 ms
    // off the bus in each of its two reboots, and the road waits 2 x 250 ms for device scans and
    // 50 ms after erasing.
    const auto timing = std::ranges::find_if(run.narration, [](const std::string& line) {
        return line.starts_with("demo: the update took ");
    });
    ASSERT_NE(timing, run.narration.end());
    double total = 0, instrument = 0, fixedWaits = 0, host = 0;
    ASSERT_EQ(std::sscanf(timing->c_str(),
                          "demo: the update took %lf s: the simulated Lumaro was busy for %lf s "
                          "(answers, erases, writes, reboots), the update's fixed waits took %lf "
                          "s (a device scan after each return of the Lumaro, the settling after "
                          "erasing), the computer's own share was %lf s",
                          &total, &instrument, &fixedWaits, &host),
              4)
        << *timing;
    EXPECT_GE(instrument, 1.2);
    EXPECT_DOUBLE_EQ(fixedWaits, 0.55);
    EXPECT_NEAR(total, instrument + fixedWaits + host, 0.011);
    EXPECT_GE(host, 0.0);

    // The simulated computer has the carried driver: checked once, nothing offered.
    EXPECT_EQ(
        run.driverCheck,
        std::vector<std::string>{
            "Installed version of tevorawinusb.inf: 03-09-2024, Packaged version: 03-09-2024"});
    wxImage image;
    ASSERT_TRUE(image.LoadFile(shot.string(), wxBITMAP_TYPE_PNG));
    EXPECT_GT(image.GetWidth(), 400);
    EXPECT_GT(image.GetHeight(), 200);
    // The panel's red, not an empty screen.
    EXPECT_EQ(wxColour(image.GetRed(2, 2), image.GetGreen(2, 2), image.GetBlue(2, 2)),
              wxColour("#b31515"));

    // Each screenshot shows the window as it was then, not an earlier picture of it.
    wxImage transfer;
    ASSERT_TRUE(transfer.LoadFile(transferShot.string(), wxBITMAP_TYPE_PNG));
    ASSERT_EQ(transfer.GetSize(), image.GetSize());
    const size_t bytes =
        static_cast<size_t>(image.GetWidth()) * static_cast<size_t>(image.GetHeight()) * 3;
    EXPECT_FALSE(std::equal(image.GetData(), image.GetData() + bytes, transfer.GetData()));
}

// The whole update in the owner's language: it succeeds as in English, prints the English texts
// that the session log keeps, and shows the window in the same size, with other texts.
TEST(Demo, UpdatesInGermanAndInJapanese)
{
    const std::string unattended = "--unattended --timing instant --screenshot ";
    const std::filesystem::path englishShot = Artifact("demo-en.png");
    const DemoRun english = RunDemo(unattended + englishShot.string());
    ASSERT_EQ(english.exitCode, 0);
    wxImage englishImage;
    ASSERT_TRUE(englishImage.LoadFile(englishShot.string(), wxBITMAP_TYPE_PNG));
    const size_t bytes = static_cast<size_t>(englishImage.GetWidth()) *
                         static_cast<size_t>(englishImage.GetHeight()) * 3;

    for (const std::string language : {"de", "ja"}) {
        SCOPED_TRACE(language);
        const std::filesystem::path shot = Artifact(("demo-" + language + ".png").c_str());
        const DemoRun run = RunDemo("--lang " + language + " " + unattended + shot.string());
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_EQ(run.lines, english.lines);
        wxImage image;
        ASSERT_TRUE(image.LoadFile(shot.string(), wxBITMAP_TYPE_PNG));
        ASSERT_EQ(image.GetSize(), englishImage.GetSize());
        EXPECT_FALSE(std::equal(image.GetData(), image.GetData() + bytes, englishImage.GetData()));
    }
}

// --help lists the scenarios that --scenario takes, each with what it does.
TEST(Demo, HelpListsTheScenarios)
{
    const DemoRun run = RunDemo("--help");
    EXPECT_EQ(run.exitCode, 0);
    for (const char* scenario :
         {"normal", "display-silent", "display-ten-elements", "no-reply-display-begin",
          "no-reply-display-end", "message-size-65535"}) {
        EXPECT_TRUE(std::ranges::any_of(run.lines, [&](const std::string& line) {
            return line.starts_with("  " + std::string(scenario) + " ");
        })) << scenario;
    }
}

// Lumaros that stretch the messages are updated: one that says it takes messages of up to 65,535
// bytes, and one whose display has 10 elements. The time limit lies well below the reply
// time-out, so that no wait for a reply can hide in the run.
TEST(Demo, UpdatesLumarosThatStretchTheMessages)
{
    const std::filesystem::path shot = Artifact("demo-stretched.png");
    for (const char* scenario : {"message-size-65535", "display-ten-elements"}) {
        SCOPED_TRACE(scenario);
        const DemoRun run = RunDemo("--unattended --timing instant --time-limit 40 --screenshot " +
                                    shot.string() + " --scenario " + scenario);
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_EQ(run.lines.empty() ? "" : run.lines.back(), "Update completed successfully.");
    }
}

TEST(Demo, ExitsWithTheOutcome)
{
    struct Case {
        std::string arguments;
        int exitCode;
        std::string lastLine;
    } cases[] = {
        {"--scenario erase-fails", 1, "Erase sector 3 failed"},
        // The write limit, not the reply time-out, ends the update.
        {"--scenario stops-taking-data --time-limit 30", 1,
         "CtrlProtocol::OnError 20 (" +
             Mirlo::USB::GetResultText({Mirlo::USB::USBResultCode::BulkWriteFailed,
                                        Mirlo::USB::Platform::TimedOutError()}) +
             ")"},
        {"--scenario busy", 1, "Please connect your Lumaro to the USB port."},
        {"--scenario no-reply-version-spec --time-limit 2", 3,
         "Please connect your Lumaro to the USB port."},
        {"--scenario no-such-scenario", 2, ""},
    };
    const std::filesystem::path shot = Artifact("demo-outcome.png");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        const DemoRun run = RunDemo("--unattended --timing instant --screenshot " + shot.string() +
                                    " " + c.arguments);
        EXPECT_EQ(run.exitCode, c.exitCode);
        EXPECT_EQ(run.lines.empty() ? "" : run.lines.back(), c.lastLine);
        EXPECT_EQ(run.leftBehind, std::vector<std::string>{});
    }
}

// Any byte of the package changed, wherever it is, and the demo refuses to update with it: the
// window says so and never sends the update. An exact copy updates as the carried package does.
TEST(Demo, UpdatesWithNoPackageButTheSealedOne)
{
    std::ifstream carried(LUMARO_OS_PACKAGE, std::ios::binary);
    const std::vector<char> package(std::istreambuf_iterator<char>(carried), {});
    ASSERT_FALSE(package.empty());
    const std::filesystem::path file = Artifact("package-under-test.bin");
    const std::filesystem::path shot = Artifact("demo-package.png");
    const auto runWith = [&](const std::vector<char>& bytes) {
        std::ofstream(file, std::ios::binary).write(bytes.data(), std::ssize(bytes));
        return RunDemo("--unattended --timing instant --screenshot " + shot.string() +
                       " --package " + file.string());
    };

    for (const size_t at : {size_t{0}, package.size() / 2, package.size() - 1}) {
        SCOPED_TRACE(at);
        std::vector<char> damaged = package;
        damaged[at] = static_cast<char>(damaged[at] ^ 0x01);
        const DemoRun run = runWith(damaged);
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.lines, std::vector<std::string>{
                                 "ERROR: The OS resource is damaged! Please contact Kelvra "
                                 "Keyboards."});
    }
    const DemoRun intact = runWith(package);
    EXPECT_EQ(intact.exitCode, 0);
    EXPECT_EQ(intact.lines.empty() ? "" : intact.lines.back(), "Update completed successfully.");

    // A package that cannot be read ends the demo with 1 and says why, before any window.
    const struct {
        std::filesystem::path path;
        const char* why;
    } unreadable[] = {{file.string() + ".missing", "there is no such file"},
                      {file.parent_path(), "it is a folder"}};
    for (const auto& c : unreadable) {
        SCOPED_TRACE(c.path.string());
        const DemoRun run = RunDemo("--unattended --package " + c.path.string());
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.lines, std::vector<std::string>{});
        EXPECT_EQ(run.narration, std::vector<std::string>{"demo: cannot use the package " +
                                                          c.path.string() + ": " + c.why});
    }
}

#ifdef __linux__
// SIGTERM and SIGINT end a run as they would end any program, and its simulated computer goes
// with it.
TEST(Demo, ASignalEndsTheRunAndRemovesTheSimulatedComputer)
{
    for (const int number : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(strsignal(number));
        const std::filesystem::path temporary = DemoTemporaryFolder();
        int output[2];
        ASSERT_EQ(pipe(output), 0);
        pid_t demo;
        {
            const Mirlo::Test::CScopedVariable tmpdir("TMPDIR", temporary.c_str());
            demo = fork();
            if (demo == 0) {
                dup2(output[1], STDOUT_FILENO);
                close(output[0]);
                close(output[1]);
                execl(LUMARO_DEMO, LUMARO_DEMO, "--unattended", "--timing", "realistic",
                      "--time-limit", "60", nullptr);
                _exit(127);
            }
        }
        ASSERT_NE(demo, -1);
        close(output[1]);
        // The window shows its first text on the simulated computer, which exists by then.
        FILE* lines = fdopen(output[0], "r");
        char line[256] = {};
        EXPECT_NE(std::fgets(line, sizeof line, lines), nullptr);
        EXPECT_STREQ(line, "Please connect your Lumaro to the USB port.\n");
        kill(demo, number);
        int status = 0;
        ASSERT_EQ(waitpid(demo, &status, 0), demo);
        std::fclose(lines);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == number) << status;
        EXPECT_EQ(LeftBehindIn(temporary), std::vector<std::string>{});
    }
}
#endif
