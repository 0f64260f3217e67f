#pragma once

#include "app/Application.h"
#include "app/FrameServices.h"
#include "app/ImageTransferFrame.h"
#include "update/UpdateDoneSink.h"

#include <wx/weakref.h>

#include <filesystem>
#include <memory>

class IInstallerLauncher;
class ISleepInhibitor;

namespace DriverTools {
class IInfServices;
}  // namespace DriverTools

namespace Mirlo::USB::Platform {
class IUSBServices;
}  // namespace Mirlo::USB::Platform

// The updater's application: shows its one window. The toolkit owns and destroys the window; the
// event loop ends when it is gone.
class CImageTransferApp : public Mirlo::CApplication, public IUpdateDoneSink {
public:
    CImageTransferApp();
    ~CImageTransferApp() override;

    bool OnInit() override;

    // The update engine's notice that it has verified a successful update.
    void OnUpdateDone() override;

    // What a main window is built on: the services below, and this application as the engine's
    // done-sink.
    FrameServices GetFrameServices();

    // The USB services that the window's machinery runs on: the system's, made on first use.
    // They outlive every window.
    virtual Mirlo::USB::Platform::IUSBServices& GetUSBServices();
    // The driver packages installed on the computer, for the start-up driver check: the system's.
    virtual const DriverTools::IInfServices& GetInstalledDrivers();
    // What starts the carried driver installer with administrator rights: the system's.
    virtual IInstallerLauncher& GetInstallerLauncher();
    // What keeps the computer awake during an update: the system's.
    ISleepInhibitor& GetSleepInhibitor();
    // Where the session logs of the program's runs are kept: the system's folder for them.
    virtual std::filesystem::path GetSessionLogFolder();

protected:
    // The start-up's own part: the main window, made, registered as the top window, shown and
    // brought to the foreground.
    void ShowMainWindow();
    virtual CImageTransferFrame* CreateMainWindow(const wxString& title);

private:
    // Not owned: the toolkit destroys top-level windows, and the reference then reads null.
    wxWeakRef<CImageTransferFrame> m_frame;
    std::unique_ptr<Mirlo::USB::Platform::IUSBServices> m_usbServices;
    std::unique_ptr<DriverTools::IInfServices> m_installedDrivers;
    std::unique_ptr<IInstallerLauncher> m_installerLauncher;
    std::unique_ptr<ISleepInhibitor> m_sleepInhibitor;
};
