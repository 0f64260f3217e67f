// The program on Linux: devices through libusb, the driver record in a folder of INF files, the
// installer started through pkexec, logind's lock against sleep, and the session logs in the
// user's state folder of the XDG base directories.

#include "app/System.h"
#include "app/linux/LogindSleepInhibitor.h"
#include "app/linux/PkexecLauncher.h"
#include "drivertools/inffolder/InfFolder.h"
#include "usb/platform/libusb/LibusbServices.h"

#include <wx/filename.h>
#include <wx/stdpaths.h>
#include <wx/translation.h>
#include <wx/window.h>

#include <cstdlib>

std::unique_ptr<Mirlo::USB::Platform::IUSBServices> CreateSystemUSBServices()
{
    return std::make_unique<Mirlo::USB::Platform::CLibusbServices>();
}

std::unique_ptr<DriverTools::IInfServices> CreateInstalledDrivers()
{
    return std::make_unique<DriverTools::CInfFolder>();
}

std::unique_ptr<IInstallerLauncher> CreateInstallerLauncher()
{
    return std::make_unique<CPkexecLauncher>();
}

std::unique_ptr<ISleepInhibitor> CreateSleepInhibitor(const std::string& who)
{
    return std::make_unique<CLogindSleepInhibitor>(who);
}

std::filesystem::path SessionLogFolder()
{
    constexpr char kFolderName[] = "lumaro-update";
    // The base directories take absolute paths only; a relative one is passed over as unset.
    const auto absolute = [](const char* value) {
        return value != nullptr && std::filesystem::path(value).is_absolute();
    };
    if (const char* state = std::getenv("XDG_STATE_HOME"); absolute(state))
        return std::filesystem::path(state) / kFolderName;
    if (const char* home = std::getenv("HOME"); absolute(home))
        return std::filesystem::path(home) / ".local" / "state" / kFolderName;
    return {};
}

void BringToForeground(wxWindow& window)
{
    window.Raise();
}

std::unique_ptr<wxTranslationsLoader> CreateCatalogLoader()
{
    // Beside the program in the build tree and in a folder installation; the system's locale
    // folder, where the Debian package installs them, is searched anyway.
    const wxFileName program(wxStandardPaths::Get().GetExecutablePath());
    wxFileTranslationsLoader::AddCatalogLookupPathPrefix(program.GetPath() + "/locale");
    return std::make_unique<wxFileTranslationsLoader>();
}
