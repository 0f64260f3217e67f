#include "app/demo/UnattendedRun.h"
#include "tests/e2e/UpdaterOnBench.h"
#include "update/UpdateEngine.h"

#include <filesystem>

// The demo's unattended user, on the window of the tests' bench.

// A window that fails before Update was ever enabled stays so until the instrument connects anew,
// which nobody does here: the run ends with the failure, not at its time limit. The test fires the
// running time-out rather than wait a minute for it.
TEST_F(UpdaterTest, AnUnattendedRunEndsWhenTheWindowFailsBeforeUpdateIsEnabled)
{
    Start("no-reply-version-spec");
    const std::filesystem::path artifacts(LUMARO_TEST_ARTIFACTS);
    std::filesystem::create_directories(artifacts);
    DemoOptions options;
    options.unattended = true;
    options.screenshot = (artifacts / "unattended-failed.png").string();
    CUnattendedRun run(*window, options);
    log.onStatus = [&](const std::string& text) { run.OnStatusText(wxString::FromUTF8(text)); };

    CUpdateEngine* engine = window->GetEngine();
    ASSERT_TRUE(engine);
    ASSERT_TRUE(PumpUntil([&] { return engine->IsRunning(); }));
    // While the versions are read, the run waits for Update.
    PumpFor(300ms);
    ASSERT_TRUE(window);

    engine->Stop();
    engine->Notify();

    EXPECT_TRUE(PumpUntil([&] { return !window; }));
    EXPECT_EQ(run.GetExitCode(), 1);
    EXPECT_EQ(log.statuses.back(), "ERROR: Timeout: No reply from synth");
    EXPECT_TRUE(std::filesystem::exists(options.screenshot));
    log.onStatus = nullptr;
}
