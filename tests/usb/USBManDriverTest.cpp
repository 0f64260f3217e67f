// The manager's driver path over the simulated bus: an older instrument behind its older driver,
// queried, opened, talked to in Ctrl frames through the completion queue, heard through its
// driver's event records, and closed, through the real manager and its threads.
#include "ManagerFixture.h"

#include "tests/support/EventLoop.h"
#include "usb/USBException.h"
#include "usb/WakeFrame.h"
#include "usb/ids/DriverCodes.h"
#include "usb/platform/CompletionQueue.h"
#include "usb/platform/sim/SimDriverInstrument.h"
#include "usb/platform/sim/SimErrors.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>

namespace Mirlo::Test {
namespace {

using USB::USBResult;
using USB::USBResultCode;
using USB::XUSBException;
using USB::Platform::CSimDriverInstrument;
using USB::Platform::SimDriverConfig;
using USB::Platform::SimFault;
namespace SimErrors = USB::Platform::SimErrors;
namespace Codes = USB::Ids::DriverCodes;

constexpr USBResult kSuccess{USBResultCode::Success, 0};

USBResult Thrown(const std::function<void()>& call)
{
    try {
        call();
    } catch (const XUSBException& failure) {
        return failure.GetResult();
    }
    return kSuccess;
}

class DriverPathTest : public ManagerTest {
protected:
    // Plugs an older instrument in under the Quorra driver's class and scans; its slot.
    uint8_t PlugOlder(SimDriverConfig config = {})
    {
        instrument = std::make_shared<CSimDriverInstrument>(std::move(config));
        port = Plug(instrument, USB::Ids::kQuorraInterfaceClass);
        EXPECT_TRUE(PumpUntilScanned());
        return static_cast<uint8_t>(port - 1);
    }

    bool PumpUntilStream(const std::function<bool(CStreamRecorder&)>& done)
    {
        return PumpEventsUntil([&] { return stream.With(done); });
    }

