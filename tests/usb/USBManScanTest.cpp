/*
 * Checks how the USB manager finds devices by scanning. Devices are plugged into the fixture's
 * simulated bus, and the test pumps until a scan or a report happens. It then compares the factory
 * recorder's reports (arrival, removal, or device error with its result) against what it expects.
 * Scan times from the services' scan counter let the tests check the debounce of change broadcasts
 * and the periodic scans of resume mode against the settle and interval timings. Those checks
 * allow for timers that fire a grain early or start late. Slot handling is checked too: slots stay
 * put, and freed slots are reused lowest first.
 */
#include "ManagerFixture.h"
#include "SimIdentityDevice.h"

#include "sim/bus/SimErrors.h"
#include "sim/bus/SimFault.h"
#include "usb/USBException.h"
#include "usb/USBResult.h"
#include "usb/platform/SystemErrorText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

namespace {

using namespace Mirlo::USB;
using namespace Mirlo::Test;
using Kind = CFactoryRecorder::Kind;
using Report = CFactoryRecorder::Report;
using Platform::SimFault;
namespace SimErrors = Platform::SimErrors;

// The toolkit's timers count whole milliseconds and may fire that much early.
constexpr auto kTimerGrain = 1ms;

// Builds a simulated identity device with the given serial number, which SerialIn reads back to
// tell which device holds a slot.
std::shared_ptr<CSimIdentityDevice> Device(const std::string& serialNumber)
{
    return std::make_shared<CSimIdentityDevice>(CSimIdentityDevice::Identity(serialNumber));
}

// The serial number of the device in the slot; empty for a free slot.
std::string SerialIn(const CUSBMan& manager, uint8_t slot)
{
    const CUSBDeviceInfo* info = manager.GetDeviceInfo(slot);
    return info != nullptr ? info->serialNumber : std::string();
}

TEST_F(ManagerTest, ABurstOfBroadcastsCausesOneScanAfterTheLast)
{
    // Read from a default ScanTiming so the bound below follows the settle the manager built on
    // the next line really uses.
    const auto settle = ScanTiming{}.settle;
    MakeManager(ScanTiming{});  // the real 250 ms
    // Taken just before Plug, whose own broadcast starts the burst, so every scan has an earlier
    // broadcast to be measured from.
    std::vector<CScanCounter::Clock::time_point> broadcasts{CScanCounter::Clock::now()};
    Plug(Device("1"));  // the first broadcast
    // Nine more broadcasts 20 ms apart, each well inside the 250 ms settle, span about 180 ms, so
    // each should push the pending scan back again.
    for (int i = 0; i < 9; ++i) {
        PumpFor(20ms);
        broadcasts.push_back(CScanCounter::Clock::now());
        manager->OnDeviceChange();
    }
    // Pumping 400 ms past the first scan, more than one settle time, gives a stray second scan
    // after the last broadcast time to show up.
    ASSERT_TRUE(PumpUntilScanned());
    PumpFor(400ms);

    // Each broadcast puts the scan off by the settle time. A loaded machine may hold one pause of
    // the burst longer than that, and the scan then comes inside the burst; the pauses as
    // measured say where a scan may come, and after the last broadcast exactly one does.
    const auto& scans = services.Scans();
    for (const auto scan : scans) {
        // upper_bound finds the first broadcast later than the scan, so the one before it is the
        // latest broadcast the scan could answer; a scan before every broadcast would leave it at
        // begin and fail the next check.
        const auto before = std::ranges::upper_bound(broadcasts, scan);
        ASSERT_NE(before, broadcasts.begin());
        // One timer grain of slack: with a 250 ms settle, a scan 249 ms after its broadcast still
        // passes.
        EXPECT_GE(scan - *std::prev(before), settle - kTimerGrain);
    }
    EXPECT_EQ(std::ranges::count_if(scans, [&](auto scan) { return scan > broadcasts.back(); }), 1);
    // Ten notifications of change, yet the single device is reported once.
    EXPECT_EQ(factory.Take(), (std::vector<Report>{{Kind::Arrived, 0, {}}}));
}

TEST_F(ManagerTest, SlotsNeverMoveAndTheLowestFreedSlotIsTakenFirst)
{
    const uint32_t first = Plug(Device("A"));
    Plug(Device("B"));
    ASSERT_TRUE(PumpUntilReports(2));
    EXPECT_EQ(SerialIn(*manager, 0), "A");
    EXPECT_EQ(SerialIn(*manager, 1), "B");

    // Removing A must not shift B down; slot 0 simply becomes free.
    bus.Unplug(first);
    ASSERT_TRUE(PumpUntilReports(3));
    EXPECT_FALSE(manager->IsSlotUsed(0));
    EXPECT_EQ(SerialIn(*manager, 1), "B");

    // C takes slot 0, the lowest free slot, rather than the next unused index 2.
    Plug(Device("C"));
    ASSERT_TRUE(PumpUntilReports(4));
    EXPECT_EQ(SerialIn(*manager, 0), "C");
    EXPECT_EQ(SerialIn(*manager, 1), "B");
    EXPECT_EQ(factory.Take(), (std::vector<Report>{{Kind::Arrived, 0, {}},
                                                   {Kind::Arrived, 1, {}},
                                                   {Kind::Removed, 0, {}},
                                                   {Kind::Arrived, 0, {}}}));
}

// Paths are stable per socket: the device comes back under the path it left with.
TEST_F(ManagerTest, WithEverySlotTakenANewDeviceIsServedOnlyAfterItReturns)
{
    std::vector<uint32_t> ports;
    // Twenty devices, taken here to fill every slot, on ports kept so one can be unplugged by
    // index.
    for (int i = 0; i < 20; ++i)
        ports.push_back(Plug(Device(std::to_string(i))));
    ASSERT_TRUE(PumpUntilReports(20));
    // Drains the twenty arrivals so later comparisons see only new reports.
    factory.Take();

    // The scan sees this device but has no slot to give it, so nothing is reported.
    const uint32_t late = Plug(Device("late"));
    ASSERT_TRUE(PumpUntilScanned());
    bus.Unplug(ports[5]);
    ASSERT_TRUE(PumpUntilReports(1));
    // Freeing slot 5 and forcing another scan still does not hand the slot to the already known
    // late device.
    manager->OnDeviceChange();
    ASSERT_TRUE(PumpUntilScanned());
    EXPECT_EQ(factory.Take(), (std::vector<Report>{{Kind::Removed, 5, {}}}))
        << "the late device is known, though without a slot, and not offered again";

    bus.Unplug(late);
    ASSERT_TRUE(PumpUntilScanned());
    // Plugging back into the same port gives the device its old path, so the manager meets it as
    // new and it takes slot 5, the only free one.
    ASSERT_TRUE(bus.PlugInto(late, Device("late"), Ids::kWinUsbInterfaceClass));
    ASSERT_TRUE(PumpUntilReports(1));
    EXPECT_EQ(factory.Take(), (std::vector<Report>{{Kind::Arrived, 5, {}}}));
    EXPECT_EQ(SerialIn(*manager, 5), "late");
}

// The device is held elsewhere when scanned, in the first half, and when opened, in the second.
TEST_F(ManagerTest, ADeviceHeldByAnotherApplicationIsReportedAndKeepsItsSlot)
{
    // A device held during the scan gets a DeviceError carrying the system's busy code, yet still
    // occupies slot 0.
    const uint32_t heldAtScan = Plug(Device("1"));
    bus.SetHeldByAnotherApplication(heldAtScan, true);
    ASSERT_TRUE(PumpUntilReports(1));
    EXPECT_EQ(factory.Take(),
              (std::vector<Report>{
                  {Kind::DeviceError, 0, {USBResultCode::AlreadyOpened, SimErrors::kBusy}}}));
    EXPECT_TRUE(manager->IsSlotUsed(0));

    const uint32_t heldAtOpen = Plug(Device("2"));
    ASSERT_TRUE(PumpUntilReports(1));
    EXPECT_EQ(factory.Take(), (std::vector<Report>{{Kind::Arrived, 1, {}}}))
        << "the first device is not asked again";
    bus.SetHeldByAnotherApplication(heldAtOpen, true);
    try {
        // The thrown result has system code 0, while the report to the factory carries the busy
        // code; afterwards the slot is marked busy and stays closed.
        manager->OpenPort(1, stream, true);
        ADD_FAILURE() << "opened a device held elsewhere";
    } catch (const XUSBException& failure) {
        EXPECT_EQ(failure.GetResult(), (USBResult{USBResultCode::AlreadyOpened, 0}));
    }
    EXPECT_EQ(factory.Take(),
              (std::vector<Report>{
                  {Kind::DeviceError, 1, {USBResultCode::AlreadyOpened, SimErrors::kBusy}}}));
    EXPECT_TRUE(manager->GetDeviceInfo(1)->busy);
    EXPECT_FALSE(manager->IsOpen(1));
}

// The back-end's words on how to mend it reach the user with the system's text, unchanged.
TEST_F(ManagerTest, ADeviceThisUserMayNotOpenIsReportedWithTheBackEndsRemedy)
{
    const uint32_t port = Plug(Device("1"));
    bus.InjectFault(port, SimFault::OpenDenied, SimErrors::kPermissionDenied);
    ASSERT_TRUE(PumpUntilReports(1));
    const USBResult denied{USBResultCode::OpenFailed, SimErrors::kPermissionDenied,
                           SimErrors::kPermissionExplanation};
    EXPECT_EQ(factory.Take(), (std::vector<Report>{{Kind::DeviceError, 0, denied}}));
    // The text is the code's prefix, then the system's text for the error, a full stop, and the
    // back-end's remedy verbatim.
    EXPECT_EQ(GetResultText(denied),
              "Unable to open device: " + Platform::SystemErrorText(SimErrors::kPermissionDenied) +
                  ". " + SimErrors::kPermissionExplanation);
}

// A stalled control transfer leaves the device's own strings unread: it keeps slot 0 under the
// generic interface name, no arrival is reported, and the later broadcast does not query it again.
TEST_F(ManagerTest, AnIncompleteDeviceKeepsItsSlotSilentlyOutsideResumeMode)
{
    const uint32_t port = Plug(Device("1"));
    bus.InjectFault(port, SimFault::ControlTransfer, SimErrors::kStalled);
    ASSERT_TRUE(PumpUntilScanned());
    manager->OnDeviceChange();
    ASSERT_TRUE(PumpUntilScanned());
    EXPECT_EQ(factory.Size(), 0u) << "no arrival, and no second query";
    EXPECT_TRUE(manager->IsSlotUsed(0));
    EXPECT_EQ(manager->GetDeviceInfo(0)->productName, "WinUSB Driver");
}

TEST_F(ManagerTest, SuspendRemovesEveryDeviceAndResumeFindsThemAgainAskingIncompleteOnesAgain)
{
    Plug(Device("1"));
    const uint32_t second = Plug(Device("2"));
    ASSERT_TRUE(PumpUntilReports(2));
    // Slot 1 is opened so the test can check that suspend closes the stream exactly once.
    manager->OpenPort(1, stream, true);
    factory.Take();

    bus.Suspend();
    ASSERT_TRUE(PumpUntilReports(2));
    EXPECT_EQ(factory.Take(),
              (std::vector<Report>{{Kind::Removed, 0, {}}, {Kind::Removed, 1, {}}}));
    EXPECT_EQ(stream.With([](auto& s) { return s.closed; }), 1);
    EXPECT_FALSE(manager->IsOpen(1));

    // The fault makes the second device fail its query at resume, so it is dropped from its slot
    // instead of being kept as incomplete.
    bus.InjectFault(second, SimFault::ControlTransfer, SimErrors::kStalled);  // it wakes up slowly
    bus.Resume();
    ASSERT_TRUE(PumpUntilReports(1));
    EXPECT_EQ(factory.Take(), (std::vector<Report>{{Kind::Arrived, 0, {}}}));
    EXPECT_FALSE(manager->IsSlotUsed(1)) << "forgotten, to be asked again";
    const size_t scansBefore = services.Scans().size();
    // During resume mode the next periodic scan asks the forgotten device again and it arrives in
    // slot 1, with exactly one scan in between.
    ASSERT_TRUE(PumpUntilReports(1));
    EXPECT_EQ(factory.Take(), (std::vector<Report>{{Kind::Arrived, 1, {}}}));
    EXPECT_EQ(services.Scans().size(), scansBefore + 1) << "at the next periodic scan";
}

TEST_F(ManagerTest, AfterResumeScansPeriodicallyThenOnceMoreThenOnlyAfterBroadcasts)
{
    const auto called = CScanCounter::Clock::now();
    manager->OnResume();
    // Long enough for the whole resume mode, the closing settle scan and three intervals in which
    // no periodic scan should come.
    PumpFor(kScaledScans.resumeLength + kScaledScans.settle + 3 * kScaledScans.resumeInterval);

    const auto& scans = services.Scans();
    ASSERT_GE(scans.size(), 6u);
    // A system may start both timers late alike (under Wine a program's first timer comes a few
    // hundred milliseconds late). The resume mode began at the call at the earliest, and one
    // interval before its first scan at the latest: lower bounds count from the one, upper bounds
    // from the other.
    const auto latestStart = scans.front() - kScaledScans.resumeInterval;
    // 9/10 of an interval allows for early timers; with a 100 ms interval, a first scan 90 ms
    // after the call passes.
    EXPECT_GE(scans.front() - called, kScaledScans.resumeInterval * 9 / 10);
    for (size_t i = 0; i + 1 < scans.size(); ++i) {
        // Only scans more than half an interval before resume mode's latest possible end are
        // checked as periodic, since one near the end may be the closing settle scan.
        if (scans[i] - latestStart < kScaledScans.resumeLength - kScaledScans.resumeInterval / 2) {
            EXPECT_GE(scans[i + 1] - scans[i], kScaledScans.resumeInterval * 9 / 10) << i;
            // The i-th periodic scan (counted from 0) comes at least i+1 shortened intervals after
            // the call.
            EXPECT_GE(scans[i] - called,
                      kScaledScans.resumeInterval * 9 / 10 * static_cast<int>(i + 1))
                << i;
        }
    }
    EXPECT_GE(scans.back() - called, kScaledScans.resumeLength + kScaledScans.settle - kTimerGrain)
        << "the last scan comes a settle time after the resume mode ended";
    // The scan before the last must fall before the end of resume mode plus half an interval, or a
    // periodic scan ran after the mode ended.
    EXPECT_LT(scans[scans.size() - 2] - latestStart,
              kScaledScans.resumeLength + kScaledScans.resumeInterval / 2)
        << "no periodic scan after the resume mode";

    manager->OnDeviceChange();
    ASSERT_TRUE(PumpUntilScanned());
    PumpFor(3 * kScaledScans.resumeInterval);
    // After resume mode a broadcast brings exactly one scan and the quiet pumping adds none.
    EXPECT_EQ(services.Scans().size(), scans.size()) << "one scan for one broadcast";
}

TEST_F(ManagerTest, ABroadcastDuringResumeModeEndsThePeriodicScans)
{
    manager->OnResume();
    // Waits for the first periodic scan so the broadcast lands inside resume mode.
    ASSERT_TRUE(PumpUntilScanned());
    const auto broadcast = CScanCounter::Clock::now();
    manager->OnDeviceChange();
    ASSERT_TRUE(PumpUntilScanned());
    EXPECT_GE(services.Scans().back() - broadcast, kScaledScans.settle - kTimerGrain);
    PumpFor(3 * kScaledScans.resumeInterval);
    // Just the periodic scan and the broadcast's scan: the broadcast ended the periodic ones.
    EXPECT_EQ(services.Scans().size(), 2u);
}

}  // namespace
