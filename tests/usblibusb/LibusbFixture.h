#pragma once

#include "tests/usblibusb/UsbfsLumaro.h"
#include "tests/usblibusb/UsbfsTestbed.h"
#include "usb/ids/DeviceIds.h"
#include "usb/platform/libusb/LibusbServices.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace Mirlo::Test {

inline const std::string kInstrumentClass(USB::Ids::kWinUsbInterfaceClass);

// A test bed with a root hub and the simulated Lumaro (unplugged) on port 1-1, and the libusb
// back-end over it.
class LibusbFixture : public ::testing::Test {
protected:
    LibusbFixture()
    {
        testbed.Add({"usb1", CUsbfsTestbed::Descriptors(0x1d6b, 0x0002,
                                                        CUsbfsTestbed::Interface(0, 9, 0))});
    }

    static std::string PathOf(const std::string& port) { return "usb:" + port + ":0"; }

    // The instrument's interfaces present, sorted.
    std::vector<std::string> Paths()
    {
        USB::Platform::InterfaceList list = services->EnumerateInterfaces(kInstrumentClass);
        EXPECT_EQ(list.classError, 0);
        EXPECT_TRUE(list.skippedErrors.empty());
        std::ranges::sort(list.paths);
        return list.paths;
    }

    CUsbfsTestbed testbed;
    CUsbfsLumaro lumaro{testbed, "1-1"};
    std::unique_ptr<USB::Platform::CLibusbServices> services =
        std::make_unique<USB::Platform::CLibusbServices>();
};

}  // namespace Mirlo::Test
