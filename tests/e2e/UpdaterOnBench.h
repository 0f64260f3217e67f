#pragma once

#include "app/Resources.h"
#include "app/demo/DemoBench.h"
#include "app/demo/DemoDriverStore.h"
#include "sim/hosted/SimLumaroDevice.h"
#include "sim/lumaro/SimLumaro.h"
#include "tests/app/Gui.h"
#include "tests/e2e/UpdaterTestApp.h"

#include <gtest/gtest.h>
#include <span>
#include <vector>
#include <wx/eventfilter.h>
#include <wx/weakref.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace std::chrono_literals;
using Strings = std::vector<std::string>;

// What the window showed, in order, and a hook for each status text as it appears.
class CWindowLog : public IFrameWatcher {
public:
    void OnStatusText(const wxString& text) override;
    void OnProgress(int value) override { progress.push_back(value); }
    void OnOSText(const wxString& text) override { osTexts.push_back(text.utf8_string()); }

    // The texts from that one on.
    Strings StatusesSince(size_t first) const
    {
        return {statuses.begin() + static_cast<std::ptrdiff_t>(first), statuses.end()};
    }

    Strings statuses;
    Strings osTexts;
    std::vector<int> progress;
    std::function<void(const std::string&)> onStatus;
};

// Counts what happens to the window and its port, whoever handles it: busy-instrument
// announcements, devices found and gone, the port opening and retrying a held device, and the
// driver checks of the start-up timer. Each is counted before it is handled; a pump that sees the
// count has run its handler too.
class CWindowEventCount : public wxEventFilter {
public:
    CWindowEventCount();
    ~CWindowEventCount() override;

    int FilterEvent(wxEvent& event) override;

    int accessDenied = 0;
    int devicesArrived = 0;
    int devicesRemoved = 0;
    int portsOpened = 0;
    int portRetries = 0;
    int startupChecks = 0;
};

// The updater as a user meets it, on the demo's bench: the application's start-up makes the main
// window, whose machinery finds the simulated Lumaro on the simulated bus; the test presses the
// window's button with real input events and looks at the window and at the instrument.
// Instruments answer at once; reboots keep them off the bus long enough for the device scan.
class UpdaterTest : public testing::Test {
protected:
    static constexpr auto kUpdateLimit = 60s;

    ~UpdaterTest() override;

    // The program starts with the Lumaro of that scenario plugged in, on a computer that has the
    // carried USB driver unless drivers was set before; without the package, it carries no "BIN"
    // 101.
    void Start(const std::string& scenario = "normal", bool carriesPackage = true);
    // The same, carrying those bytes as the package (none: no package), which must outlive the
    // window.
    void StartCarrying(const std::string& scenario, std::span<const uint8_t> carried);
    // The package that the build makes for the executables to carry.
    static const std::vector<uint8_t>& CarriedPackage();
    // The program is started again, on the same bus.
    void StartAgain();
    // The window is asked to close (as by its close box); true when it is gone within the time.
    bool CloseWithin(std::chrono::milliseconds time);

    bool WaitForStatus(const std::string& text, std::chrono::milliseconds limit = kUpdateLimit);
    bool WaitUntilUpdateEnabled();
    // Pumps until the count has grown past what it was; false if it has not within the limit.
    bool WaitForMore(const int& count, int than, std::chrono::milliseconds limit = 10s);
    // A real click on Update, which the window takes: its button goes disabled.
    void PressUpdate();
    // Presses Update and waits until the update has ended, either way.
    bool Update();

    // The cable.
    void PlugIn();
    void Unplug();
    // Out until the computer has seen the instrument go, then in again.
    void Reconnect();
    Sim::FirmwareVersion InstalledOs();
    // The instrument's display answered the end of its use.
    bool DisplayEnded();
    uint8_t RunMode();
    uint32_t Reboots();

    // The lines of the newest run's session log, each without the time that it must begin with.
    Strings SessionLog() const;

    wxButton* Button() const { return window->GetUpdateButton(); }
    wxString OSLabel() const;
    int ProgressBar() const;

    CUpdaterTestApp& app = static_cast<CUpdaterTestApp&>(*wxTheApp);
    CWindowLog log;
    CWindowEventCount seen;
    // How fast the Lumaro of the next Start works.
    DemoTiming timing = DemoTiming::Instant;
    std::unique_ptr<CDemoBench> bench;
    std::optional<CDemoDriverStore> drivers;
    std::optional<Mirlo::Resources::CRegistration> package;
    wxWeakRef<CTestFrame> window;

private:
    void Close();
    template <class Result>
    Result Inspect(const std::function<Result(const Sim::CSimLumaro&)>& look);
};
