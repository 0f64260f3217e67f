#include "app/demo/DemoApp.h"

#include "app/demo/UnattendedRun.h"

#include <iostream>

CDemoApp::CDemoApp(DemoOptions options) : m_options(std::move(options)) {}

CDemoApp::~CDemoApp() = default;

bool CDemoApp::OnInit()
{
    if (m_options.unattended)
        CUnattendedRun::ArmTimeLimit(m_options.timeLimitSeconds);
    m_bench = std::make_unique<CDemoBench>(*DemoLumaro(m_options.scenario, m_options.timing));
    m_drivers = std::make_unique<CDemoDriverStore>(true);
    return CImageTransferApp::OnInit();
}

int CDemoApp::OnRun()
{
    const int loopResult = CImageTransferApp::OnRun();
    return m_run ? m_run->GetExitCode() : loopResult;
}

Mirlo::USB::Platform::IUSBServices& CDemoApp::GetUSBServices()
{
    return m_bench->GetBus();
}

const DriverTools::IInfServices& CDemoApp::GetInstalledDrivers()
{
    return m_drivers->GetInstalledDrivers();
}

IInstallerLauncher& CDemoApp::GetInstallerLauncher()
{
    return *m_drivers;
}

CImageTransferFrame* CDemoApp::CreateMainWindow(const wxString& title)
{
    auto* frame = new CWatchedFrame(title, GetFrameServices(), *this);
    if (m_options.unattended)
        m_run = std::make_unique<CUnattendedRun>(*frame, m_options);
    return frame;
}

void CDemoApp::OnStatusText(const wxString& text)
{
    std::cout << text.utf8_string() << std::endl;
    if (m_run)
        m_run->OnStatusText(text);
}

void CDemoApp::OnProgress(int value)
{
    if (m_run)
        m_run->OnProgress(value);
}
