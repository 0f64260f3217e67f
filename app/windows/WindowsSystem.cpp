// The program on Windows: the USB devices through SetupAPI and WinUSB, the installed drivers
// through the Setup API, the installer's start through the Windows shell, the thread execution
// state against sleep, the session logs in the user's local application data, and the window
// raised with SetForegroundWindow.

#include "app/System.h"
#include "app/windows/ExecutionStateSleepInhibitor.h"
#include "app/windows/ShellExecuteLauncher.h"
#include "drivertools/windows/SetupApiInfServices.h"
#include "usb/platform/win32/WinUsbServices.h"

#include <wx/translation.h>
#include <wx/window.h>

#include <windows.h>

#include <knownfolders.h>
#include <shlobj.h>

std::unique_ptr<Mirlo::USB::Platform::IUSBServices> CreateSystemUSBServices()
{
    return std::make_unique<Mirlo::USB::Platform::CWinUsbServices>();
}

std::unique_ptr<DriverTools::IInfServices> CreateInstalledDrivers()
{
    return std::make_unique<DriverTools::CSetupApiInfServices>();
}

std::unique_ptr<IInstallerLauncher> CreateInstallerLauncher()
{
    return std::make_unique<CShellExecuteLauncher>();
}

std::unique_ptr<ISleepInhibitor> CreateSleepInhibitor(const std::string&)
{
    return std::make_unique<CExecutionStateSleepInhibitor>();
}

std::filesystem::path SessionLogFolder()
{
    PWSTR localAppData = nullptr;
    std::filesystem::path folder;
    if (SUCCEEDED(
            SHGetKnownFolderPath(FOLDERID_LocalAppData, KF_FLAG_DEFAULT, nullptr, &localAppData)))
        folder = std::filesystem::path(localAppData) / L"Lumaro Update";
    // Freed whether or not the call succeeded, as the system asks.
    CoTaskMemFree(localAppData);
    return folder;
}

void BringToForeground(wxWindow& window)
{
    SetForegroundWindow(static_cast<HWND>(window.GetHWND()));
}

std::unique_ptr<wxTranslationsLoader> CreateCatalogLoader()
{
    // The catalogs are the executable's resources, so that the program stays one file.
    return std::make_unique<wxResourceTranslationsLoader>();
}
