#pragma once

#include "app/ImageTransferApp.h"
#include "app/demo/DemoBench.h"
#include "app/demo/DemoDriverStore.h"
#include "app/demo/DemoOptions.h"
#include "app/demo/WatchedFrame.h"

#include "app/Resources.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CUnattendedRun;

// The updater's application on the demo's bench: the same start-up and window, on a simulated bus
// with one simulated Lumaro plugged in, on a simulated computer that has the carried USB driver. It
// prints every text of the window's status line, and after a successful update how long it took
// and whose time that was (UpdateTimes); unattended, it lets a CUnattendedRun play the user.
class CDemoApp : public CImageTransferApp, private IFrameWatcher {
public:
    // The options name a known scenario.
    explicit CDemoApp(DemoOptions options);
    ~CDemoApp() override;

    // Puts the package in the file in the place of the carried one, before the toolkit starts;
    // false, after saying why, when it is not a file that can be read.
    bool UsePackageFile(const std::string& path);

    bool OnInit() override;
    // Unattended: the run's exit code.
    int OnRun() override;

    Mirlo::USB::Platform::IUSBServices& GetSystemUSBServices() override;
    const DriverTools::IInfServices& GetInstalledDrivers() override;
    IInstallerLauncher& GetInstallerLauncher() override;
    // On the simulated computer, gone with it when the demo ends.
    std::filesystem::path GetSessionLogFolder() override;

protected:
    CImageTransferFrame* CreateMainWindow(const wxString& title) override;

private:
    void OnStatusText(const wxString& text) override;
    void OnProgress(int value) override;
    void OnUpdatePressed() override;
    std::chrono::milliseconds LumaroBusyTime();

    const DemoOptions m_options;
    std::unique_ptr<CDemoBench> m_bench;
    std::unique_ptr<CDemoDriverStore> m_drivers;
    std::unique_ptr<CUnattendedRun> m_run;
    std::vector<uint8_t> m_package;
    std::optional<Mirlo::Resources::CRegistration> m_packageRegistration;
    // When Update was last pressed, and how busy the Lumaro had been until then.
    std::optional<std::chrono::steady_clock::time_point> m_pressedAt;
    std::chrono::milliseconds m_busyAtPress{0};
};
