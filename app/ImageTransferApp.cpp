#include "app/ImageTransferApp.h"

#include "app/Identity.h"
#include "app/ImageTransferFrame.h"
#include "app/PkexecLauncher.h"
#include "drivertools/InfFolder.h"
#include "usb/platform/libusb/LibusbServices.h"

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
    m_frame->Raise();
}

CImageTransferFrame* CImageTransferApp::CreateMainWindow(const wxString& title)
{
    return new CImageTransferFrame(title, wxDefaultPosition, wxDefaultSize);
}

void CImageTransferApp::OnUpdateDone()
{
    if (m_frame)
        m_frame->OnUpdateDone();
}

Mirlo::USB::Platform::IUSBServices& CImageTransferApp::GetUSBServices()
{
    if (!m_usbServices)
        m_usbServices = std::make_unique<Mirlo::USB::Platform::CLibusbServices>();
    return *m_usbServices;
}

const DriverTools::IInfServices& CImageTransferApp::GetInstalledDrivers()
{
    if (!m_installedDrivers)
        m_installedDrivers = std::make_unique<DriverTools::CInfFolder>();
    return *m_installedDrivers;
}

IInstallerLauncher& CImageTransferApp::GetInstallerLauncher()
{
    if (!m_installerLauncher)
        m_installerLauncher = std::make_unique<CPkexecLauncher>();
    return *m_installerLauncher;
}
