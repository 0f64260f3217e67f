#pragma once

#include <filesystem>
#include <string>

// The system's part in running the carried driver installer: a folder to write it to, and a start
// with administrator rights that returns once the installer has ended. The GUI thread waits there,
// as the installer changes what the USB machinery runs on.
class IInstallerLauncher {
public:
    virtual ~IInstallerLauncher() = default;

    // Why this computer cannot start anything with administrator rights, in words that tell the
    // user what to install; empty when it can.
    virtual std::string WhyCannotElevate() const { return {}; }
    // A new folder that no other user can read or write; empty when none could be made.
    virtual std::filesystem::path CreatePrivateFolder() = 0;
    // Starts the installer with administrator rights (the system asks the user's consent) in the
    // working folder, and waits until it has ended. Whether it started or succeeded is not told:
    // the driver check at the next start shows what it did.
    virtual void RunElevatedAndWait(const std::filesystem::path& installer,
                                    const std::filesystem::path& workingFolder) = 0;
};
