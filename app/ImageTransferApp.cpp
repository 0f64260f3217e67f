#include "app/ImageTransferApp.h"

#include "app/Identity.h"
#include "app/ImageTransferFrame.h"
#include "app/InstallerLauncher.h"
#include "app/SleepInhibitor.h"
#include "app/System.h"
#include "drivertools/InfServices.h"
#include "usb/platform/USBServices.h"

namespace {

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
    ShowMainWindow();
    return true;
}

void CImageTransferApp::ShowMainWindow()
{
    m_frame = CreateMainWindow(Title());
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
    if (m_frame)
        m_frame->OnUpdateDone();
}

FrameServices CImageTransferApp::GetFrameServices()
{
    FrameServices services{GetUSBServices(), GetInstalledDrivers(), GetInstallerLauncher(),
                           GetSleepInhibitor(), *this};
    services.sessionLogFolder = GetSessionLogFolder();
    return services;
}

Mirlo::USB::Platform::IUSBServices& CImageTransferApp::GetUSBServices()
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
