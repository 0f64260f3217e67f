#include "sim/bus/SimErrors.h"
#include "tests/usbwin32/WinUsbFixture.h"
#include "usb/DeviceQuery.h"
#include "usb/USBResult.h"
#include "usb/instrumentport/USBDeviceInfo.h"
#include "usb/platform/SystemErrorText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

// Finding, asking and opening the instrument through SetupAPI and WinUSB.

namespace {

using namespace Mirlo::USB::Platform;
using namespace Mirlo::Test;
namespace Ids = Mirlo::USB::Ids;
using Strings = std::vector<std::string>;

using WinUsbServicesTest = WinUsbTest;

TEST_F(WinUsbServicesTest, ListsThePresentInterfacesOfEachClassByItsGuid)
{
    const uint32_t second = bus.Plug(std::make_shared<CSimLumaroDevice>(), kInstrumentClass);
    const uint32_t older =
        bus.Plug(std::make_shared<CSimLumaroDevice>(), Ids::kGenericDriverInterfaceClass);
    ASSERT_TRUE(WaitForInterfaces(bus, kInstrumentClass, 2));
    ASSERT_TRUE(WaitForInterfaces(bus, Ids::kGenericDriverInterfaceClass, 1));

    const InterfaceList instruments = services.EnumerateInterfaces(kInstrumentClass);
    EXPECT_EQ(instruments.classError, 0);
    EXPECT_TRUE(instruments.skippedErrors.empty());
    // Expected in the order the two were plugged: the fixture's device first, then the second.
    EXPECT_EQ(instruments.paths, (Strings{bus.GetPath(port), bus.GetPath(second)}));
    std::string lowerCase = kInstrumentClass;
    std::ranges::transform(lowerCase, lowerCase.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // A class given in lower case still lists the same interfaces as the upper-case form.
    EXPECT_EQ(services.EnumerateInterfaces(lowerCase).paths, instruments.paths);
    EXPECT_EQ(services.EnumerateInterfaces(Ids::kGenericDriverInterfaceClass).paths,
              Strings{bus.GetPath(older)});
    // A class with nothing plugged lists as empty, with no class error.
    EXPECT_TRUE(services.EnumerateInterfaces(Ids::kVessitInterfaceClass).paths.empty());
    // Text that is not a class GUID fails the class as a whole with ERROR_INVALID_PARAMETER.
    EXPECT_EQ(services.EnumerateInterfaces("not a class").classError, ERROR_INVALID_PARAMETER);
}

// A class whose set cannot be made is reported as a whole; an interface whose path cannot be read
// is skipped with its error, and the enumeration goes on with the next.
TEST_F(WinUsbServicesTest, ReportsAClassThatCannotBeListedAndSkipsAnInterfaceThatCannotBeRead)
{
    const uint32_t second = bus.Plug(std::make_shared<CSimLumaroDevice>(), kInstrumentClass);
    ASSERT_TRUE(WaitForInterfaces(bus, kInstrumentClass, 2));

    bus.FailEnumeration(kInstrumentClass, SimErrors::kIoError);
    const InterfaceList failed = services.EnumerateInterfaces(kInstrumentClass);
    // The bus's kIoError reaches the caller as ERROR_IO_DEVICE.
    EXPECT_EQ(failed.classError, ERROR_IO_DEVICE);
    EXPECT_TRUE(failed.paths.empty());

    // The class lists again here; the one fault on the first device's enumeration leaves only the
    // second device's path, and one skipped error in its place.
    bus.InjectFault(port, SimFault::Enumerate, SimErrors::kIoError);
    const InterfaceList skipped = services.EnumerateInterfaces(kInstrumentClass);
    EXPECT_EQ(skipped.classError, 0);
    EXPECT_EQ(skipped.paths, Strings{bus.GetPath(second)});
    EXPECT_EQ(skipped.skippedErrors, std::vector<int32_t>{ERROR_IO_DEVICE});
}

TEST_F(WinUsbServicesTest, TheDeviceQueryReadsDescriptorsAndVendorRequestsThroughWinUsb)
{
    Sim::UsbIdentity identity;
    lumaro->Inspect([&](Sim::CSimLumaro& instrument) { identity = instrument.GetIdentity(); });

    Mirlo::USB::CUSBDeviceInfo info(0);
    const auto query =
        Mirlo::USB::QueryDeviceCapabilities(services, bus.GetPath(port), kInstrumentClass, info);

    // Every field below is compared against what the simulated instrument says of itself, so a
    // field lost anywhere on the way fails here.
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

// Access denied is what Windows says when another handle holds the device, whoever holds it.
TEST_F(WinUsbServicesTest, OpeningIsExclusiveAndAccessDeniedIsBusy)
{
    OpenResult first = services.OpenInterface(bus.GetPath(port));
    ASSERT_EQ(first.status, OpenStatus::Opened);

    const OpenResult second = services.OpenInterface(bus.GetPath(port));
    EXPECT_EQ(second.status, OpenStatus::Busy);
    EXPECT_EQ(second.systemError, ERROR_ACCESS_DENIED);
    EXPECT_EQ(second.handle, nullptr);

    // Releasing the first handle closes its file and lets the device open again.
    first.handle.reset();
    EXPECT_EQ(services.OpenInterface(bus.GetPath(port)).status, OpenStatus::Opened);

    // Held by another program, the open is Busy with the same ERROR_ACCESS_DENIED as for this
    // program's own handle.
    bus.SetHeldByAnotherApplication(port, true);
    const OpenResult held = services.OpenInterface(bus.GetPath(port));
    EXPECT_EQ(held.status, OpenStatus::Busy);
    EXPECT_EQ(held.systemError, ERROR_ACCESS_DENIED);

    // A path of the instrument's class on which no interface is plugged fails outright, not as
    // Busy.
    const OpenResult absent = services.OpenInterface("sim/port9/" + kInstrumentClass);
    EXPECT_EQ(absent.status, OpenStatus::Failed);
    EXPECT_EQ(absent.systemError, ERROR_FILE_NOT_FOUND);
}

// As on a system without WinUSB: the program runs on, and says why it finds no instrument.
TEST_F(WinUsbServicesTest, WithoutWinUsbTheInstrumentsClassAndEveryOpenFailWithTheLoadersError)
{
    // Loading a library that does not exist gives a table whose load error is ERROR_MOD_NOT_FOUND.
    const WinUsbLibrary missing = LoadWinUsb(L"lumaro-no-such-winusb.dll");
    ASSERT_EQ(missing.loadError, ERROR_MOD_NOT_FOUND);
    CWinUsbServices withoutWinUsb(CWinUsbStandIn::SetupApi(), missing);

    const InterfaceList instruments = withoutWinUsb.EnumerateInterfaces(kInstrumentClass);
    EXPECT_EQ(instruments.classError, ERROR_MOD_NOT_FOUND);
    EXPECT_TRUE(instruments.paths.empty());
    EXPECT_EQ(Mirlo::USB::GetResultText(
                  {Mirlo::USB::USBResultCode::BuildDeviceListFailed, instruments.classError}),
              "BuildDeviceList failed: " + SystemErrorText(ERROR_MOD_NOT_FOUND));
    // Only the instrument's class depends on WinUSB: the older driver's class still lists without
    // error.
    EXPECT_EQ(withoutWinUsb.EnumerateInterfaces(Ids::kGenericDriverInterfaceClass).classError, 0);

    const OpenResult opened = withoutWinUsb.OpenInterface(bus.GetPath(port));
    EXPECT_EQ(opened.status, OpenStatus::Failed);
    EXPECT_EQ(opened.systemError, ERROR_MOD_NOT_FOUND);
}

// The system's own SetupAPI, with the system's own WinUSB: under Wine there is no instrument to
// find, and nothing fails on the way.
TEST(WinUsbSystemTest, TheSystemsOwnFunctionsListAClassWithoutDevicesAsEmpty)
{
    CWinUsbServices system;
    const InterfaceList instruments = system.EnumerateInterfaces(kInstrumentClass);
    EXPECT_FALSE(instruments.Failed());
    EXPECT_TRUE(instruments.paths.empty());
    EXPECT_TRUE(instruments.skippedErrors.empty());
}

}  // namespace