    std::shared_ptr<CSimDriverInstrument> instrument;
    uint32_t port = 0;
};

TEST_F(DriverPathTest, QueryAsksTheDriverEverythingAndTheDeviceArrives)
{
    const uint8_t slot = PlugOlder();
    ASSERT_TRUE(PumpUntilReports(1));
    EXPECT_EQ(factory.Take(),
              (std::vector<CFactoryRecorder::Report>{{CFactoryRecorder::Kind::Arrived, slot, {}}}));
    const USB::CUSBDeviceInfo& info = *manager->GetDeviceInfo(slot);
    EXPECT_FALSE(info.noDetails);
    EXPECT_EQ(info.vendorId, USB::Ids::kVendorId);
    EXPECT_EQ(info.productId, USB::Ids::kQuorraProductId);
    EXPECT_EQ(info.interfaceName, "Control");
    EXPECT_EQ(info.portType, 1);
    EXPECT_EQ(info.description, "Quorra control port");
    EXPECT_EQ(info.serialNumber, "20417003");
    EXPECT_FALSE(info.manufacturer.empty());
    EXPECT_EQ(info.maxMessageSize, 49'152u);
    EXPECT_TRUE(info.usesDriverEvents);
}

TEST_F(DriverPathTest, QueryOutcomesByWhatTheDriverAnswers)
{
    struct Case {
        const char* name;
        std::string driverName;
        std::set<uint32_t> refused;
        bool arrives;
        bool noDetails;
    };
    const Case cases[] = {
        {"the generic driver", "TEVORUSB.SYS v2", {}, true, true},
        {"a driver that cannot name itself", "QUORRA", {Codes::kDriverName}, true, true},
        // Taken at its first 254 bytes, which name no generic driver: asked everything.
        {"a name that fills the whole buffer", std::string(255, 'Q'), {}, true, false},
        {"a name longer than the buffer fails like any failed call",
         std::string(256, 'Q'),
         {},
         true,
         true},
        {"one step fails: every other is still asked, and the record is incomplete",
         "QUORRA",
         {Codes::kSerialNumberIndex},
         false,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SimDriverConfig config;
        config.driverName = c.driverName;
        config.refusedCodes = c.refused;
        const uint8_t slot = PlugOlder(config);
        PumpFor(50ms);
        EXPECT_EQ(factory.Count(CFactoryRecorder::Kind::Arrived), c.arrives ? 1u : 0u);
        ASSERT_NE(manager->GetDeviceInfo(slot), nullptr);
        const USB::CUSBDeviceInfo& info = *manager->GetDeviceInfo(slot);
        EXPECT_EQ(info.noDetails, c.noDetails);
        if (!c.noDetails) {
            // Asked after the step that failed.
            EXPECT_EQ(info.description, "Quorra control port");
            EXPECT_EQ(info.productId, USB::Ids::kQuorraProductId);
        }
        bus.Unplug(port);
        ASSERT_TRUE(PumpUntilScanned());
        factory.Take();
    }
}

TEST_F(DriverPathTest, CtrlFramesBothWaysThroughTheCompletionQueueAndEventRecords)
{
    const uint8_t slot = PlugOlder();
    ASSERT_TRUE(PumpUntilReports(1));
    manager->OpenPort(slot, stream, true);
    ASSERT_TRUE(manager->IsOpen(slot));
    EXPECT_TRUE(instrument->IsEventRegistered());

    // A Ctrl version query out, asynchronously and blocking; its answers in.
    const USB::WakeFrame query;
    const int32_t sequence = manager->WriteAsync(slot, query.Data(), query.Size(), 77);
    ASSERT_TRUE(
        PumpUntilStream([](auto& s) { return s.frames.size() == 1 && !s.written.empty(); }));
    EXPECT_EQ(manager->WriteSync(slot, query.Data(), query.Size()), query.Size());
    ASSERT_TRUE(
        PumpUntilStream([](auto& s) { return s.frames.size() == 2 && s.written.size() == 2; }));
    stream.With([&](CStreamRecorder& s) {
        for (const auto& frame : s.frames)
            EXPECT_TRUE(USB::WakeFrame::IsAnswer(frame));
        EXPECT_EQ(s.written[0], (CStreamRecorder::Written{kSuccess, query.Size(), 77, sequence}));
        EXPECT_EQ(s.written[1].tag, 0u);  // the blocking write's completion, seen by the queue
        return 0;
    });

    // Event records, each 16 bytes, to the interrupt callback.
    std::array<uint8_t, 16> first{};
    first.fill(0xA1);
    std::array<uint8_t, 16> second{};
    second.fill(0xB2);
    instrument->RaiseEvent(first);
    instrument->RaiseEvent(second);
    ASSERT_TRUE(PumpUntilStream([](auto& s) { return s.interrupts.size() == 2; }));
    stream.With([&](CStreamRecorder& s) {
        EXPECT_EQ(s.interrupts[0], std::vector<uint8_t>(first.begin(), first.end()));
        EXPECT_EQ(s.interrupts[1], std::vector<uint8_t>(second.begin(), second.end()));
        EXPECT_TRUE(s.errors.empty());
        return 0;
    });

    manager->ClosePort(slot);
    EXPECT_FALSE(manager->IsOpen(slot));
    EXPECT_FALSE(instrument->IsEventRegistered());
    // Nothing of the session comes after it has closed.
    PumpFor(50ms);
    EXPECT_EQ(stream.With([](auto& s) { return s.frames.size(); }), 2u);
}

TEST_F(DriverPathTest, StaleRecordsAreDrainedBeforeTheEventIsRegistered)
{
    const uint8_t slot = PlugOlder();
    ASSERT_TRUE(PumpUntilReports(1));
    std::array<uint8_t, 16> stale{};
    stale.fill(0x5A);
    instrument->RaiseEvent(stale);
    manager->OpenPort(slot, stream, true);
    PumpFor(50ms);
    EXPECT_TRUE(stream.With([](auto& s) { return s.interrupts.empty(); }));
    manager->ClosePort(slot);
}

TEST_F(DriverPathTest, FailuresOfTheDriverPathRaiseTheirCodes)
{
    const uint8_t slot = PlugOlder();
    ASSERT_TRUE(PumpUntilReports(1));
    // Draining stale records fails.
    bus.InjectFault(port, SimFault::IoControl, SimErrors::kIoError);
    EXPECT_EQ(Thrown([&] { manager->OpenPort(slot, stream, true); }),
              (USBResult{USBResultCode::InterruptReadFailed, SimErrors::kIoError}));
    EXPECT_FALSE(manager->IsOpen(slot));
    // Registering fails: the drain's one call succeeds, the registration does not.
    SimDriverConfig refusing;
    refusing.refusedCodes = {Codes::kRegisterEvent};
    bus.Unplug(port);
    ASSERT_TRUE(PumpUntilScanned());
    const uint8_t second = PlugOlder(refusing);
    ASSERT_TRUE(PumpEventsUntil([&] { return manager->GetDeviceInfo(second) != nullptr; }));
    EXPECT_EQ(Thrown([&] { manager->OpenPort(second, stream, true); }),
              (USBResult{USBResultCode::RegisterEventFailed, SimErrors::kStalled}));
    EXPECT_FALSE(manager->IsOpen(second));
}

TEST_F(DriverPathTest, UnregisteringFailsWithCode18AndTheSlotStartsAfresh)
{
    SimDriverConfig config;
    config.refusedCodes = {Codes::kUnregisterEvent};
    const uint8_t slot = PlugOlder(config);
    ASSERT_TRUE(PumpUntilReports(1));
    manager->OpenPort(slot, stream, true);
    EXPECT_EQ(Thrown([&] { manager->ClosePort(slot); }),
              (USBResult{USBResultCode::UnregisterEventFailed, SimErrors::kStalled}));
    EXPECT_FALSE(manager->IsOpen(slot));
    EXPECT_FALSE(manager->IsSlotUsed(slot));
}

TEST_F(DriverPathTest, EventRecordsThatCannotBeReadRaiseCode9)
{
    const uint8_t slot = PlugOlder();
    ASSERT_TRUE(PumpUntilReports(1));
    manager->OpenPort(slot, stream, true);
    bus.InjectFault(port, SimFault::IoControl, SimErrors::kIoError);
    instrument->RaiseEvent({});
    ASSERT_TRUE(PumpUntilStream([](auto& s) { return !s.interrupts.empty(); }));
    stream.With([](CStreamRecorder& s) {
        EXPECT_TRUE(s.interrupts[0].empty());
        EXPECT_EQ(s.results.back(),
                  (USBResult{USBResultCode::InterruptReadFailed, SimErrors::kIoError}));
        return 0;
    });
    manager->ClosePort(slot);
}

TEST_F(DriverPathTest, ACompletionOfNoTransferOfTheSlotRaisesCode11)
{
    const uint8_t slot = PlugOlder();
    ASSERT_TRUE(PumpUntilReports(1));
    manager->OpenPort(slot, stream, true);
    auto* queue = dynamic_cast<USB::Platform::CCompletionQueue*>(services.Completions());
    ASSERT_NE(queue, nullptr);
    const int unknownRecord = 0;
    queue->Push({slot, &unknownRecord, {}});
    ASSERT_TRUE(PumpUntilStream([](auto& s) { return !s.errors.empty(); }));
    EXPECT_EQ(stream.With([](auto& s) { return s.errors[0]; }),
              (USBResult{USBResultCode::NoMatchingOverlapped, 0}));
    manager->ClosePort(slot);
}

TEST_F(DriverPathTest, AFailedReadIsTriedAgainOnlyInsideTheFirstReadWindow)
{
    const uint8_t slot = PlugOlder();
    ASSERT_TRUE(PumpUntilReports(1));
    const USB::WakeFrame query;

    // Inside the window: the next read is started and brings the answer.
    bus.InjectFault(port, SimFault::CompleteTransfer, SimErrors::kIoError, 1,
                    CSimDriverInstrument::kBulkIn);
    manager->OpenPort(slot, stream, true);
    PumpFor(20ms);
    manager->WriteSync(slot, query.Data(), query.Size());
    ASSERT_TRUE(PumpUntilStream([](auto& s) { return s.frames.size() == 1; }));

    // After it: reading ends without a word; the answer is never read.
    bus.InjectFault(port, SimFault::CompleteTransfer, SimErrors::kIoError, 1,
                    CSimDriverInstrument::kBulkIn);
    manager->WriteSync(slot, query.Data(), query.Size());  // its answer fails the pending read
    PumpFor(50ms);
    manager->WriteSync(slot, query.Data(), query.Size());
    PumpFor(50ms);
    stream.With([](CStreamRecorder& s) {
        EXPECT_EQ(s.frames.size(), 1u);
        EXPECT_TRUE(s.errors.empty());
        return 0;
    });
    manager->ClosePort(slot);
}

TEST_F(DriverPathTest, PullingTheDeviceDuringAReadClosesItsStream)
{
    const uint8_t slot = PlugOlder();
    ASSERT_TRUE(PumpUntilReports(1));
    manager->OpenPort(slot, stream, true);
    factory.Take();
    bus.Unplug(port);
    ASSERT_TRUE(PumpUntilReports(1));
    EXPECT_EQ(factory.Take(),
              (std::vector<CFactoryRecorder::Report>{{CFactoryRecorder::Kind::Removed, slot, {}}}));
    EXPECT_EQ(stream.With([](auto& s) { return s.closed; }), 1);
    EXPECT_FALSE(manager->IsSlotUsed(slot));
}

TEST_F(DriverPathTest, ABlockingWriteTheDriverDoesNotFinishFailsAtItsLimit)
{
    MakeManager(kScaledScans, 20, {2000ms, 100ms});
    const uint8_t slot = PlugOlder();
    ASSERT_TRUE(PumpUntilReports(1));
    manager->OpenPort(slot, stream, true);
    // The device stops taking data: the write stays in flight.
    instrument->StopTakingData();
    const USB::WakeFrame query;
    const USBResult thrown = Thrown([&] { manager->WriteSync(slot, query.Data(), query.Size()); });
    EXPECT_EQ(thrown.code, USBResultCode::BulkWriteFailed);
    manager->ClosePort(slot);  // cancels it; its completion still reaches the stream
    stream.With([](CStreamRecorder& s) {
        EXPECT_EQ(s.written.size(), 0u);  // closing: dropped
        return 0;
    });
}

}  // namespace
}  // namespace Mirlo::Test
