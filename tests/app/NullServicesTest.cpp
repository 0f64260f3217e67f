#include "app/DriverInstaller.h"
#include "app/null/NullServices.h"
#include "drivertools/DriverTools.h"
#include "usb/USBResult.h"

#include <gtest/gtest.h>

namespace {

// On a system without back-ends the user is told why no instrument ever shows, in the text the
// window's status line gets for a failed scan.
TEST(NullServices, USBSaysItCannotBeUsed)
{
    CNullUSBServices usb;
    const auto list = usb.EnumerateInterfaces("{any}");
    EXPECT_TRUE(list.Failed());
    EXPECT_TRUE(list.paths.empty());
    EXPECT_EQ(Mirlo::USB::GetResultText({Mirlo::USB::USBResultCode::BuildDeviceListFailed,
                                         list.classError, list.explanation}),
              "BuildDeviceList failed: " + std::string(CNullUSBServices::kExplanation));

    const auto opened = usb.OpenInterface("anything");
    EXPECT_EQ(opened.status, Mirlo::USB::Platform::OpenStatus::Failed);
    EXPECT_EQ(opened.handle, nullptr);
    EXPECT_EQ(opened.explanation, CNullUSBServices::kExplanation);
}

// Without INF services the check fails rather than finding no driver, so nothing is offered; and
// the launcher has no folder, where the carried installer writes nothing.
TEST(NullServices, NoDriverIsOfferedNorInstalled)
{
    EXPECT_EQ(DriverTools::CompareDriverDate(kPackagedDriverDate, CNullInstalledDrivers()),
              DriverTools::kResultFailure);

    CNullInstallerLauncher launcher;
    EXPECT_TRUE(launcher.CreatePrivateFolder().empty());
}

}  // namespace
