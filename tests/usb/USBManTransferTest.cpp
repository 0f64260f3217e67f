/*
 * Checks transfers through the USB manager against two simulated devices: an instrument that
 * speaks framed control messages, and an identity device with interrupt and bulk pipes.
 * TransferTest plugs a device and takes its slot from the arrival report. Its Exchange writes a
 * frame asynchronously and pumps events until the stream recorder holds both the write's
 * completion and a new answer. Failures come back either as thrown XUSBException results, turned
 * into values by Thrown, or as results recorded on the stream. The cases cover opening, closing
 * with reads pending, write sizes and time limits, unplugging, and a lost read re-arm.
 */
#include "ManagerFixture.h"
#include "SimIdentityDevice.h"

#include "sim/bus/SimErrors.h"
#include "sim/bus/SimFault.h"
#include "sim/hosted/SimLumaroDevice.h"
#include "sim/lumaro/WireFrame.h"
#include "tests/support/Frames.h"
#include "usb/USBException.h"
#include "usb/WakeFrame.h"
#include "usb/platform/SystemErrorText.h"
#include "usb/platform/TimedOutError.h"

#include <gtest/gtest.h>

#include <functional>
#include <numeric>
#include <thread>
#include <vector>

namespace {

using namespace Mirlo::USB;
using namespace Mirlo::Test;
using Kind = CFactoryRecorder::Kind;
using Report = CFactoryRecorder::Report;
using Written = CStreamRecorder::Written;
using Platform::CSimLumaroDevice;
using Platform::SimFault;
namespace SimErrors = Platform::SimErrors;
using Bytes = std::vector<uint8_t>;

// Protocol and message ids used in frames built for the simulated instrument and in the checks on
// its replies.
constexpr uint32_t kCtrl = 7;
constexpr uint32_t kQryVersion = 0;
constexpr uint32_t kRpyVersion = 1;
constexpr uint32_t kQryProtocol = 2;
constexpr uint32_t kReqReboot = 4;
// Sent as the body of the reboot request and later read back as both the slot's runMode and the
// mode in the version reply.
constexpr uint8_t kUpdateMode = 4;
// Endpoint addresses of the bulk pipes; the high bit marks the IN direction, matching the pipe
// list built in the opening test.
constexpr uint8_t kBulkIn = 0x82;
constexpr uint8_t kBulkOut = 0x02;
constexpr USBResult kSuccess{USBResultCode::Success, 0};

// The running firmware as a version reply tells it (u8, u8, u16, then the mode).
uint8_t ModeIn(const Bytes& reply)
{
    // Byte 4 of the body follows two one-byte fields and one two-byte field; a frame that does not
    // split or is too short gives 0xFF after the expectation has flagged it.
    const auto parts = SplitFrame(reply);
    EXPECT_TRUE(parts && parts->protocolId == kCtrl && parts->msgId == kRpyVersion);
    return parts && parts->body.size() > 4 ? parts->body[4] : 0xFF;
}

// Turns a thrown XUSBException into the result it carries and a normal return into kSuccess, so
// each test compares a single value; other exceptions pass through.
USBResult Thrown(const std::function<void()>& call)
{
    try {
        call();
    } catch (const XUSBException& failure) {
        return failure.GetResult();
    }
    return kSuccess;
}

// Reboots take the instrument off the bus long enough for a scan to notice.
::Sim::Config NoticeableReboots()
{
    ::Sim::Config config;
    // Eight settle times off the bus, far longer than the debounce, so the scan following the
    // departure finds the instrument gone before it returns.
    config.timing.offBusMs = 8 * kScaledScans.settle.count();
    return config;
}

class TransferTest : public ManagerTest {
protected:
    // Plugs the device in and waits for its arrival; its slot is the report's.
    uint8_t Arrive(std::shared_ptr<Platform::ISimDevice> device)
    {
        // Remembered so the test can later unplug the device or inject faults on its port.
        port = Plug(std::move(device));
        EXPECT_TRUE(PumpUntilReports(1));
        const std::vector<Report> reports = factory.Take();
        EXPECT_EQ(reports.size(), 1u);
        // 0xFF when no arrival came, after the expectations above have failed.
        return reports.empty() ? 0xFF : reports.front().slot;
    }

