#pragma once

#include "app/InstallerLauncher.h"

#include <filesystem>
#include <string>

// The installer launch on Linux: a private folder in the user's temporary folder (or, when others
// could change that, in the user's runtime folder), and polkit's pkexec, which asks for an
// administrator's password and runs the installer as root.
class CPkexecLauncher : public IInstallerLauncher {
public:
    // elevator: the program that runs its argument with administrator rights.
    explicit CPkexecLauncher(std::filesystem::path elevator = "/usr/bin/pkexec");

    // Names the Debian package to install when the elevator cannot be run, and the variable to
    // set when there is no folder that others cannot change.
    std::string WhyCannotElevate() const override;
    std::filesystem::path CreatePrivateFolder() override;
    std::string RunElevatedAndWait(const std::filesystem::path& installer,
                                   const std::filesystem::path& workingFolder) override;

private:
    std::filesystem::path m_elevator;
};
