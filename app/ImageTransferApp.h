#pragma once

#include "app/Application.h"
#include "app/FrameServices.h"
#include "app/ImageTransferFrame.h"
#include "update/UpdateDoneSink.h"

#include <wx/weakref.h>

#include <filesystem>
#include <memory>
#include <string>

class IInstallerLauncher;
class ISleepInhibitor;

namespace DriverTools {
class IInfServices;
}  // namespace DriverTools

namespace Mirlo::USB::Capture {
class CCaptureWriter;
}  // namespace Mirlo::USB::Capture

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

    // Before the start-up: the session's USB goes into a capture in the file.
    void CaptureUSBTo(std::filesystem::path file);
    // Before the start-up: the window speaks this language rather than the desktop's.
    void SpeakLanguage(std::string code);

    // The USB services that the window's machinery runs on: the system's, recorded in the capture
    // when one was asked for. They outlive every window.
    Mirlo::USB::Platform::IUSBServices& GetUSBServices();
    // The system's USB services, made on first use.
    virtual Mirlo::USB::Platform::IUSBServices& GetSystemUSBServices();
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
    std::filesystem::path m_captureFile;
    std::string m_requestedLanguage;
    std::string m_language = kSourceLanguage;
    std::shared_ptr<Mirlo::USB::Capture::CCaptureWriter> m_capture;
    std::unique_ptr<Mirlo::USB::Platform::IUSBServices> m_capturingServices;
    std::unique_ptr<DriverTools::IInfServices> m_installedDrivers;
    std::unique_ptr<IInstallerLauncher> m_installerLauncher;
    std::unique_ptr<ISleepInhibitor> m_sleepInhibitor;
};