    // Sends a frame and waits until its write is done and the answer has come.
    Bytes Exchange(uint8_t slot, const Bytes& frame, uint64_t tag)
    {
        // Counts taken before the write, so growth in both lists marks this exchange's completion
        // and answer.
        const size_t answers = stream.With([](auto& s) { return s.frames.size(); });
        const size_t writes = stream.With([](auto& s) { return s.written.size(); });
        const int32_t sequence =
            manager->WriteAsync(slot, frame.data(), static_cast<uint32_t>(frame.size()), tag);
        EXPECT_TRUE(PumpEventsUntil([&] {
            return stream.With(
                [&](auto& s) { return s.frames.size() > answers && s.written.size() > writes; });
        }));
        return stream.With([&](auto& s) {
            // The newest completion must be a full-size success with this call's tag and the
            // sequence WriteAsync returned.
            EXPECT_EQ(s.written.back(),
                      (Written{kSuccess, static_cast<uint32_t>(frame.size()), tag, sequence}));
            return s.frames.back();
        });
    }

    // Bus port of the device Arrive last plugged.
    uint32_t port = 0;
};

TEST_F(TransferTest, TalksCtrlWithTheInstrumentAndFindsItAgainAfterItsReboot)
{
    auto lumaro = std::make_shared<CSimLumaroDevice>(NoticeableReboots());
    const uint8_t slot = Arrive(lumaro);
    EXPECT_EQ(manager->GetDeviceInfo(slot)->productName, "Lumaro");
    EXPECT_EQ(manager->GetDeviceInfo(slot)->runMode, 0);

    manager->OpenPort(slot, stream, true);
    const Bytes query = MakeFrame(kCtrl, 0, kQryVersion);
    // Three exchanges in a row, each with its own tag, all finding the instrument in mode 0.
    for (uint64_t tag = 1; tag <= 3; ++tag)
        EXPECT_EQ(ModeIn(Exchange(slot, query, tag)), 0);

    const Bytes reboot = MakeFrame(kCtrl, 0, kReqReboot, Bytes{kUpdateMode});
    // Asks the instrument to reboot into update mode; it leaves the bus and comes back, so no
    // answer is awaited.
    manager->WriteAsync(slot, reboot.data(), static_cast<uint32_t>(reboot.size()), 4);
    ASSERT_TRUE(PumpUntilReports(2));
    // Removal and arrival in the same slot; the open stream is closed once along the way.
    EXPECT_EQ(factory.Take(),
              (std::vector<Report>{{Kind::Removed, slot, {}}, {Kind::Arrived, slot, {}}}));
    EXPECT_EQ(stream.With([](auto& s) { return s.closed; }), 1);
    EXPECT_EQ(manager->GetDeviceInfo(slot)->runMode, kUpdateMode);

    EXPECT_TRUE(stream.With([](auto& s) { return s.errors.empty(); }))
        << "a read that cannot be re-armed once the instrument has left is no error";
    manager->OpenPort(slot, stream, true);
    // The reopened session talks to the rebooted firmware, which now reports update mode.
    EXPECT_EQ(ModeIn(Exchange(slot, query, 5)), kUpdateMode);
    manager->ClosePort(slot);
    EXPECT_FALSE(manager->IsOpen(slot));
}

TEST_F(TransferTest, ClosingWithAReadPendingWakesTheInstrumentAndSwallowsItsAnswer)
{
    auto lumaro = std::make_shared<CSimLumaroDevice>();
    const uint8_t slot = Arrive(lumaro);
    manager->OpenPort(slot, stream, true);

    const auto start = CScanCounter::Clock::now();
    // Closing wakes the instrument so its answer completes the pending read; 500 ms is the bound
    // for that to happen.
    manager->ClosePort(slot);
    EXPECT_LT(CScanCounter::Clock::now() - start, 500ms) << "the answer ended the read";

    std::vector<::Sim::WireFrame> wire;
    lumaro->Inspect([&](::Sim::CSimLumaro& instrument) { wire = instrument.GetWire(); });
    // The wake frame is first on the wire, then the instrument's version reply to it.
    ASSERT_EQ(wire.size(), 2u);
    const WakeFrame wake;
    EXPECT_EQ(wire[0].bytes, Bytes(wake.Data(), wake.Data() + wake.Size()));
    EXPECT_EQ(wire[1].msgId, kRpyVersion);

    // Pumping leaves time for anything from the closed session to show up on the stream; none
    // should.
    PumpFor(50ms);
    stream.With([](auto& s) {
        EXPECT_TRUE(s.frames.empty());
        EXPECT_TRUE(s.errors.empty());
        EXPECT_TRUE(s.written.empty()) << "the wake frame is written synchronously, untold";
    });
    EXPECT_FALSE(manager->IsOpen(slot));
    EXPECT_TRUE(manager->IsSlotUsed(slot));
}

// Closed while the instrument works on a request, the wake frame's answer queues behind that
// request's: closing reads on until it has swallowed both, so the next open finds nothing waiting.
TEST_F(TransferTest, ClosingDuringARequestLeavesNoAnswerForTheNextOpen)
{
    ::Sim::Config slow;
    // Each reply takes 100 ms, so closing happens while the protocol query is still being handled.
    slow.timing.replyMs = 100;
    const uint8_t slot = Arrive(std::make_shared<CSimLumaroDevice>(slow));
    manager->OpenPort(slot, stream, true);
    const Bytes protocols = MakeFrame(kCtrl, 0, kQryProtocol);
    manager->WriteAsync(slot, protocols.data(), static_cast<uint32_t>(protocols.size()), 1);
    ASSERT_TRUE(
        PumpEventsUntil([&] { return stream.With([](auto& s) { return !s.written.empty(); }); }));
    manager->ClosePort(slot);

    manager->OpenPort(slot, stream, true);
    // 400 ms covers both delayed replies, to the query and to the wake frame, arriving if closing
    // had not swallowed them.
    PumpFor(400ms);
    stream.With([](auto& s) {
        EXPECT_TRUE(s.frames.empty()) << "an answer meant for the closed session came";
        EXPECT_TRUE(s.errors.empty());
    });
    // The first answer the new session sees belongs to its own query.
    EXPECT_EQ(ModeIn(Exchange(slot, MakeFrame(kCtrl, 0, kQryVersion), 2)), 0);
    manager->ClosePort(slot);
}

TEST_F(TransferTest, UnpluggingWithAReadPendingClosesTheSlotWithoutAWordAboutTheRead)
{
    const uint8_t slot = Arrive(std::make_shared<CSimIdentityDevice>());
    manager->OpenPort(slot, stream, true);
    // Unplugged while the read armed by OpenPort is still pending.
    bus.Unplug(port);
    ASSERT_TRUE(PumpUntilReports(1));
    EXPECT_EQ(factory.Take(), (std::vector<Report>{{Kind::Removed, slot, {}}}));
    stream.With([](auto& s) {
        EXPECT_EQ(s.closed, 1);
        EXPECT_TRUE(s.frames.empty());
        EXPECT_TRUE(s.errors.empty());
        EXPECT_TRUE(s.written.empty());
    });
    EXPECT_FALSE(manager->IsSlotUsed(slot));
    EXPECT_EQ(manager->GetDeviceInfo(slot), nullptr);
}

TEST_F(TransferTest, AnAsynchronousWriteTakesAtMostOneBufferFullAndOwnsACopy)
{
    auto lumaro = std::make_shared<CSimLumaroDevice>();
    const uint8_t slot = Arrive(lumaro);
    manager->OpenPort(slot, stream, false);

    // One byte more than a buffer, filled with a counting pattern so a wrong or stale copy would
    // show on the wire.
    Bytes data(USBDeviceSlot::kBufferSize + 1);
    std::iota(data.begin(), data.end(), uint8_t{0});
    const int32_t first = manager->WriteAsync(slot, data.data(), 10, 1);
    // 49,153 bytes are refused with system code 0; 49,152 bytes fit.
    EXPECT_EQ(Thrown([&] { manager->WriteAsync(slot, data.data(), 49'153, 2); }),
              (USBResult{USBResultCode::BulkWriteFailed, 0}));
    const int32_t full = manager->WriteAsync(slot, data.data(), 49'152, 3);
    // Sequence numbers are consecutive across accepted writes only.
    EXPECT_EQ(full, first + 1) << "the refused write took no number";
    const Bytes sent(data.begin(), data.begin() + 49'152);
    // Overwrites the caller's buffer before the write completes; the wire must still carry the
    // original bytes, proving the manager copied them.
    std::fill(data.begin(), data.end(), uint8_t{0xEE});

    ASSERT_TRUE(PumpEventsUntil(
        [&] { return stream.With([](auto& s) { return s.written.size() == 2; }); }));
    EXPECT_EQ(stream.With([](auto& s) { return s.written; }),
              (std::vector<Written>{{kSuccess, 10, 1, first}, {kSuccess, 49'152, 3, full}}));
    std::vector<::Sim::WireFrame> wire;
    lumaro->Inspect([&](::Sim::CSimLumaro& instrument) { wire = instrument.GetWire(); });
    ASSERT_EQ(wire.size(), 2u);
    EXPECT_EQ(wire[1].bytes, sent);
}

TEST_F(TransferTest, CallsOnASlotThatCannotTakeThemAreRefused)
{
    auto device = std::make_shared<CSimIdentityDevice>();
    const uint8_t slot = Arrive(device);
    manager->OpenPort(slot, stream, true);
    // OpenPort here has already armed a read, so a second one is refused.
    EXPECT_EQ(Thrown([&] { manager->ReadAsync(slot); }),
              (USBResult{USBResultCode::ReadAlreadyPending, 0}));
    EXPECT_EQ(GetResultText({USBResultCode::ReadAlreadyPending, 0}),
              "Unable to start an async bulk read: A read already sent out");
    CStreamRecorder second;
    // A second open of an open slot fails without disturbing it: it stays open and not busy, and
    // keeps reporting to the first stream.
    EXPECT_EQ(Thrown([&] { manager->OpenPort(slot, second, true); }),
              (USBResult{USBResultCode::OpenFailed, 0}));
    EXPECT_TRUE(manager->IsOpen(slot));
    EXPECT_FALSE(manager->GetDeviceInfo(slot)->busy);
    device->Link().SendIn(CSimIdentityDevice::kInterruptIn, Bytes{9});
    ASSERT_TRUE(PumpEventsUntil([&] {
        return stream.With([](auto& s) { return !s.interrupts.empty(); });
    })) << "the slot still reports to its first stream";
    EXPECT_TRUE(second.With([](auto& s) { return s.interrupts.empty(); }));

    const Bytes frame(18);
    // Slot 3 is free, and 20 and 0xFF are out of range; read and write calls throw, while
    // SetDeviceBusy and ClosePort on them return quietly.
    for (const uint8_t notOpen : {uint8_t{3}, uint8_t{20}, uint8_t{0xFF}}) {
        SCOPED_TRACE(int{notOpen});
        EXPECT_EQ(Thrown([&] { manager->ReadAsync(notOpen); }).code, USBResultCode::BulkReadFailed);
        EXPECT_EQ(Thrown([&] { manager->WriteAsync(notOpen, frame.data(), 18, 0); }).code,
                  USBResultCode::BulkWriteFailed);
        EXPECT_EQ(Thrown([&] { manager->WriteSync(notOpen, frame.data(), 18); }).code,
                  USBResultCode::BulkWriteFailed);
        EXPECT_EQ(manager->GetDeviceInfo(notOpen), nullptr);
        manager->SetDeviceBusy(notOpen, true);
        manager->ClosePort(notOpen);
    }
    EXPECT_EQ(Thrown([&] { manager->OpenPort(0xFF, stream, true); }).code,
              USBResultCode::OpenFailed);
}

TEST_F(TransferTest, WriteFailuresAreReportedUntilTheSlotCloses)
{
    const uint8_t slot = Arrive(std::make_shared<CSimIdentityDevice>());
    manager->OpenPort(slot, stream, true);
    // Makes the next completion on bulk OUT fail with EPROTO.
    bus.InjectFault(port, SimFault::CompleteTransfer, EPROTO, 1, kBulkOut);
    const Bytes frame(18, 0x5A);
    const int32_t sequence = manager->WriteAsync(slot, frame.data(), 18, 7);
    ASSERT_TRUE(
        PumpEventsUntil([&] { return stream.With([](auto& s) { return !s.written.empty(); }); }));
    EXPECT_EQ(stream.With([](auto& s) { return s.written; }),
              (std::vector<Written>{{{USBResultCode::BulkWriteFailed, EPROTO}, 0, 7, sequence}}));
    EXPECT_EQ(manager->WriteSync(slot, frame.data(), 18), 18u);

    bus.Unplug(port);
    // Right after the unplug, before the removal is reported, writes fail at once with the
    // device-gone code.
    EXPECT_EQ(Thrown([&] { manager->WriteSync(slot, frame.data(), 18); }),
              (USBResult{USBResultCode::BulkWriteFailed, SimErrors::kDeviceGone}));
    EXPECT_EQ(Thrown([&] { manager->WriteAsync(slot, frame.data(), 18, 8); }),
              (USBResult{USBResultCode::BulkWriteFailed, SimErrors::kDeviceGone}));
    ASSERT_TRUE(PumpUntilReports(1));
    // Those thrown failures add nothing to the stream's write records.
    EXPECT_EQ(stream.With([](auto& s) { return s.written.size(); }), 1u);
}

// A device that hangs on the bus takes no more data: each write fails once the write limit has
// passed, and closing does not wait for the device again.
TEST_F(TransferTest, WritesToADeviceThatTakesNoMoreDataFailWithinTheWriteLimit)
{
    constexpr TransferLimits kLimits{300ms};
    // A 300 ms write limit for this manager.
    MakeManager(kScaledScans, 20, kLimits);
    auto device = std::make_shared<CSimIdentityDevice>();
    const uint8_t slot = Arrive(device);
    manager->OpenPort(slot, stream, true);
    // Bulk OUT stops accepting data, so every write waits until the limit runs out.
    device->Link().StopTakingData(kBulkOut);
    const Bytes frame(18, 0x5A);
    const USBResult timedOut{USBResultCode::BulkWriteFailed, Platform::TimedOutError()};
    EXPECT_EQ(GetResultText(timedOut),
              "Bulk pipe write failed: " + Platform::SystemErrorText(Platform::TimedOutError()));

    const auto start = CScanCounter::Clock::now();
    const int32_t sequence = manager->WriteAsync(slot, frame.data(), 18, 1);
    ASSERT_TRUE(
        PumpEventsUntil([&] { return stream.With([](auto& s) { return !s.written.empty(); }); }));
    const auto failedAfter = CScanCounter::Clock::now() - start;
    // The failure comes between one and two write limits, 300 to 600 ms here.
    EXPECT_GE(failedAfter, kLimits.write);
    EXPECT_LT(failedAfter, 2 * kLimits.write);
    EXPECT_EQ(stream.With([](auto& s) { return s.written; }),
              (std::vector<Written>{{timedOut, 0, 1, sequence}}));

    const auto blocking = CScanCounter::Clock::now();
    EXPECT_EQ(Thrown([&] { manager->WriteSync(slot, frame.data(), 18); }), timedOut);
    EXPECT_LT(CScanCounter::Clock::now() - blocking, 2 * kLimits.write);

    const auto closing = CScanCounter::Clock::now();
    manager->ClosePort(slot);
    // Half a limit, 150 ms here, is the bound; a second wait on the stalled pipe would exceed it.
    EXPECT_LT(CScanCounter::Clock::now() - closing, kLimits.write / 2)
        << "closing waited for the device again";
    EXPECT_FALSE(manager->IsOpen(slot));
}

// A driver that ignores the abort of a read (and a device that never answers the wake frame) must
// neither hold the window nor leave the read's completion to the next session: closing gives up
// on it within its bound, and what the read brings later reaches nobody.
TEST_F(TransferTest, AReadThatIgnoresItsAbortIsParkedAndTheSlotOpensAgainAtOnce)
{
    constexpr TransferLimits kLimits{300ms};
    MakeManager(kScaledScans, 20, kLimits);
    auto device = std::make_shared<CSimIdentityDevice>();
    const uint8_t slot = Arrive(device);
    // The pending read on bulk IN ignores the cancel that closing sends, and the device answers
    // nothing to the wake frame.
    bus.InjectFault(port, SimFault::IgnoreCancel, SimErrors::kIoError, 1, kBulkIn);
    manager->OpenPort(slot, stream, true);

    const auto closing = CScanCounter::Clock::now();
    manager->ClosePort(slot);
    // The previous write's wait, the wake frame's write, its answer's wait and the cancel's wait.
    EXPECT_LT(CScanCounter::Clock::now() - closing, 100ms + kLimits.write + 500ms + 100ms);
    EXPECT_FALSE(manager->IsOpen(slot));

    // Reopening straight away must work even though the old read has not ended.
    manager->OpenPort(slot, stream, true);
    bus.EndIgnoredCancels(port);
    const Bytes frame = {1, 2, 3, 4};
    // Once cancels are honoured again, one frame arrives; it must reach the new session's read
    // only, not complete the parked one as well.
    device->Link().SendIn(kBulkIn, frame);
    ASSERT_TRUE(
        PumpEventsUntil([&] { return stream.With([](auto& s) { return !s.frames.empty(); }); }));
    PumpFor(50ms);
    stream.With([&](auto& s) {
        EXPECT_EQ(s.frames, std::vector<Bytes>{frame}) << "only the new session's read";
        EXPECT_TRUE(s.errors.empty());
    });
    manager->ClosePort(slot);
}

// Should the system fail to end a write in time, the next write gives up waiting for it at the
// write limit all the same.
TEST_F(TransferTest, AWriteWaitsNoLongerThanTheWriteLimitForThePreviousOne)
{
    constexpr TransferLimits kLimits{100ms};
    MakeManager(kScaledScans, 20, kLimits);
    auto device = std::make_shared<CSimIdentityDevice>();
    const uint8_t slot = Arrive(device);
    manager->OpenPort(slot, stream, true);
    // The bus, which ends transfers, stands still for a while.
    device->Link().Schedule(0ms,
                            [stall = 5 * kLimits.write] { std::this_thread::sleep_for(stall); });
    const Bytes frame(18, 0x5A);

    const int32_t first = manager->WriteAsync(slot, frame.data(), 18, 1);
    const auto start = CScanCounter::Clock::now();
    EXPECT_EQ(Thrown([&] { manager->WriteAsync(slot, frame.data(), 18, 2); }),
              (USBResult{USBResultCode::BulkWriteFailed, Platform::TimedOutError()}));
    const auto waited = CScanCounter::Clock::now() - start;
    EXPECT_GE(waited, kLimits.write);
    // The second write gives up after at least one limit and well before the 500 ms stall ends.
    EXPECT_LT(waited, 4 * kLimits.write);

    ASSERT_TRUE(
        PumpEventsUntil([&] { return stream.With([](auto& s) { return !s.written.empty(); }); }));
    EXPECT_EQ(stream.With([](auto& s) { return s.written; }),
              (std::vector<Written>{{kSuccess, 18, 1, first}}))
        << "the write given up on is not reported";
}

TEST_F(TransferTest, InterruptDataArrivesAndAReadThatCannotBeRearmedEndsReading)
{
    auto device = std::make_shared<CSimIdentityDevice>();
    const uint8_t slot = Arrive(device);
    manager->OpenPort(slot, stream, true);

    device->Link().SendIn(CSimIdentityDevice::kInterruptIn, Bytes{1, 2, 3});
    ASSERT_TRUE(PumpEventsUntil(
        [&] { return stream.With([](auto& s) { return !s.interrupts.empty(); }); }));
    EXPECT_EQ(stream.With([](auto& s) { return s.interrupts; }), (std::vector<Bytes>{{1, 2, 3}}));

    const Bytes frame = MakeFrame(kCtrl, 0, kRpyVersion, Bytes(16, 1));
    // From here on, posting a completion fails; the frame read next is still delivered, but
    // re-arming its read fails.
    bus.FailPosts(SimErrors::kIoError);
    device->Link().SendIn(kBulkIn, frame);
    ASSERT_TRUE(
        PumpEventsUntil([&] { return stream.With([](auto& s) { return !s.errors.empty(); }); }));
    // With no read re-armed, this second frame must not reach the stream.
    device->Link().SendIn(kBulkIn, frame);
    PumpFor(50ms);
    stream.With([&](auto& s) {
        EXPECT_EQ(s.frames, std::vector<Bytes>{frame}) << "no read after the lost re-arm";
        EXPECT_EQ(s.errors, (std::vector<USBResult>{
                                {USBResultCode::PostMessageFailed, SimErrors::kIoError}}));
        EXPECT_EQ(s.results, (std::vector<USBResult>{kSuccess, kSuccess}));
    });
}

// One device per case; each gets the next slot.
struct OpenCase {
    // Label shown in the trace of each case.
    const char* name;
    // Pipes the simulated device offers.
    std::vector<Platform::PipeInfo> pipes;
    std::string_view interfaceClass;
    // Fault injected before opening, if any.
    std::optional<SimFault> fault;
    // Result OpenPort is expected to throw.
    USBResult thrown;
};

TEST_F(TransferTest, OpeningFailsCleanlyWhenTheDeviceLacksAPipeOrAStepFails)
{
    using Platform::PipeType;
    const Platform::PipeInfo interrupt{PipeType::Interrupt, 0x81, 16};
    const Platform::PipeInfo bulkIn{PipeType::Bulk, 0x82, 512};
    const Platform::PipeInfo bulkOut{PipeType::Bulk, 0x02, 512};
    const std::vector<Platform::PipeInfo> all{interrupt, bulkIn, bulkOut};
    const std::string_view winUSB = Ids::kWinUsbInterfaceClass;
    const OpenCase cases[] = {
        {"no interrupt pipe", {bulkIn, bulkOut}, winUSB, {}, {USBResultCode::OpenFailed, 0}},
        {"no bulk IN pipe", {interrupt, bulkOut}, winUSB, {}, {USBResultCode::OpenFailed, 0}},
        {"no bulk OUT pipe", {interrupt, bulkIn}, winUSB, {}, {USBResultCode::OpenFailed, 0}},
        {"no pipes", {}, winUSB, {}, {USBResultCode::OpenFailed, 0}},
        {"open fails",
         all,
         winUSB,
         SimFault::Open,
         {USBResultCode::OpenFailed, SimErrors::kIoError}},
        {"pipes cannot be listed",
         all,
         winUSB,
         SimFault::QueryPipes,
         {USBResultCode::OpenFailed, SimErrors::kIoError}},
        {"zero-length packets cannot be set",
         all,
         winUSB,
         SimFault::SetPolicy,
         {USBResultCode::OpenFailed, SimErrors::kIoError}},
        {"the first read cannot start",
         all,
         winUSB,
         SimFault::StartTransfer,
         {USBResultCode::BulkReadFailed, SimErrors::kIoError}},
        {"an older driver's device whose driver answers nothing",
         all,
         Ids::kQuorraInterfaceClass,
         {},
         {USBResultCode::InterruptReadFailed, SimErrors::kStalled}},
    };
    // Each case's device keeps its slot after the failure, so devices pile up in consecutive
    // slots.
    for (const OpenCase& c : cases) {
        SCOPED_TRACE(c.name);
        const uint32_t plugged =
            Plug(std::make_shared<CSimIdentityDevice>(CSimIdentityDevice::Identity(), c.pipes),
                 c.interfaceClass);
        ASSERT_TRUE(PumpUntilScanned());
        factory.Take();
        // Ports count from 1 and each case plugs the next one, so port n is taken to sit in slot
        // n-1.
        const auto slot = static_cast<uint8_t>(plugged - 1);
        ASSERT_TRUE(manager->IsSlotUsed(slot));
        if (c.fault)
            bus.InjectFault(plugged, *c.fault, SimErrors::kIoError, 1,
                            *c.fault == SimFault::StartTransfer ? kBulkIn : 0);

        CStreamRecorder failing;
        EXPECT_EQ(Thrown([&] { manager->OpenPort(slot, failing, true); }), c.thrown);
        EXPECT_FALSE(manager->IsOpen(slot));
        if (c.fault) {
            // The retry succeeds, so the injected fault hits only the first attempt.
            manager->OpenPort(slot, failing, true);  // nothing of the failed attempt is left over
            EXPECT_TRUE(manager->IsOpen(slot));
            manager->ClosePort(slot);
        }
        // A failed open produces no report to the factory.
        EXPECT_TRUE(factory.Take().empty());
    }
}

}  // namespace
