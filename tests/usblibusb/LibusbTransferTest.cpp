/*
 * Tests the interface handle and transfer objects that CLibusbServices::OpenInterface returns.
 * Pipe listing, asynchronous and blocking reads and writes, the short-packet policy, abort,
 * release, unplug and per-pipe time limits are checked against what the simulated instrument saw
 * on the wire. Completion is observed through manual-reset CEventObjects handed to CreateTransfer.
 * Each test of LibusbTransferTest starts with the instrument on 1-1 and its interface open.
 */
#include "protocol/ctrl/CtrlBase.h"
#include "sim/lumaro/WireFrame.h"
#include "tests/usblibusb/LibusbFixture.h"
#include "usb/WakeFrame.h"
#include "usb/platform/EventObject.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <memory>
#include <vector>

// Pipes and transfers of an interface opened through libusb: the URBs travel over emulated usbfs
// to the simulated Lumaro and back.

namespace {

using namespace Mirlo::USB::Platform;
using namespace Mirlo::Test;
using namespace std::chrono_literals;
using Bytes = std::vector<uint8_t>;

constexpr uint8_t kInterruptIn = CUsbfsLumaro::kInterruptIn;
constexpr uint8_t kBulkIn = CUsbfsLumaro::kBulkIn;
constexpr uint8_t kBulkOut = CUsbfsLumaro::kBulkOut;

// Waits up to five seconds for one event. It returns false on a time-out or any status other than
// Signalled.
bool Signalled(CEventObject& event)
{
    CEventObject* const events[] = {&event};
    return WaitForAny(events, 5s).status == WaitStatus::Signalled;
}

class LibusbTransferTest : public LibusbFixture {
protected:
    // Every test starts with the interface opened and claimed. Resetting handle closes it and
    // frees the claim.
    void SetUp() override
    {
        lumaro.PlugIn();
        OpenResult opened = services->OpenInterface(PathOf("1-1"));
        ASSERT_EQ(opened.status, OpenStatus::Opened);
        handle = std::move(opened.handle);
    }

    // The frames that crossed the wire in that direction, as the instrument saw them.
    std::vector<Bytes> Wire(Sim::Direction direction)
    {
        std::vector<Bytes> frames;
        lumaro.Inspect([&](Sim::CSimLumaro& instrument) {
            for (const Sim::WireFrame& frame : instrument.GetWire())
                if (frame.direction == direction)
                    frames.push_back(frame.bytes);
        });
        return frames;
    }

