#pragma once

#include "app/ImageTransferApp.h"
#include "app/demo/DemoBench.h"
#include "app/demo/WatchedFrame.h"

// The updater's main window, with its engine in reach of the tests.
class CTestFrame : public CWatchedFrame {
public:
    using CWatchedFrame::CWatchedFrame;
    using CImageTransferFrame::GetEngine;
};

// The updater's application as the tests run it: its start-up makes the main window as the
// program's does, on the USB services of the bench that the test set up, and tells the test's
// watcher what the window shows.
class CUpdaterTestApp : public CImageTransferApp {
public:
    using CImageTransferApp::ShowMainWindow;

    Mirlo::USB::Platform::IUSBServices& GetUSBServices() override { return bench->GetBus(); }

    CDemoBench* bench = nullptr;
    IFrameWatcher* watcher = nullptr;
    CTestFrame* lastWindow = nullptr;

protected:
    CImageTransferFrame* CreateMainWindow(const wxString& title) override
    {
        lastWindow = new CTestFrame(title, *watcher);
        return lastWindow;
    }
};
