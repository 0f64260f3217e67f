/*
 * Builds the updater's application on the in-house base: a title formatted with the model name,
 * translations started in the requested language, and one main window. The window is made from
 * services that are created lazily on first request and owned here, so they outlive it.
 * CaptureUSBTo and SpeakLanguage must run before OnInit, which reads their values. When a capture
 * file was set, the USB services handed out wrap the system's in a capturing layer that shares its
 * writer with the frame services.
 */
#include "app/ImageTransferApp.h"

#include "app/Identity.h"
#include "app/ImageTransferFrame.h"
#include "app/InstallerLauncher.h"
#include "app/SleepInhibitor.h"
#include "app/System.h"
#include "app/Translations.h"
#include "drivertools/InfServices.h"
#include "usb/capture/CaptureWriter.h"
#include "usb/capture/CapturingUSBServices.h"
#include "usb/platform/USBServices.h"

namespace {

// The untranslated title, because the constructor needs it before translations start; the main
// window is given the translated format instead.
wxString Title()
{
    return wxString::Format(kTitleFormat, kModelName);
}

}  // namespace

CImageTransferApp::CImageTransferApp()
    : Mirlo::CApplication(Title(), kReleaseNumber, kBuildNumber, 0)
{
}

CImageTransferApp::~CImageTransferApp() = default;

bool CImageTransferApp::OnInit()
{
    Mirlo::CApplication::OnInit();
    // Keeps the language actually started, which the frame services pass on for the session log to
    // name.
    m_language = StartTranslations(m_requestedLanguage);
    ShowMainWindow();
    return true;
}

void CImageTransferApp::ShowMainWindow()
{
    m_frame = CreateMainWindow(wxString::Format(wxGetTranslation(kTitleFormat), kModelName));
    SetTopWindow(m_frame);
    m_frame->Show();
    BringToForeground(*m_frame);
}

CImageTransferFrame* CImageTransferApp::CreateMainWindow(const wxString& title)
{
    return new CImageTransferFrame(title, wxDefaultPosition, wxDefaultSize, GetFrameServices());
}

void CImageTransferApp::OnUpdateDone()
{
    // The weak reference reads null once the toolkit has destroyed the window, so a late notice is
    // dropped.
    if (m_frame)
        m_frame->OnUpdateDone();
}

FrameServices CImageTransferApp::GetFrameServices()
{
    FrameServices services{GetUSBServices(), GetInstalledDrivers(), GetInstallerLauncher(),
                           GetSleepInhibitor(), *this};
    services.sessionLogFolder = GetSessionLogFolder();
    // Read only after GetUSBServices above has made the capture writer on first use; read earlier,
    // it would still be null.
    services.capture = m_capture.get();
    services.language = m_language;
    return services;
}

void CImageTransferApp::CaptureUSBTo(std::filesystem::path file)
{
    m_captureFile = std::move(file);
}

void CImageTransferApp::SpeakLanguage(std::string code)
{
    m_requestedLanguage = std::move(code);
}

Mirlo::USB::Platform::IUSBServices& CImageTransferApp::GetUSBServices()
{
    Mirlo::USB::Platform::IUSBServices& system = GetSystemUSBServices();
    if (m_captureFile.empty())
        return system;
    if (!m_capturingServices) {
        m_capture = std::make_shared<Mirlo::USB::Capture::CCaptureWriter>(m_captureFile);
        m_capturingServices =
            std::make_unique<Mirlo::USB::Capture::CCapturingUSBServices>(system, m_capture);
    }
    return *m_capturingServices;
}

Mirlo::USB::Platform::IUSBServices& CImageTransferApp::GetSystemUSBServices()
{
    if (!m_usbServices)
        m_usbServices = CreateSystemUSBServices();
    return *m_usbServices;
}

const DriverTools::IInfServices& CImageTransferApp::GetInstalledDrivers()
{
    if (!m_installedDrivers)
        m_installedDrivers = CreateInstalledDrivers();
    return *m_installedDrivers;
}

IInstallerLauncher& CImageTransferApp::GetInstallerLauncher()
{
    if (!m_installerLauncher)
        m_installerLauncher = CreateInstallerLauncher();
    return *m_installerLauncher;
}

ISleepInhibitor& CImageTransferApp::GetSleepInhibitor()
{
    if (!m_sleepInhibitor)
        m_sleepInhibitor = CreateSleepInhibitor(Title().utf8_string());
    return *m_sleepInhibitor;
}

std::filesystem::path CImageTransferApp::GetSessionLogFolder()
{
    return SessionLogFolder();
}
