/*
 * Runs the updater's application on the demo's bench. The service getters hand out the simulated
 * bus and driver store built in OnInit. Status texts go to standard output and, with progress, to
 * the unattended run when there is one, and a package file can be registered in place of the
 * carried one. An Update press and the next completion are paired to report the update's times.
 */
#include "app/demo/DemoApp.h"

#include "app/demo/AbruptEnds.h"
#include "app/demo/UnattendedRun.h"
#include "app/demo/UpdateTimes.h"
#include "sim/hosted/SimLumaroDevice.h"
#include "sim/lumaro/SimLumaro.h"
#include "update/UpdateEngine.h"

#include <wx/weakref.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <system_error>

CDemoApp::CDemoApp(DemoOptions options) : m_options(std::move(options))
{
    if (!m_options.captureFile.empty())
        CaptureUSBTo(m_options.captureFile);
    SpeakLanguage(m_options.language);
}

CDemoApp::~CDemoApp() = default;

// Signal handling and the time limit come first; the bench and driver store are made before the
// base OnInit runs, as the getters below dereference them.
bool CDemoApp::OnInit()
{
    AbruptEnds::HandleEndSignals();
    if (m_options.unattended)
        AbruptEnds::ArmTimeLimit(m_options.timeLimitSeconds);
    m_bench = std::make_unique<CDemoBench>(*DemoLumaro(m_options.scenario, m_options.timing));
    m_drivers = std::make_unique<CDemoDriverStore>(true);
    AbruptEnds::RemoveOnAbruptEnd(m_drivers->GetRoot());
    return CImageTransferApp::OnInit();
}

bool CDemoApp::UsePackageFile(const std::string& path)
{
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(path, error);
    // Checked by status first so that the message can tell a missing file, a folder and other
    // kinds apart; a status that fails otherwise counts as not a file.
    const char* why = status.type() == std::filesystem::file_type::not_found
                          ? "there is no such file"
                      : std::filesystem::is_directory(status)     ? "it is a folder"
                      : !std::filesystem::is_regular_file(status) ? "it is not a file"
                                                                  : nullptr;
    std::ifstream file;
    if (why == nullptr) {
        file.open(path, std::ios::binary);
        m_package.assign(std::istreambuf_iterator<char>(file), {});
        // A file that did not open leaves the vector empty, so this check after assign still
        // catches it.
        if (!file.is_open() || file.bad())
            why = "it cannot be read";
    }
    if (why != nullptr) {
        std::cerr << "demo: cannot use the package " << path << ": " << why << std::endl;
        return false;
    }
    // The blob points into m_package, which is declared before the registration and so outlives
    // it; the registration puts it in front of the executable's own package of that type and id.
    m_packageRegistration.emplace(std::initializer_list<Mirlo::Resources::Blob>{
        {CImageTransferFrame::kPackageResourceType, CImageTransferFrame::kPackageResourceId,
         m_package.data(), m_package.data() + m_package.size()}});
    return true;
}

int CDemoApp::OnRun()
{
    const int loopResult = CImageTransferApp::OnRun();
    return m_run ? m_run->GetExitCode() : loopResult;
}

Mirlo::USB::Platform::IUSBServices& CDemoApp::GetSystemUSBServices()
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

std::filesystem::path CDemoApp::GetSessionLogFolder()
{
    return m_drivers->GetSessionLogFolder();
}

// A weak reference, as the frame may already be destroyed when an abrupt end runs the callback.
CImageTransferFrame* CDemoApp::CreateMainWindow(const wxString& title)
{
    auto* frame = new CWatchedFrame(title, GetFrameServices(), *this);
    AbruptEnds::LetGoFirst([window = wxWeakRef<CWatchedFrame>(frame)] {
        if (window)
            window->EndSessionLog();
    });
    if (m_options.unattended)
        m_run = std::make_unique<CUnattendedRun>(*frame, m_options);
    return frame;
}

void CDemoApp::OnStatusText(const wxString& text)
{
    // One line per text, so that the output reads as a log: a line break inside a text (the
    // system's texts on Windows end with one) is printed as a space.
    wxString line = text;
    line.Replace("\r\n", " ");
    line.Replace("\n", " ");
    std::cout << line.utf8_string() << std::endl;
    // Times only a completion that follows a press; resetting m_pressedAt keeps a later completion
    // without a press from being reported.
    if (text == CUpdateEngine::kUpdateCompleted && m_pressedAt) {
        const UpdateTimes times{std::chrono::steady_clock::now() - *m_pressedAt,
                                LumaroBusyTime() - m_busyAtPress, FixedWaitsOfUpdate()};
        std::cerr << "demo: " << Describe(times) << std::endl;
        m_pressedAt.reset();
    }
    if (m_run)
        m_run->OnStatusText(text);
}

void CDemoApp::OnUpdatePressed()
{
    m_pressedAt = std::chrono::steady_clock::now();
    m_busyAtPress = LumaroBusyTime();
}

std::chrono::milliseconds CDemoApp::LumaroBusyTime()
{
    std::chrono::milliseconds busy{0};
    m_bench->GetLumaro().Inspect([&](Sim::CSimLumaro& lumaro) { busy = lumaro.GetBusyTime(); });
    return busy;
}

void CDemoApp::OnProgress(int value)
{
    if (m_run)
        m_run->OnProgress(value);
}
