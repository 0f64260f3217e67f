#pragma once

#include <wx/string.h>

#include <string>

class IInstallerLauncher;

// The USB driver that the executable carries, as the build made its installer ("BIN" 105): the
// date of the driver that it installs, as "%m/%d/%Y", and the installer's version.
inline constexpr char kPackagedDriverDate[] = LUMARO_DRIVER_DATE;
inline constexpr char kDriverInstallerVersion[] = LUMARO_DRIVER_VERSION;

// The name that the installer of that version is written under.
wxString DriverInstallerFileName(const wxString& version);

// Writes the carried installer into a new private folder, runs it with administrator rights and
// waits until it has ended; then removes the folder. Nothing is started unless the whole installer
// was written and its folder is still the one it was written into, and nothing at all happens when
// the executable carries none. Why the installer did not run, in words for the user, when they
// should learn of it (a failed write or a declined password is not told); empty otherwise.
std::string RunCarriedDriverInstaller(const wxString& version, IInstallerLauncher& launcher);
