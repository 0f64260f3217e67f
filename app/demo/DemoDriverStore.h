#pragma once

#include "app/InstallerLauncher.h"
#include "drivertools/inffolder/InfFolder.h"

#include <filesystem>

// The computer's driver store as the demo simulates it: a private folder stands for the system's
// root. The driver check reads the INF folder inside it, and the carried driver installer, when the
// user accepts the offer, runs there without administrator rights. Removed with everything in it.
class CDemoDriverStore : public IInstallerLauncher {
public:
    // installed: the carried driver is installed already, as if the offer had been accepted in an
    // earlier run. Throws std::runtime_error when there is no folder for it.
    explicit CDemoDriverStore(bool installed);
    ~CDemoDriverStore() override;

    CDemoDriverStore(const CDemoDriverStore&) = delete;
    CDemoDriverStore& operator=(const CDemoDriverStore&) = delete;

    const DriverTools::IInfServices& GetInstalledDrivers() const { return m_infFolder; }
    // The folder that stands for the system's root.
    const std::filesystem::path& GetRoot() const { return m_root; }
    // Where the program keeps its session logs on the simulated computer.
    std::filesystem::path GetSessionLogFolder() const { return m_root / "state" / "lumaro-update"; }

    std::filesystem::path CreatePrivateFolder() override;
    // Runs the installer as the user, with the store's root as the root to install into.
    std::string RunElevatedAndWait(const std::filesystem::path& installer,
                                   const std::filesystem::path& workingFolder) override;

private:
    std::filesystem::path m_root;
    DriverTools::CInfFolder m_infFolder;
};
