/*
 * Exercises CLibusbServices over the emulated usbfs test bed: enumerating the instrument's
 * interfaces by class, reading descriptors and vendor requests through QueryDeviceCapabilities,
 * and opening an interface. Opening has four outcomes: opened, busy, absent, or denied by file
 * permission. Each test starts from the fixture's root hub and the unplugged instrument on port
 * 1-1.
 */
#include "tests/usblibusb/LibusbFixture.h"
#include "usb/DeviceQuery.h"
#include "usb/instrumentport/USBDeviceInfo.h"

#include <gtest/gtest.h>

#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

// Finding, asking and opening the instrument through libusb, over emulated usbfs.

namespace {

using namespace Mirlo::USB::Platform;
using namespace Mirlo::Test;
namespace Ids = Mirlo::USB::Ids;

class LibusbServicesTest : public LibusbFixture {};

// While it lives, the calling thread is refused files as any user would be: root's override of
// file permissions is dropped from its effective capabilities (only this thread's, and only
// while it lives).
class CNoPermissionOverride {
public:
    // Reads the calling thread's capabilities, clears two bits from the effective set and writes
    // the result back. The destructor writes the saved set back. A header pid of 0 makes both
    // calls act on the calling thread.
    CNoPermissionOverride()
    {
        syscall(SYS_capget, &m_header, m_saved);
        std::memcpy(m_reduced, m_saved, sizeof m_saved);
        // Both capability numbers are below 32, so word 0 of the set holds them.
        m_reduced[0].effective &= ~(1u << CAP_DAC_OVERRIDE | 1u << CAP_DAC_READ_SEARCH);
        syscall(SYS_capset, &m_header, m_reduced);
    }
    ~CNoPermissionOverride() { syscall(SYS_capset, &m_header, m_saved); }

