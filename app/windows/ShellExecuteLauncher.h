#pragma once

#include "app/InstallerLauncher.h"

// Starts the carried installer through the shell with the verb "runas": Windows asks the user for
// consent to run it with administrator rights.
class CShellExecuteLauncher : public IInstallerLauncher {
public:
    std::filesystem::path CreatePrivateFolder() override;
    std::string RunElevatedAndWait(const std::filesystem::path& installer,
                                   const std::filesystem::path& workingFolder) override;
};
