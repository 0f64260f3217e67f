#pragma once

#include <filesystem>
#include <memory>
#include <string>

class IInstallerLauncher;
class ISleepInhibitor;
class wxTranslationsLoader;
class wxWindow;

namespace DriverTools {
class IInfServices;
}  // namespace DriverTools

namespace Mirlo::USB::Platform {
class IUSBServices;
}  // namespace Mirlo::USB::Platform

// The services of the operating system that the program is built for. One composition file per
// system makes them, and the build picks it: the rest of the application never names a back-end.
// A service that the system has no back-end for comes as a null one that says so in plain words.

// Devices on the computer's USB.
std::unique_ptr<Mirlo::USB::Platform::IUSBServices> CreateSystemUSBServices();
// The driver packages installed on the computer, for the start-up driver check.
std::unique_ptr<DriverTools::IInfServices> CreateInstalledDrivers();
// What starts the carried driver installer with administrator rights.
std::unique_ptr<IInstallerLauncher> CreateInstallerLauncher();
// What keeps the computer awake during an update; who: the program as the system names it to the
// user.
std::unique_ptr<ISleepInhibitor> CreateSleepInhibitor(const std::string& who);
// The user's folder of this program's session logs; none when the system names none.
std::filesystem::path SessionLogFolder();
// Brings the program's window in front of the others, with the keyboard focus.
void BringToForeground(wxWindow& window);
// Where the window's catalogs and the toolkit's are found for the system: files beside the
// program or under the system's locale folder, or the executable's own resources.
std::unique_ptr<wxTranslationsLoader> CreateCatalogLoader();
