#pragma once

#include <filesystem>
#include <string>

// The system's part in running the carried driver installer: a folder to write it to, and a start
// with administrator rights that returns once the installer has ended. The GUI thread waits there,
// as the installer changes what the USB machinery runs on.
class IInstallerLauncher {
public:
    virtual ~IInstallerLauncher() = default;

    // Why this computer cannot start the installer with administrator rights (no elevator, no
    // folder that only this user can change), in words that tell the user what to do; empty when
    // it can.
    virtual std::string WhyCannotElevate() const { return {}; }
    // A new folder that no other user can read or write; empty when none could be made.
    virtual std::filesystem::path CreatePrivateFolder() = 0;
    // Starts the installer with administrator rights (the system asks the user's consent) in the
    // working folder, and waits until it has ended. Why the installer could not be started when
    // the user consented or was not asked at all, in words for the user; empty otherwise. Whether
    // the installer succeeded is not told: the driver check at the next start shows what it did.
    virtual std::string RunElevatedAndWait(const std::filesystem::path& installer,
                                           const std::filesystem::path& workingFolder) = 0;
};
