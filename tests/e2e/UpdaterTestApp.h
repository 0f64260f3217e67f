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
// and tells the test's watcher what the window shows.
class CUpdaterTestApp : public CImageTransferApp {
public:
    using CImageTransferApp::ShowMainWindow;

    Mirlo::USB::Platform::IUSBServices& GetUSBServices() override { return bench->GetBus(); }
    const DriverTools::IInfServices& GetInstalledDrivers() override
    {
        return drivers->GetInstalledDrivers();
    }
    IInstallerLauncher& GetInstallerLauncher() override { return *launcher; }

    CDemoBench* bench = nullptr;
    CDemoDriverStore* drivers = nullptr;
    // The store, unless the test puts another launcher in its place.
    IInstallerLauncher* launcher = nullptr;
    IFrameWatcher* watcher = nullptr;
    CTestFrame* lastWindow = nullptr;

protected:
    CImageTransferFrame* CreateMainWindow(const wxString& title) override
    {
        lastWindow = new CTestFrame(title, *watcher);
        return lastWindow;
    }
};
