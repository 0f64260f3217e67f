#include "app/DriverInstaller.h"
#include "app/demo/DemoDriverStore.h"
#include "drivertools/DriverTools.h"
#include "drivertools/inffolder/InfFolder.h"
#include "usb/ids/DeviceIds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

// The installer that the program carries, run as the user into a folder that stands for the
// system's root (as the demo's driver store runs it): what it installs is what the driver check
// reads, and on Linux what udev reads.

namespace fs = std::filesystem;

namespace {

std::string ReadFile(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
}

fs::path InfFolderOf(const CDemoDriverStore& store)
{
    return store.GetRoot() / fs::path(DriverTools::kSystemInfFolder).relative_path();
}

std::set<std::string> FilesIn(const fs::path& folder)
{
    std::set<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

int CheckDriver(const CDemoDriverStore& store)
{
    return DriverTools::CompareDriverDate(kPackagedDriverDate, store.GetInstalledDrivers());
}

}  // namespace

TEST(CarriedDriver, InstallsTheDriverThatTheCheckFindsCurrent)
{
    CDemoDriverStore store(false);
    EXPECT_EQ(CheckDriver(store), DriverTools::kResultDriverOlder);

    RunCarriedDriverInstaller(kDriverInstallerVersion, store);

    EXPECT_EQ(CheckDriver(store), DriverTools::kResultDriverCurrent);
    const fs::path infFolder = InfFolderOf(store);
    EXPECT_EQ(FilesIn(infFolder), (std::set<std::string>{"oem0.inf", "oem0.origin"}));
    EXPECT_EQ(ReadFile(infFolder / "oem0.origin"), "tevorawinusb.inf\n");
    EXPECT_NE(ReadFile(infFolder / "oem0.inf").find("DriverVer   = 09/03/2024,4.08.0.0"),
              std::string::npos);
    // Nothing of the run is left but what it installed.
#ifdef __linux__
    EXPECT_EQ(FilesIn(store.GetRoot()), (std::set<std::string>{"etc", "var"}));
#else
    EXPECT_EQ(FilesIn(store.GetRoot()), (std::set<std::string>{"var"}));
#endif
}

#ifdef __linux__
TEST(CarriedDriver, InstallsTheUdevRuleThatLetsTheUserAtTheSeatOpenTheLumaro)
{
    CDemoDriverStore store(false);
    RunCarriedDriverInstaller(kDriverInstallerVersion, store);

    // Named apart from the package's rule (70-lumaro-update.rules), which it must not hide.
    EXPECT_EQ(FilesIn(store.GetRoot() / "etc/udev/rules.d"),
              std::set<std::string>{"70-lumaro-driver.rules"});
    const std::string rule = ReadFile(store.GetRoot() / "etc/udev/rules.d/70-lumaro-driver.rules");
    char ids[80];
    std::snprintf(
        ids, sizeof ids, R"(ATTR{idVendor}=="%04x", ATTR{idProduct}=="%04x", TAG+="uaccess")",
        unsigned{Mirlo::USB::Ids::kVendorId}, unsigned{Mirlo::USB::Ids::kLumaroProductId});
    EXPECT_NE(rule.find(ids), std::string::npos) << rule;
}

// Earlier installers wrote the rule under the package's name, where it hid the package's: such a
// copy goes, a rule of that name that an administrator changed stays.
TEST(CarriedDriver, TakesAwayOnlyItsOwnEarlierRuleOfThePackagesName)
{
    for (const bool changed : {false, true}) {
        SCOPED_TRACE(changed ? "changed" : "as an earlier installer wrote it");
        CDemoDriverStore store(false);
        RunCarriedDriverInstaller(kDriverInstallerVersion, store);
        const fs::path rules = store.GetRoot() / "etc/udev/rules.d";
        const std::string earlier =
            ReadFile(rules / "70-lumaro-driver.rules") + (changed ? "# mine\n" : "");
        std::ofstream(rules / "70-lumaro-update.rules", std::ios::binary) << earlier;

        RunCarriedDriverInstaller(kDriverInstallerVersion, store);

        EXPECT_EQ(fs::exists(rules / "70-lumaro-update.rules"), changed);
        EXPECT_TRUE(fs::exists(rules / "70-lumaro-driver.rules"));
    }
}

// The Debian package's own record of the driver, as the build makes it, is one that the driver
// check finds current: the packaged program offers nothing.
TEST(CarriedDriver, ThePackagesRecordIsFoundCurrent)
{
    const DriverTools::CInfFolder record(LUMARO_DEBIAN_DRIVER_RECORD);
    EXPECT_EQ(FilesIn(LUMARO_DEBIAN_DRIVER_RECORD),
              (std::set<std::string>{"oem-lumaro-update.inf", "oem-lumaro-update.origin"}));
    EXPECT_EQ(DriverTools::CompareDriverDate(kPackagedDriverDate, record),
              DriverTools::kResultDriverCurrent);
}
#endif

TEST(CarriedDriver, KeepsItsCopyOnReinstallingAndLeavesOtherDriversAlone)
{
    CDemoDriverStore store(false);
    const fs::path infFolder = InfFolderOf(store);
    fs::create_directories(infFolder);
    const std::string other = "[Version]\nDriverVer = 01/01/2030,1.0.0.0\n";
    std::ofstream(infFolder / "oem0.inf", std::ios::binary) << other;
    std::ofstream(infFolder / "oem0.origin", std::ios::binary) << "otherdriver.inf\n";

    RunCarriedDriverInstaller(kDriverInstallerVersion, store);
    RunCarriedDriverInstaller(kDriverInstallerVersion, store);

    EXPECT_EQ(FilesIn(infFolder),
              (std::set<std::string>{"oem0.inf", "oem0.origin", "oem1.inf", "oem1.origin"}));
    EXPECT_EQ(ReadFile(infFolder / "oem0.inf"), other);
    EXPECT_EQ(ReadFile(infFolder / "oem1.origin"), "tevorawinusb.inf\n");
    EXPECT_EQ(CheckDriver(store), DriverTools::kResultDriverCurrent);
}