    // The events are manual-reset: they stay set after a completion until Reset is called. That is
    // why readEvent is reset before the read is reused.
    CEventObject readEvent{CEventObject::ResetMode::Manual};
    CEventObject writeEvent{CEventObject::ResetMode::Manual};
    CEventObject interruptEvent{CEventObject::ResetMode::Manual};
    // A whole number of 512-byte packets (96).
    Bytes readBuffer = Bytes(49'152);
    std::unique_ptr<IInterfaceHandle> handle;
};

TEST_F(LibusbTransferTest, FramesTravelBothWaysAsSingleTransfers)
{
    // The pipes come back in descriptor order: interrupt in, bulk in, bulk out.
    const PipeQuery query = handle->QueryPipes();
    ASSERT_EQ(query.systemError, 0);
    ASSERT_EQ(query.pipes.size(), 3u);
    EXPECT_EQ(query.pipes[0].type, PipeType::Interrupt);
    EXPECT_EQ(query.pipes[0].id, kInterruptIn);
    EXPECT_EQ(query.pipes[0].maximumPacketSize, 16);
    EXPECT_EQ(query.pipes[1].type, PipeType::Bulk);
    EXPECT_EQ(query.pipes[1].id, kBulkIn);
    EXPECT_EQ(query.pipes[2].type, PipeType::Bulk);
    EXPECT_EQ(query.pipes[2].id, kBulkOut);
    EXPECT_EQ(query.pipes[2].maximumPacketSize, 512);
    EXPECT_EQ(handle->SetShortPacketTerminate(kBulkOut, true), 0);
    // The short-packet policy exists only for OUT pipes: asking for it on bulk in gives EINVAL.
    EXPECT_EQ(handle->SetShortPacketTerminate(kBulkIn, true), EINVAL);

    const auto read = handle->CreateTransfer(readEvent);
    const auto write = handle->CreateTransfer(writeEvent);
    ASSERT_EQ(read->Read(kBulkIn, readBuffer), 0);
    // One transfer object holds one pending request, so a second Read gives EBUSY. Writing to an
    // IN endpoint gives EINVAL.
    EXPECT_EQ(read->Read(kBulkIn, readBuffer), EBUSY);
    EXPECT_EQ(write->Write(kBulkIn, readBuffer), EINVAL);

    // The version query out, asynchronously, and its answer in.
    const Mirlo::USB::WakeFrame query18;
    const Bytes question(query18.Data(), query18.Data() + query18.Size());
    ASSERT_EQ(write->Write(kBulkOut, question), 0);
    ASSERT_TRUE(Signalled(writeEvent));
    EXPECT_EQ(write->GetResult().bytes, question.size());
    EXPECT_EQ(write->GetResult().systemError, 0);
    ASSERT_TRUE(Signalled(readEvent));
    const TransferResult answer = read->GetResult();
    EXPECT_EQ(answer.systemError, 0);
    // The asynchronous read receives the instrument's one answer whole, in a single transfer.
    ASSERT_EQ(Wire(Sim::Direction::ToHost).size(), 1u);
    EXPECT_EQ(Bytes(readBuffer.begin(), readBuffer.begin() + answer.bytes),
              Wire(Sim::Direction::ToHost).front());

    // Again with the blocking write; the next read takes the next answer.
    readEvent.Reset();
    ASSERT_EQ(read->Read(kBulkIn, readBuffer), 0);
    const TransferResult written = handle->WritePipe(kBulkOut, question);
    EXPECT_EQ(written.bytes, question.size());
    EXPECT_EQ(written.systemError, 0);
    ASSERT_TRUE(Signalled(readEvent));
    EXPECT_EQ(read->GetResult().bytes, answer.bytes);
    // Both writes reached the instrument as separate frames, each with the same bytes.
    EXPECT_EQ(Wire(Sim::Direction::FromHost), (std::vector<Bytes>{question, question}));
}

// A write of whole packets does not end the device's transfer by itself: the policy adds the
// zero-length packet that does.
TEST_F(LibusbTransferTest, TheShortPacketPolicyEndsWholePacketWritesWithAZeroLengthPacket)
{
    const Bytes packet(512, 0x5A);
    // Exactly one packet with no short packet after it: the emulator holds the bytes, so nothing
    // reaches the instrument's wire.
    EXPECT_EQ(handle->WritePipe(kBulkOut, packet).bytes, 512u);
    EXPECT_TRUE(Wire(Sim::Direction::FromHost).empty());
    EXPECT_EQ(lumaro.ZeroPacketWrites(), 0u);

    ASSERT_EQ(handle->SetShortPacketTerminate(kBulkOut, true), 0);
    EXPECT_EQ(handle->WritePipe(kBulkOut, packet).bytes, 512u);
    EXPECT_EQ(lumaro.ZeroPacketWrites(), 1u);
    // The zero-length packet ends the transfer, so the held 512 bytes and the new 512 arrive as
    // one frame of 1024.
    EXPECT_EQ(Wire(Sim::Direction::FromHost), (std::vector<Bytes>{Bytes(1024, 0x5A)}));
}

TEST_F(LibusbTransferTest, AbortEndsThePipesTransfersAndReleaseEndsTheRest)
{
    const auto read = handle->CreateTransfer(readEvent);
    const auto interrupt = handle->CreateTransfer(interruptEvent);
    Bytes notice(16);
    ASSERT_EQ(read->Read(kBulkIn, readBuffer), 0);
    ASSERT_EQ(interrupt->Read(kInterruptIn, notice), 0);

    // The abort ends only the bulk-in read, with ECANCELED. The interrupt read stays pending.
    // Endpoint 0x03 is not on the interface, which gives EINVAL.
    EXPECT_EQ(handle->AbortPipe(kBulkIn), 0);
    EXPECT_TRUE(readEvent.IsSet());
    EXPECT_EQ(read->GetResult().systemError, ECANCELED);
    EXPECT_FALSE(interruptEvent.IsSet());
    EXPECT_EQ(handle->AbortPipe(0x03), EINVAL);

    // Releasing the handle cancels what is still pending. A transfer object that outlives it fails
    // new reads with EBADF.
    handle.reset();
    EXPECT_TRUE(interruptEvent.IsSet());
    EXPECT_EQ(interrupt->GetResult().systemError, ECANCELED);
    EXPECT_EQ(interrupt->Read(kInterruptIn, notice), EBADF);
    // The interface is free again.
    EXPECT_EQ(services->OpenInterface(PathOf("1-1")).status, OpenStatus::Opened);
}

TEST_F(LibusbTransferTest, ADeviceThatLeavesFailsWhatIsPendingAndEverythingAfter)
{
    const auto read = handle->CreateTransfer(readEvent);
    ASSERT_EQ(read->Read(kBulkIn, readBuffer), 0);

    // The emulator fails the waiting read with ENODEV on detach. After that, the handle fails
    // every call with ENODEV, and reopening fails with ENOENT because the node is gone.
    lumaro.Unplug();

    ASSERT_TRUE(Signalled(readEvent));
    EXPECT_EQ(read->GetResult().systemError, ENODEV);
    EXPECT_EQ(read->Read(kBulkIn, readBuffer), ENODEV);
    EXPECT_EQ(handle->WritePipe(kBulkOut, Bytes(18)).systemError, ENODEV);
    Bytes descriptor(18);
    EXPECT_EQ(handle->GetDescriptor(kDeviceDescriptorType, 0, 0, descriptor).systemError, ENODEV);
    const OpenResult reopened = services->OpenInterface(PathOf("1-1"));
    EXPECT_EQ(reopened.status, OpenStatus::Failed);
    EXPECT_EQ(reopened.systemError, ENOENT);
}

// On a Lumaro of its own, which hangs after the first version query.
using LibusbTimeLimitTest = LibusbFixture;

// The pipe's time limit becomes the libusb transfer's timeout: a write that the instrument does
// not take ends with the system's time-out, the asynchronous and the blocking one alike.
TEST_F(LibusbTimeLimitTest, EndsWritesThatTheDeviceDoesNotTake)
{
    constexpr auto kLimit = 100ms;
    namespace Ctrl = Kesta::Protocol::Ctrl;
    Sim::Config config;
    // The simulator stops taking OUT data after the first version query it receives.
    config.scenario.stopTakingDataAfter =
        Sim::RequestRef{Ctrl::CCtrlBase::kProtocolId, Ctrl::CQryVersion::kId};
    CUsbfsLumaro hanging(testbed, "1-2", config);
    hanging.PlugIn();
    OpenResult opened = services->OpenInterface(PathOf("1-2"));
    ASSERT_EQ(opened.status, OpenStatus::Opened);
    const std::unique_ptr<IInterfaceHandle> handle = std::move(opened.handle);
    // A time limit on an address that is not an endpoint of the interface is refused with EINVAL.
    EXPECT_EQ(handle->SetTransferTimeLimit(0x03, kLimit), EINVAL);
    ASSERT_EQ(handle->SetTransferTimeLimit(kBulkOut, kLimit), 0);

    const Mirlo::USB::WakeFrame query;
    const Bytes question(query.Data(), query.Data() + query.Size());
    EXPECT_EQ(handle->WritePipe(kBulkOut, question).bytes, question.size());
    // The write completes before the instrument's thread has taken the query in; the next write
    // must find it hanging.
    hanging.Inspect([](Sim::CSimLumaro&) {});

    CEventObject writeEvent(CEventObject::ResetMode::Manual);
    const auto write = handle->CreateTransfer(writeEvent);
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(write->Write(kBulkOut, question), 0);
    ASSERT_TRUE(Signalled(writeEvent));
    EXPECT_EQ(write->GetResult().systemError, ETIMEDOUT);
    // The time-out comes no sooner than the limit that was set.
    EXPECT_GE(std::chrono::steady_clock::now() - start, kLimit);
    EXPECT_EQ(handle->WritePipe(kBulkOut, question).systemError, ETIMEDOUT);

    size_t taken = 0;
    hanging.Inspect([&](Sim::CSimLumaro& instrument) {
        taken = std::ranges::count(instrument.GetWire(), Sim::Direction::FromHost,
                                   &Sim::WireFrame::direction);
    });
    // Only the first query reached the instrument; both later writes timed out.
    EXPECT_EQ(taken, 1u);
}

}  // namespace
