#include "tests/e2e/UpdaterOnBench.h"

#include "app/DriverInstaller.h"
#include "drivertools/DriverTools.h"
#include "update/UpdateEngine.h"

#include <wx/button.h>
#include <wx/msgdlg.h>
#include <wx/timer.h>

#include <fstream>
#include <iterator>

// The driver offer half a second after start-up: the window compares the computer's USB driver
// with the carried one and offers the carried installer; on Yes it lets go of the Lumaro while
// the installer runs and then builds its machinery anew.

namespace {

const std::string kOffer =
    "It is recommended that you install the latest version of the Tevora USB Driver.\n\n"
    "Do you want to start the installation now?";

// Runs the installer as the store does, and looks at the program and the window while it runs.
class CWatchingLauncher : public IInstallerLauncher {
public:
    CWatchingLauncher(IInstallerLauncher& store, std::function<void()> whileRunning)
        : m_store(store)
        , m_whileRunning(std::move(whileRunning))
    {
    }

    std::filesystem::path CreatePrivateFolder() override { return m_store.CreatePrivateFolder(); }
    std::string RunElevatedAndWait(const std::filesystem::path& installer,
                                   const std::filesystem::path& folder) override
    {
        installers.push_back(installer);
        m_whileRunning();
        return m_store.RunElevatedAndWait(installer, folder);
    }

    std::vector<std::filesystem::path> installers;

private:
    IInstallerLauncher& m_store;
    std::function<void()> m_whileRunning;
};

class DriverOfferTest : public UpdaterTest {
protected:
    // The program has started with the Lumaro connected and the carried driver installed, and has
    // made its driver check; then the computer turns out to have no driver.
    void StartConnectedThenLoseTheDriver()
    {
        Start();
        ASSERT_TRUE(WaitUntilUpdateEnabled());
        ASSERT_TRUE(WaitForMore(seen.startupChecks, 0));
        app.drivers = &withoutDriver;
        app.launcher = &launcher;
    }

    // The start-up timer fires now.
    void FireStartupTimer()
    {
        wxTimer startupTimer(window, CImageTransferFrame::kStartupTimerId);
        wxTimerEvent event(startupTimer);
        window->ProcessWindowEvent(event);
    }

    // Whether the program holds the Lumaro: then no one else can open it.
    bool LumaroHeld()
    {
        const auto opened =
            bench->GetBus().OpenInterface(bench->GetBus().GetPath(bench->GetPort()));
        return opened.status == Mirlo::USB::Platform::OpenStatus::Busy;
    }

    CDemoDriverStore withoutDriver{false};
    CWatchingLauncher launcher{withoutDriver, [this] { WhileInstalling(); }};
    std::function<void()> whileInstalling = [] {};

private:
    void WhileInstalling() { whileInstalling(); }
};

}  // namespace

TEST_F(DriverOfferTest, AsksHalfASecondAfterStartWhenNoDriverIsInstalled)
{
    drivers.emplace(false);
    CModalAnswers user({wxID_NO});
    std::chrono::steady_clock::time_point asked;
    user.onQuestion = [&](const CModalAnswers::Question&) {
        asked = std::chrono::steady_clock::now();
    };
    // The half second runs from some moment of the start; a loaded machine may take seconds to
    // start the window, which is not the updater's delay.
    const auto starting = std::chrono::steady_clock::now();
    Start();
    const auto started = std::chrono::steady_clock::now();

    ASSERT_TRUE(PumpUntil([&] { return !user.Questions().empty(); }, 5s));
    EXPECT_GE(asked - starting, 500ms);
    EXPECT_LT(asked - started, 2500ms);
    const CModalAnswers::Question& offer = user.Questions()[0];
    EXPECT_EQ(offer.caption, "Lumaro OS Update");
    EXPECT_EQ(offer.message, kOffer);
    EXPECT_EQ(offer.style & (wxOK | wxCANCEL | wxYES_NO | wxICON_MASK),
              wxYES_NO | wxICON_INFORMATION);

    // Asked once per start: the answer No is final.
    PumpFor(1500ms);
    EXPECT_EQ(user.Questions().size(), 1u);
}

TEST_F(DriverOfferTest, AsksNothingWhenTheCarriedDriverIsInstalled)
{
    CModalAnswers noQuestions;
    Start();
    ASSERT_TRUE(WaitForMore(seen.startupChecks, 0));
    EXPECT_TRUE(noQuestions.Questions().empty());
}

TEST_F(DriverOfferTest, NoLeavesTheWindowAndTheConnectionAsTheyWere)
{
    StartConnectedThenLoseTheDriver();
    const CUpdateEngine* engine = window->GetEngine();
    const size_t shown = log.statuses.size();

    CModalAnswers user({wxID_NO});
    FireStartupTimer();
    ASSERT_EQ(user.Questions().size(), 1u);
    PumpFor(300ms);

    EXPECT_TRUE(launcher.installers.empty());
    EXPECT_EQ(window->GetEngine(), engine);
    EXPECT_EQ(log.StatusesSince(shown), Strings{});
    EXPECT_TRUE(Button()->IsEnabled());
    EXPECT_TRUE(LumaroHeld());
}

