#pragma once

#include "app/InstallerLauncher.h"
#include "app/SleepInhibitor.h"
#include "drivertools/InfServices.h"
#include "usb/platform/USBServices.h"

// Stand-ins for the system's services on a system that the program has no back-end for. Each
// does nothing harmful and, where the user would otherwise wait for something that never comes,
// says why in plain words.

// Lists no device of any class, each class failing with the reason, which the window shows.
class CNullUSBServices : public Mirlo::USB::Platform::IUSBServices {
public:
    static constexpr char kExplanation[] =
        "This build of the updater cannot use the USB of this operating system";

    Mirlo::USB::Platform::InterfaceList
    EnumerateInterfaces(std::string_view interfaceClass) override;
    Mirlo::USB::Platform::OpenResult OpenInterface(const std::string& path) override;
    std::unique_ptr<Mirlo::USB::Platform::IMessageWindow>
    CreateMessageWindow(Mirlo::USB::Platform::IMessageSink& sink) override;
};

// Has no INF folder to list, so the driver check fails after its diagnostic and offers nothing.
class CNullInstalledDrivers : public DriverTools::IInfServices {
public:
    DriverTools::InfResult<std::vector<std::string>> GetInfFileList() const override;
    DriverTools::InfResult<std::unique_ptr<DriverTools::IInfFile>>
    OpenInfFile(const std::string& fileName) const override;
};

// Makes no folder, so nothing is written or started.
class CNullInstallerLauncher : public IInstallerLauncher {
public:
    std::filesystem::path CreatePrivateFolder() override;
    std::string RunElevatedAndWait(const std::filesystem::path& installer,
                                   const std::filesystem::path& workingFolder) override;
};

// Keeps nothing awake; the update runs all the same.
class CNullSleepInhibitor : public ISleepInhibitor {
public:
    void Allow(bool allow) override;
};
