#include "usb/instrumentport/USBDeviceInfo.h"

#include <gtest/gtest.h>

namespace {

using Mirlo::USB::CUSBDeviceInfo;

// A device that has a slot but is not yet described differs from "no device" exactly in the
// values that say "unknown": port type and product id -1, and its slot.
TEST(USBDeviceInfo, FreshRecordDiffersFromTheEmptyOneOnlyInItsUnknowns)
{
    const CUSBDeviceInfo fresh(3);
    EXPECT_EQ(fresh.portType, -1);
    EXPECT_EQ(fresh.productId, -1);
    EXPECT_EQ(fresh.slot, 3);

    const CUSBDeviceInfo empty = CUSBDeviceInfo::Empty();
    EXPECT_EQ(empty.portType, 0);
    EXPECT_EQ(empty.productId, 0);
    EXPECT_EQ(empty.slot, 0);

    CUSBDeviceInfo aligned = fresh;
    aligned.portType = 0;
    aligned.productId = 0;
    aligned.slot = 0;
    EXPECT_EQ(aligned, empty);  // every other number 0, every string empty, every flag false
    EXPECT_NE(fresh, empty);
}

}  // namespace