TEST_F(DriverOfferTest, YesLetsGoOfTheLumaroWhileTheInstallerRunsThenConnectsAgain)
{
    StartConnectedThenLoseTheDriver();
    const size_t shown = log.statuses.size();
    const size_t osTexts = log.osTexts.size();
    bool engineDuringInstall = true, heldDuringInstall = true, buttonDuringInstall = true;
    whileInstalling = [&] {
        engineDuringInstall = window->GetEngine() != nullptr;
        heldDuringInstall = LumaroHeld();
        buttonDuringInstall = Button()->IsEnabled();
    };

    CModalAnswers user({wxID_YES});
    FireStartupTimer();
    ASSERT_EQ(user.Questions().size(), 1u);
    ASSERT_EQ(launcher.installers.size(), 1u);
    EXPECT_EQ(launcher.installers[0].filename(), "Tevora USB Driver v4.08 Setup.exe");
    EXPECT_FALSE(engineDuringInstall);
    EXPECT_FALSE(heldDuringInstall);
    EXPECT_FALSE(buttonDuringInstall);

    // Let go of, then built anew: the connect prompt and the carried OS as at start-up, then the
    // Lumaro again.
    ASSERT_TRUE(WaitUntilUpdateEnabled());
    EXPECT_EQ(log.StatusesSince(shown),
              (Strings{"Lumaro disconnected.", "Please connect your Lumaro to the USB port.",
                       "Your current OS is v1.60."}));
    ASSERT_EQ(log.osTexts.size(), osTexts + 1);
    EXPECT_EQ(log.osTexts.back(), "v1.66");
    EXPECT_TRUE(LumaroHeld());
    // The installer did its work: the next start finds the driver current.
    EXPECT_EQ(
        DriverTools::CompareDriverDate(kPackagedDriverDate, withoutDriver.GetInstalledDrivers()),
        DriverTools::kResultDriverCurrent);

    ASSERT_TRUE(Update());
    EXPECT_EQ(log.statuses.back(), "Update completed successfully.");
}

// Installing would cut off a running update: the offer comes once the update has ended.
TEST_F(DriverOfferTest, WaitsForARunningUpdateToEnd)
{
    StartConnectedThenLoseTheDriver();
    CModalAnswers user({wxID_NO});
    std::string shownWhenAsked;
    bool updatingWhenAsked = true;
    user.onQuestion = [&](const CModalAnswers::Question&) {
        shownWhenAsked = log.statuses.back();
        updatingWhenAsked = window->IsUpdateInProgress();
    };

    PressUpdate();
    FireStartupTimer();
    EXPECT_TRUE(user.Questions().empty());
    ASSERT_TRUE(PumpUntil([&] { return !user.Questions().empty(); }, kUpdateLimit));
    EXPECT_FALSE(updatingWhenAsked);
    EXPECT_EQ(shownWhenAsked, "Update completed successfully.");
}

// Nothing could start the installer with administrator rights: the user learns what to install,
// and the window keeps the Lumaro.
TEST_F(DriverOfferTest, WithoutTheElevatorSaysWhatToInstallAndKeepsTheConnection)
{
    class CWithoutElevator : public IInstallerLauncher {
    public:
        explicit CWithoutElevator(IInstallerLauncher& store) : m_store(store) {}
        std::string WhyCannotElevate() const override { return "Install the elevator first."; }
        std::filesystem::path CreatePrivateFolder() override
        {
            return m_store.CreatePrivateFolder();
        }
        std::string RunElevatedAndWait(const std::filesystem::path&,
                                       const std::filesystem::path&) override
        {
            ADD_FAILURE() << "started without an elevator";
            return {};
        }

    private:
        IInstallerLauncher& m_store;
    };
    StartConnectedThenLoseTheDriver();
    CWithoutElevator withoutElevator(withoutDriver);
    app.launcher = &withoutElevator;
    const CUpdateEngine* engine = window->GetEngine();
    const size_t shown = log.statuses.size();

    CModalAnswers user({wxID_YES, wxID_OK});
    FireStartupTimer();
    ASSERT_EQ(user.Questions().size(), 2u);
    const CModalAnswers::Question& box = user.Questions()[1];
    EXPECT_EQ(box.caption, "Lumaro OS Update");
    EXPECT_EQ(box.message, withoutElevator.WhyCannotElevate());
    EXPECT_EQ(box.style & (wxOK | wxCANCEL | wxYES_NO | wxICON_MASK), wxOK | wxICON_WARNING);
    PumpFor(300ms);

    EXPECT_EQ(window->GetEngine(), engine);
    EXPECT_EQ(log.StatusesSince(shown), Strings{});
    EXPECT_TRUE(Button()->IsEnabled());
    EXPECT_TRUE(LumaroHeld());
}

// The installer could not be written, or the user declined the administrator's password: nothing
// is shown, and the window finds the Lumaro again all the same.
TEST_F(DriverOfferTest, AFailedInstallationShowsNothingAndConnectsAgain)
{
    class CNoFolder : public IInstallerLauncher {
    public:
        std::filesystem::path CreatePrivateFolder() override { return {}; }
        std::string RunElevatedAndWait(const std::filesystem::path&,
                                       const std::filesystem::path&) override
        {
            ++runs;
            return {};
        }
        int runs = 0;
    } noFolder;
    StartConnectedThenLoseTheDriver();
    app.launcher = &noFolder;
    const size_t shown = log.statuses.size();

    CModalAnswers user({wxID_YES});
    FireStartupTimer();
    ASSERT_TRUE(WaitUntilUpdateEnabled());
    EXPECT_EQ(noFolder.runs, 0);
    EXPECT_EQ(user.Questions().size(), 1u);
    EXPECT_EQ(log.StatusesSince(shown),
              (Strings{"Lumaro disconnected.", "Please connect your Lumaro to the USB port.",
                       "Your current OS is v1.60."}));
    EXPECT_EQ(
        DriverTools::CompareDriverDate(kPackagedDriverDate, withoutDriver.GetInstalledDrivers()),
        DriverTools::kResultDriverOlder);
}
