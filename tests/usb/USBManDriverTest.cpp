// The manager's driver path over the simulated bus itself: the scenarios that every back-end
// shares, and the driver's answers and failures that only the bus can make on demand.
#include "DriverPathFixture.h"
#include "usb/DriverSession.h"

#include "sim/bus/SimErrors.h"
#include "usb/platform/CompletionQueue.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace Mirlo::Test {
namespace {

using USB::Platform::SimFault;
namespace SimErrors = USB::Platform::SimErrors;
namespace Codes = USB::Ids::DriverCodes;

TEST_F(DriverPathTest, QueryAsksTheDriverEverythingAndTheDeviceArrives)
{
    ExpectQueriedInFull();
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

TEST_F(DriverPathTest, AnIncompleteQueryAfterResumeIsAskedAgainAtTheNextScan)
{
    const uint8_t slot = PlugOlder();
    ASSERT_TRUE(PumpUntilReports(1));
    factory.Take();
    bus.Suspend();
    ASSERT_TRUE(PumpUntilReports(1));
    factory.Take();

    // Just woken up, its driver cannot tell the serial number yet.
    instrument->Refuse({Codes::kSerialNumberIndex});
    bus.Resume();
    ASSERT_TRUE(PumpUntilScanned());
    EXPECT_FALSE(manager->IsSlotUsed(slot)) << "forgotten, to be asked again";
    EXPECT_EQ(factory.Size(), 0u);

    instrument->Refuse({});
    ASSERT_TRUE(PumpUntilReports(1));
    EXPECT_EQ(factory.Take(),
              (std::vector<CFactoryRecorder::Report>{{CFactoryRecorder::Kind::Arrived, slot, {}}}));
    EXPECT_EQ(manager->GetDeviceInfo(slot)->serialNumber, "20417003");
}

TEST_F(DriverPathTest, CtrlFramesBothWaysThroughTheCompletionQueueAndEventRecords)
{
    ExpectCtrlFramesBothWaysAndEventRecords();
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
    PumpFor(20ms + USB::CDriverSession::kFirstReadWindow);

    // After it: the read that follows the answer fails, and reading ends without a word; the
    // next answer is never read. The fault is the next read's: injected while the read that
    // brings the answer is in flight, it does not depend on when the GUI thread starts the next.
    bus.InjectFault(port, SimFault::CompleteTransfer, SimErrors::kIoError, 1,
                    CSimDriverInstrument::kBulkIn);
    manager->WriteSync(slot, query.Data(), query.Size());
    ASSERT_TRUE(PumpUntilStream([](auto& s) { return s.frames.size() == 1; }));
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
    ExpectPullingDuringAReadClosesTheStream();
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

TEST_F(DriverPathTest, OpeningAndClosingWithTransfersInFlightLeavesTheNextSessionWhole)
{
    const uint8_t slot = PlugOlder();
    ASSERT_TRUE(PumpUntilReports(1));
    const USB::WakeFrame query;
    for (uint32_t session = 1; session <= 30; ++session) {
        manager->OpenPort(slot, stream, true);
        manager->WriteAsync(slot, query.Data(), query.Size(), session);
        instrument->RaiseEvent({});
        manager->ClosePort(slot);
    }
    const size_t framesBefore = stream.With([](auto& s) { return s.frames.size(); });
    manager->OpenPort(slot, stream, true);
    EXPECT_EQ(manager->WriteSync(slot, query.Data(), query.Size()), query.Size());
    ASSERT_TRUE(PumpUntilStream([&](auto& s) { return s.frames.size() == framesBefore + 1; }));
    manager->ClosePort(slot);
    EXPECT_TRUE(stream.With([](auto& s) { return s.errors.empty(); }));
}

// A driver without a cancel routine keeps a read in flight after closing has cancelled it: closing
// gives up on it within its bound, and its completion, when it comes, reaches neither the closed
// session nor the next one, whose records may be made anywhere.
TEST_F(DriverPathTest, AReadThatIgnoresItsCancelIsParkedAndItsLateCompletionReachesNobody)
{
    const uint8_t slot = PlugOlder();
    ASSERT_TRUE(PumpUntilReports(1));
    bus.InjectFault(port, SimFault::IgnoreCancel, SimErrors::kIoError, 1,
                    CSimDriverInstrument::kBulkIn);
    manager->OpenPort(slot, stream, true);
    // Nothing then ends the read: the wake frame cannot be written.
    bus.InjectFault(port, SimFault::StartTransfer, SimErrors::kIoError, 1,
                    CSimDriverInstrument::kBulkOut);
    const auto closing = std::chrono::steady_clock::now();
    manager->ClosePort(slot);
    const USB::TransferLimits limits;
    EXPECT_LT(std::chrono::steady_clock::now() - closing,
              100ms + limits.driverBlockingWrite + 500ms + 100ms);

    manager->OpenPort(slot, stream, true);
    bus.EndIgnoredCancels(port);
    ExpectTheNewSessionAnsweredAlone(slot);
}

// A system that cannot make the completion queue of the older drivers.
class CNoCompletionQueue final : public CServicesRelay {
public:
    using CServicesRelay::CServicesRelay;

    USB::Platform::CompletionQueueResult CreateCompletionQueue() override
    {
        return {SimErrors::kIoError, nullptr};
    }
};

TEST(DriverPathStartTest, WithoutACompletionQueueTheProcessEndsWithMinusOne)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // -1 as the system reports it: the whole status on Windows, its low byte elsewhere.
    const auto minusOne = [](int status) {
        return status == -1 || testing::ExitedWithCode(255)(status);
    };
    EXPECT_EXIT(
        {
            USB::Platform::CSimBus bus;
            CNoCompletionQueue services(bus);
            CFactoryRecorder factory;
            USB::CUSBMan manager(factory, 20, services, kScaledScans, {});
        },
        minusOne, "");
}

}  // namespace
}  // namespace Mirlo::Test
