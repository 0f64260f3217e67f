/*
 * Checks how QueryDeviceCapabilities fills a CUSBDeviceInfo from a simulated identity device, and
 * how BuildDeviceList orders and reports devices. Each QueryCase changes the device's identity,
 * replaces one of its answers before plugging, or changes the bus after plugging. The loop then
 * runs the query on a fresh bus and compares the outcome, the system error and the whole record.
 * Expected records start from StartedRecord, which is what the query holds before any answer, or
 * from CompleteRecord, which is what a fully answering device yields; StoppedAt marks where an
 * answer failed.
 */
#include "ManagerRecorders.h"
#include "SimIdentityDevice.h"

#include "sim/bus/SimBus.h"
#include "sim/bus/SimErrors.h"
#include "usb/DeviceQuery.h"
#include "usb/ids/DeviceIds.h"
#include "usb/instrumentport/USBDeviceInfo.h"

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

namespace {

using namespace Mirlo::USB;
using Mirlo::Test::CFactoryRecorder;
using Mirlo::Test::CSimIdentityDevice;
using Platform::CSimBus;
using Platform::SimFault;
namespace SimErrors = Platform::SimErrors;
namespace Ids = Mirlo::USB::Ids;

// What the query holds before the device has answered anything.
CUSBDeviceInfo StartedRecord()
{
    // 0xFFFF in these 16-bit fields marks a value the device never answered, which lets StoppedAt
    // and the cases below tell a failed value (0) from one never asked.
    CUSBDeviceInfo info(4);
    info.interfaceIndex = info.vendorValue0 = info.hardwareRevision = info.runMode =
        info.buildType = info.firmwareVersion = info.firmwareBuild = 0xFFFF;
    // The vendor id and the fixed names are known before the device answers, so they stand even
    // when the query fails at once, as the held and unopenable cases show.
    info.vendorId = Ids::kVendorId;
    info.productId = 3;
    info.description = info.serialNumber = "(unknown)";
    info.manufacturer = "Tevora";
    info.productName = "WinUSB Driver";
    info.interfaceName = "Control";
    return info;
}

// What it makes of the identity device as it comes.
CUSBDeviceInfo CompleteRecord()
{
    // Built on StartedRecord, so any field the full query does not overwrite (description,
    // manufacturer, vendorId) keeps its started value.
    CUSBDeviceInfo info = StartedRecord();
    info.portType = 0;
    info.vendorValue0 = 1;
    info.hardwareRevision = 3;
    info.runMode = 0;
    info.buildType = 0;
    info.productId = Ids::kLumaroProductId;
    info.firmwareVersion = 166;
    info.firmwareBuild = 2934;
    info.maxMessageSize = 49'152;
    info.usesDriverEvents = true;
    info.interfaceName = info.productName = "Lumaro";
    info.serialNumber = "1";
    return info;
}

// The answers of a query that stopped where the device failed: what it got so far, the failed
// value 0, everything after it unanswered.
CUSBDeviceInfo StoppedAt(uint16_t CUSBDeviceInfo::*failed,
                         std::initializer_list<uint16_t CUSBDeviceInfo::*> after)
{
    // Example: StoppedAt(&Info::runMode, {&Info::buildType, &Info::hardwareRevision,
    // &Info::vendorValue0}) keeps every complete value, sets runMode to 0 and sets the three later
    // fields to 0xFFFF; the list must follow the order in which the query asks.
    CUSBDeviceInfo info = CompleteRecord();
    info.*failed = 0;
    for (const auto field : after)
        info.*field = 0xFFFF;
    return info;
}

// One row of the table: an empty std::function in identity, answers or onTheBus leaves that step
// out, and expected is called only after the query has run.
struct QueryCase {
    const char* name;
    std::function<void(::Sim::UsbIdentity&)> identity;      // what the device says it is
    std::function<void(CSimIdentityDevice&)> answers;       // answers replaced before plugging
    std::function<void(CSimBus&, uint32_t port)> onTheBus;  // after plugging
    // Both are compared with the QueryResult; systemError is 0 unless the bus refused the device.
    QueryOutcome outcome;
    int32_t systemError;
    std::function<CUSBDeviceInfo()> expected;
};

using Info = CUSBDeviceInfo;

const QueryCase kQueryCases[] = {
    {"the instrument", {}, {}, {}, QueryOutcome::Complete, 0, CompleteRecord},
    {"empty manufacturer string",
     [](::Sim::UsbIdentity& id) { id.manufacturer.clear(); },
     {},
     {},
     QueryOutcome::Incomplete,
     0,
     [] {
         // An empty manufacturer string stops the query before the vendor requests, so those
         // values stay 0xFFFF and maxMessageSize keeps its unset 0, while the serial number and
         // product name still come through.
         CUSBDeviceInfo info = CompleteRecord();
         info.manufacturer.clear();
         info.maxMessageSize = 0;
         info.firmwareVersion = info.firmwareBuild = info.runMode = info.buildType =
             info.hardwareRevision = info.vendorValue0 = 0xFFFF;
         return info;
     }},
    {"largest message size in 3 bytes",
     {},
     [](CSimIdentityDevice& device) {
         // Three bytes where four are expected: the u32 parse rejects the answer, so
         // maxMessageSize stays 0, firmwareVersion, asked earlier, keeps 166, and the five later
         // values stay 0xFFFF.
         device.ReplaceAnswer(8, 0, std::vector<uint8_t>{0, 0xC0, 0});
     },
     {},
     QueryOutcome::Incomplete,
     0,
     [] {
         CUSBDeviceInfo info = CompleteRecord();
         info.maxMessageSize = 0;
         info.firmwareBuild = info.runMode = info.buildType = info.hardwareRevision =
             info.vendorValue0 = 0xFFFF;
         return info;
     }},
    {"run mode request stalls",
     {},
     [](CSimIdentityDevice& device) { device.ReplaceAnswer(2, 0, {}); },
     {},
     QueryOutcome::Incomplete,
     0,
     [] {
         // These expectations show the order of the vendor requests: firmwareVersion,
         // maxMessageSize, firmwareBuild, runMode, buildType, hardwareRevision, vendorValue0.
         // Because vendorValue0 comes last, the one-byte case below changes only it.
         return StoppedAt(&Info::runMode,
                          {&Info::buildType, &Info::hardwareRevision, &Info::vendorValue0});
     }},
    {"vendor value 0 in 1 byte",
     {},
     [](CSimIdentityDevice& device) { device.ReplaceAnswer(0, 0, std::vector<uint8_t>{1}); },
     {},
     QueryOutcome::Incomplete,
     0,
     [] { return StoppedAt(&Info::vendorValue0, {}); }},
    {"device descriptor stalls",
     {},
     [](CSimIdentityDevice& device) { device.ReplaceAnswer(6, 0x0100, {}); },
     {},
     QueryOutcome::Incomplete,
     0,
     [] {
         // Request 6 with value 0x0100 is the standard GET_DESCRIPTOR for the device descriptor;
         // when it stalls the ids become 0 and nothing later is filled, so the rest of
         // StartedRecord stands, unknown serial included.
         CUSBDeviceInfo info = StartedRecord();
         info.portType = 0;
         info.vendorId = 0;
         info.productId = 0;
         info.usesDriverEvents = true;
         return info;
     }},
    {"no serial-number string",
     {},
     [](CSimIdentityDevice& device) {
         // Copies the identity's own descriptor so only the serial index differs; with no serial
         // string the outcome is still Complete and the serial number is empty rather than
         // "(unknown)".
         auto descriptor = ::Sim::DeviceDescriptor(CSimIdentityDevice::Identity());
         descriptor[16] = 0;  // iSerialNumber: none (index 0 would list the languages)
         device.ReplaceAnswer(6, 0x0100,
                              std::vector<uint8_t>(descriptor.begin(), descriptor.end()));
     },
     {},
     QueryOutcome::Complete,
     0,
     [] {
         CUSBDeviceInfo info = CompleteRecord();
         info.serialNumber.clear();
         return info;
     }},
    {"held by another application",
     {},
     {},
     [](CSimBus& bus, uint32_t port) { bus.SetHeldByAnotherApplication(port, true); },
     QueryOutcome::HeldElsewhere,
     SimErrors::kBusy,
     StartedRecord},
    {"cannot be opened",
     {},
     {},
     [](CSimBus& bus, uint32_t port) {
         // An open fault stops the query before any answer, so the record stays StartedRecord and
         // the bus's error comes back as systemError with NotSupported.
         bus.InjectFault(port, SimFault::Open, SimErrors::kIoError);
     },
     QueryOutcome::NotSupported,
     SimErrors::kIoError,
     StartedRecord},
};

TEST(QueryDeviceCapabilities, FillsTheRecordAsFarAsTheDeviceAnswers)
{
    // Each case gets its own bus and device, so replaced answers and bus state never carry over
    // between rows.
    for (const QueryCase& c : kQueryCases) {
        SCOPED_TRACE(c.name);
        CSimBus bus;
        ::Sim::UsbIdentity identity = CSimIdentityDevice::Identity();
        if (c.identity)
            c.identity(identity);
        auto device = std::make_shared<CSimIdentityDevice>(identity);
        if (c.answers)
            c.answers(*device);
        // Answers are replaced before Plug, while onTheBus needs the port number that Plug
        // returns.
        const uint32_t port = bus.Plug(device, Ids::kWinUsbInterfaceClass);
        if (c.onTheBus)
            c.onTheBus(bus, port);

        // A fresh record rather than StartedRecord, so the query itself must write every started
        // value.
        CUSBDeviceInfo info(4);
        const QueryResult result = QueryDeviceCapabilities(
            bus, bus.GetPath(port), std::string(Ids::kWinUsbInterfaceClass), info);
        EXPECT_EQ(result.outcome, c.outcome);
        EXPECT_EQ(result.systemError, c.systemError);
        EXPECT_EQ(info, c.expected());
        // Opening again after the query shows it released what it opened; only the held device
        // stays busy, because the bus still marks it as held by another application.
        EXPECT_EQ(bus.OpenInterface(bus.GetPath(port)).status,
                  c.outcome == QueryOutcome::HeldElsewhere ? Platform::OpenStatus::Busy
                                                           : Platform::OpenStatus::Opened)
            << "the query leaves the device as it found it";
    }
}

// Under the generic trace class the query is Complete with noDetails set; productId 0xFFFF and
// portType -1 show that no detail was read.
TEST(QueryDeviceCapabilities, AnOlderDriverThatCannotNameItselfIsCompleteWithoutDetails)
{
    CSimBus bus;
    const uint32_t port =
        bus.Plug(std::make_shared<CSimIdentityDevice>(), Ids::kGenericTraceInterfaceClass);
    CUSBDeviceInfo info(2);
    const QueryResult result = QueryDeviceCapabilities(
        bus, bus.GetPath(port), std::string(Ids::kGenericTraceInterfaceClass), info);
    EXPECT_EQ(result.outcome, QueryOutcome::Complete);
    EXPECT_TRUE(info.noDetails);
    EXPECT_EQ(info.productName, "Tevora Generic Trace USB Driver");
    EXPECT_EQ(info.interfaceName, "Trace");
    EXPECT_EQ(info.productId, 0xFFFF);
    EXPECT_EQ(info.vendorId, Ids::kVendorId);
    EXPECT_EQ(info.portType, -1);
}

TEST(BuildDeviceList, ListsClassesInTableOrderAndReportsWhatCannotBeListed)
{
    CSimBus bus;
    const auto plug = [&bus](std::string_view interfaceClass) {
        const uint32_t port = bus.Plug(std::make_shared<CSimIdentityDevice>(), interfaceClass);
        return USBDeviceEntry{bus.GetPath(port), std::string(interfaceClass)};
    };
    // Ports number from 1 in plug order, so vessit is 1, first 2, generic 3, second 4 and quorra
    // 5; the fault below on port 4 therefore hits the second instrument.
    const USBDeviceEntry vessit = plug(Ids::kVessitInterfaceClass);
    const USBDeviceEntry first = plug(Ids::kWinUsbInterfaceClass);
    const USBDeviceEntry generic = plug(Ids::kGenericDriverInterfaceClass);
    const USBDeviceEntry second = plug(Ids::kWinUsbInterfaceClass);
    const USBDeviceEntry quorra = plug(Ids::kQuorraInterfaceClass);

    CFactoryRecorder factory;
    // Entries come grouped in class-table order, with plug order kept within a class, so vessit,
    // plugged first, comes last; a clean listing reports nothing.
    EXPECT_EQ(BuildDeviceList(bus, factory),
              (std::vector<USBDeviceEntry>{first, second, generic, quorra, vessit}));
    EXPECT_TRUE(factory.Take().empty());

    bus.FailEnumeration(Ids::kGenericDriverInterfaceClass, SimErrors::kIoError);
    bus.InjectFault(4, SimFault::Enumerate, ENXIO);  // the second instrument cannot be read
    // A class whose enumeration fails and a device that cannot be read are both dropped; each is
    // reported as a USBError under slot 0xFF, the unreadable device first because its class comes
    // first in the table.
    EXPECT_EQ(BuildDeviceList(bus, factory), (std::vector<USBDeviceEntry>{first, quorra, vessit}));
    using Report = CFactoryRecorder::Report;
    using Kind = CFactoryRecorder::Kind;
    EXPECT_EQ(
        factory.Take(),
        (std::vector<Report>{
            {Kind::USBError, 0xFF, {USBResultCode::BuildDeviceListFailed, ENXIO}},
            {Kind::USBError, 0xFF, {USBResultCode::BuildDeviceListFailed, SimErrors::kIoError}}}));
}

}  // namespace
