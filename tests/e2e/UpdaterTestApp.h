#pragma once

#include "app/ImageTransferApp.h"
#include "app/demo/DemoBench.h"
#include "app/demo/DemoDriverStore.h"
#include "app/demo/WatchedFrame.h"

// The updater's main window, with its engine in reach of the tests.
class CTestFrame : public CWatchedFrame {
public:
    using CImageTransferFrame::GetEngine;
    using CWatchedFrame::CWatchedFrame;
};

// The updater's application as the tests run it: its start-up makes the main window as the
// program's does, on the USB services of the bench and the driver store that the test set up,
// with its session logs on the store's simulated computer, and tells the test's watcher what the
// window shows. A test may put another store or launcher in
// place while the window runs: the window's services ask for the present ones at each call.
class CUpdaterTestApp : public CImageTransferApp {
public:
    using CImageTransferApp::ShowMainWindow;

    Mirlo::USB::Platform::IUSBServices& GetSystemUSBServices() override { return bench->GetBus(); }
    const DriverTools::IInfServices& GetInstalledDrivers() override { return m_presentDrivers; }
    IInstallerLauncher& GetInstallerLauncher() override { return m_presentLauncher; }
    std::filesystem::path GetSessionLogFolder() override { return drivers->GetSessionLogFolder(); }

    CDemoBench* bench = nullptr;
    CDemoDriverStore* drivers = nullptr;
    // The store, unless the test puts another launcher in its place.
    IInstallerLauncher* launcher = nullptr;
    IFrameWatcher* watcher = nullptr;
    CTestFrame* lastWindow = nullptr;
    // For the windows made from now on.
    Mirlo::USB::TransferLimits usbLimits;
    // The language that they tell their session logs: the catalogs that the test loads.
    std::string language = kSourceLanguage;

private:
    class CPresentDrivers : public DriverTools::IInfServices {
    public:
        explicit CPresentDrivers(const CUpdaterTestApp& app) : m_app(app) {}
        DriverTools::InfResult<std::vector<std::string>> GetInfFileList() const override
        {
            return m_app.drivers->GetInstalledDrivers().GetInfFileList();
        }
        DriverTools::InfResult<std::unique_ptr<DriverTools::IInfFile>>
        OpenInfFile(const std::string& fileName) const override
        {
            return m_app.drivers->GetInstalledDrivers().OpenInfFile(fileName);
        }

    private:
        const CUpdaterTestApp& m_app;
    };
    class CPresentLauncher : public IInstallerLauncher {
    public:
        explicit CPresentLauncher(const CUpdaterTestApp& app) : m_app(app) {}
        std::string WhyCannotElevate() const override { return m_app.launcher->WhyCannotElevate(); }
        std::filesystem::path CreatePrivateFolder() override
        {
            return m_app.launcher->CreatePrivateFolder();
        }
        std::string RunElevatedAndWait(const std::filesystem::path& installer,
                                       const std::filesystem::path& workingFolder) override
        {
            return m_app.launcher->RunElevatedAndWait(installer, workingFolder);
        }

    private:
        const CUpdaterTestApp& m_app;
    };

    CPresentDrivers m_presentDrivers{*this};
    CPresentLauncher m_presentLauncher{*this};

protected:
    CImageTransferFrame* CreateMainWindow(const wxString& title) override
    {
        FrameServices services = GetFrameServices();
        services.usbLimits = usbLimits;
        services.language = language;
        lastWindow = new CTestFrame(title, services, *watcher);
        return lastWindow;
    }
};