    CNoPermissionOverride(const CNoPermissionOverride&) = delete;
    CNoPermissionOverride& operator=(const CNoPermissionOverride&) = delete;

private:
    __user_cap_header_struct m_header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct m_saved[_LINUX_CAPABILITY_U32S_3]{};
    __user_cap_data_struct m_reduced[_LINUX_CAPABILITY_U32S_3]{};
};

// The instrument on 1-1 and a second one behind the hub on 1-3 must be listed. The device on 1-2
// has the maker's vendor id but another interface, so it must not be listed.
TEST_F(LibusbServicesTest, FindsTheInstrumentInterfaceByVendorAndEndpointsUnderAStablePath)
{
    lumaro.PlugIn();
    // A device of the maker's without the instrument's interface, and a second instrument behind a
    // hub.
    std::vector<uint8_t> hid = CUsbfsTestbed::Interface(0, 3, 1);
    const std::vector<uint8_t> hidIn = CUsbfsTestbed::Endpoint(0x81, 3, 8);
    hid.insert(hid.end(), hidIn.begin(), hidIn.end());
    testbed.Add({"1-2", CUsbfsTestbed::Descriptors(Ids::kVendorId, 0x0099, hid)});
    testbed.Add(
        {"1-3", CUsbfsTestbed::Descriptors(0x05e3, 0x0608, CUsbfsTestbed::Interface(0, 9, 0))});
    CUsbfsLumaro second(testbed, "1-3.2");
    second.PlugIn();

    EXPECT_EQ(Paths(), (std::vector<std::string>{PathOf("1-1"), PathOf("1-3.2")}));
    // Class matching ignores case: the lower-case form finds the same two interfaces.
    std::string lowerCase = kInstrumentClass;
    std::ranges::transform(lowerCase, lowerCase.begin(),
                           [](unsigned char c) { return std::tolower(c); });
    EXPECT_EQ(services->EnumerateInterfaces(lowerCase).paths.size(), 2u);
    // The two other driver classes find nothing and report no class error.
    for (const std::string_view olderDriver :
         {Ids::kGenericDriverInterfaceClass, Ids::kVessitInterfaceClass}) {
        const InterfaceList list = services->EnumerateInterfaces(olderDriver);
        EXPECT_EQ(list.classError, 0);
        EXPECT_TRUE(list.paths.empty());
    }

    // Back on the same port under a new device address: the same path.
    const std::string node = lumaro.Node();
    lumaro.Unplug();
    EXPECT_EQ(Paths(), (std::vector<std::string>{PathOf("1-3.2")}));
    lumaro.PlugIn();
    // Plugging in again gives a new device node but the same path, since PathOf builds the path
    // from the port alone ("usb:1-1:0").
    EXPECT_NE(lumaro.Node(), node);
    EXPECT_EQ(Paths(), (std::vector<std::string>{PathOf("1-1"), PathOf("1-3.2")}));
    second.Unplug();
}

TEST_F(LibusbServicesTest, TheDeviceQueryReadsDescriptorsAndVendorRequestsOverUsbfs)
{
    lumaro.PlugIn();
    Sim::UsbIdentity identity;
    lumaro.Inspect([&](Sim::CSimLumaro& instrument) { identity = instrument.GetIdentity(); });

    Mirlo::USB::CUSBDeviceInfo info(0);
    // QueryDeviceCapabilities fills info from the standard descriptors and the vendor requests.
    // Each field is then checked against the identity the simulator reports.
    const auto query =
        Mirlo::USB::QueryDeviceCapabilities(*services, PathOf("1-1"), kInstrumentClass, info);

    EXPECT_EQ(query.outcome, Mirlo::USB::QueryOutcome::Complete);
    EXPECT_EQ(info.vendorId, Ids::kVendorId);
    EXPECT_EQ(info.productId, identity.productId);
    EXPECT_EQ(info.manufacturer, identity.manufacturer);
    EXPECT_EQ(info.productName, identity.product);
    EXPECT_EQ(info.serialNumber, identity.serialNumber);
    EXPECT_EQ(info.firmwareVersion, identity.vendor.firmwareVersion);
    EXPECT_EQ(info.firmwareBuild, identity.vendor.firmwareBuild);
    EXPECT_EQ(info.runMode, identity.vendor.runMode);
    EXPECT_EQ(info.buildType, identity.vendor.buildType);
    EXPECT_EQ(info.hardwareRevision, identity.vendor.hardwareRevision);
    EXPECT_EQ(info.vendorValue0, identity.vendor.vendorValue0);
    EXPECT_EQ(info.maxMessageSize, identity.vendor.maxMessageSize);
}

TEST_F(LibusbServicesTest, OpeningClaimsTheInterfaceAndAnotherClaimIsBusy)
{
    lumaro.PlugIn();
    OpenResult first = services->OpenInterface(PathOf("1-1"));
    ASSERT_EQ(first.status, OpenStatus::Opened);

    // While the first handle lives, a second open of the same interface is Busy, with EBUSY and no
    // handle.
    const OpenResult second = services->OpenInterface(PathOf("1-1"));
    EXPECT_EQ(second.status, OpenStatus::Busy);
    EXPECT_EQ(second.systemError, EBUSY);
    EXPECT_EQ(second.handle, nullptr);

    // Dropping the handle releases the claim, so the next open succeeds.
    first.handle.reset();
    EXPECT_EQ(services->OpenInterface(PathOf("1-1")).status, OpenStatus::Opened);

    // Makes the emulator refuse every claim with EBUSY, as if another program held the interface.
    lumaro.SetClaimedElsewhere(true);
    EXPECT_EQ(services->OpenInterface(PathOf("1-1")).status, OpenStatus::Busy);

    // Nothing is on port 1-9: the open fails with ENOENT rather than reporting busy.
    const OpenResult absent = services->OpenInterface(PathOf("1-9"));
    EXPECT_EQ(absent.status, OpenStatus::Failed);
    EXPECT_EQ(absent.systemError, ENOENT);
}

// A device node that the user may not open is no busy device: it is denied with EACCES, and the
// remedy names what brings the udev rule that mends it.
TEST_F(LibusbServicesTest, ANodeThatMayNotBeOpenedIsDeniedWithTheUdevRuleAsRemedy)
{
    lumaro.PlugIn();
    const std::string node = testbed.NodeFile(lumaro.Node());
    // With mode 0 on the node and the override dropped in the inner scope, even a test run as root
    // is refused. The mode is restored at the end, before the last open.
    ASSERT_EQ(chmod(node.c_str(), 0), 0);
    {
        const CNoPermissionOverride asAUser;
        const OpenResult denied = services->OpenInterface(PathOf("1-1"));
        EXPECT_EQ(denied.status, OpenStatus::PermissionDenied);
        EXPECT_EQ(denied.systemError, EACCES);
        EXPECT_NE(denied.explanation.find("install the lumaro-update package"), std::string::npos)
            << denied.explanation;
    }
    ASSERT_EQ(chmod(node.c_str(), 0666), 0);
    EXPECT_EQ(services->OpenInterface(PathOf("1-1")).status, OpenStatus::Opened);
}

}  // namespace
