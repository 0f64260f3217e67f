#include "protocol/ctrl/CtrlBase.h"
#include "sim/lumaro/WireFrame.h"
#include "tests/usbwin32/WinUsbFixture.h"
#include "usb/WakeFrame.h"
#include "usb/platform/EventObject.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

// Pipes and overlapped transfers of an interface opened through WinUSB: the stand-in carries them
// to the simulated Lumaro and completes their records from a thread of its own, by their events.

namespace {

using namespace Mirlo::USB::Platform;
using namespace Mirlo::Test;
using namespace std::chrono_literals;
using Bytes = std::vector<uint8_t>;

constexpr uint8_t kInterruptIn = CSimLumaroDevice::kInterruptIn;
constexpr uint8_t kBulkIn = CSimLumaroDevice::kBulkIn;
constexpr uint8_t kBulkOut = CSimLumaroDevice::kBulkOut;
// ERROR_NO_SUCH_DEVICE: what Windows 10 ends the transfers of a pulled device with.
constexpr int32_t kNoSuchDevice = 433;

bool Signalled(CEventObject& event)
{
    CEventObject* const events[] = {&event};
    return WaitForAny(events, 5s).status == WaitStatus::Signalled;
}

Bytes VersionQuery()
{
    const Mirlo::USB::WakeFrame query;
    return Bytes(query.Data(), query.Data() + query.Size());
}

class WinUsbTransferTest : public WinUsbTest {
protected:
    void SetUp() override
    {
        OpenResult opened = services.OpenInterface(bus.GetPath(port));
        ASSERT_EQ(opened.status, OpenStatus::Opened);
        handle = std::move(opened.handle);
    }

    // The frames that crossed the wire in that direction, as the instrument saw them.
    std::vector<Bytes> Wire(Sim::Direction direction)
    {
        std::vector<Bytes> frames;
        lumaro->Inspect([&](Sim::CSimLumaro& instrument) {
            for (const Sim::WireFrame& frame : instrument.GetWire())
                if (frame.direction == direction)
                    frames.push_back(frame.bytes);
        });
        return frames;
    }

    CEventObject readEvent{CEventObject::ResetMode::Manual};
    CEventObject writeEvent{CEventObject::ResetMode::Manual};
    CEventObject interruptEvent{CEventObject::ResetMode::Manual};
    Bytes readBuffer = Bytes(49'152);
    std::unique_ptr<IInterfaceHandle> handle;
};

TEST_F(WinUsbTransferTest, FramesTravelBothWaysAsSingleTransfers)
{
    const PipeQuery query = handle->QueryPipes();
    ASSERT_EQ(query.systemError, 0);
    ASSERT_EQ(query.pipes.size(), 3u);
    EXPECT_EQ(query.pipes[0].type, PipeType::Interrupt);
    EXPECT_EQ(query.pipes[0].id, kInterruptIn);
    EXPECT_EQ(query.pipes[1].type, PipeType::Bulk);
    EXPECT_EQ(query.pipes[1].id, kBulkIn);
    EXPECT_EQ(query.pipes[2].type, PipeType::Bulk);
    EXPECT_EQ(query.pipes[2].id, kBulkOut);
    EXPECT_EQ(query.pipes[2].maximumPacketSize, 512);

    const auto read = handle->CreateTransfer(readEvent);
    const auto write = handle->CreateTransfer(writeEvent);
    ASSERT_EQ(read->Read(kBulkIn, readBuffer), 0);
    // The record is the system's until its transfer has completed.
    EXPECT_EQ(read->Read(kBulkIn, readBuffer), ERROR_BUSY);
    EXPECT_EQ(write->Write(kBulkIn, readBuffer), ERROR_INVALID_PARAMETER);

    // The version query out, overlapped, and its answer in.
    const Bytes question = VersionQuery();
    ASSERT_EQ(write->Write(kBulkOut, question), 0);
    ASSERT_TRUE(Signalled(writeEvent));
    EXPECT_EQ(write->GetResult().bytes, question.size());
    EXPECT_EQ(write->GetResult().systemError, 0);
    ASSERT_TRUE(Signalled(readEvent));
    const TransferResult answer = read->GetResult();
    EXPECT_EQ(answer.systemError, 0);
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
    EXPECT_EQ(Wire(Sim::Direction::FromHost), (std::vector<Bytes>{question, question}));
}

// A write of whole packets does not end the device's transfer by itself: the policy adds the
// zero-length packet that does.
TEST_F(WinUsbTransferTest, TheShortPacketPolicyEndsWholePacketWritesForTheDevice)
{
    EXPECT_EQ(handle->SetShortPacketTerminate(kBulkIn, true), ERROR_INVALID_PARAMETER);
    const Bytes packet(512, 0x5A);
    EXPECT_EQ(handle->WritePipe(kBulkOut, packet).bytes, 512u);
    EXPECT_TRUE(Wire(Sim::Direction::FromHost).empty());

    ASSERT_EQ(handle->SetShortPacketTerminate(kBulkOut, true), 0);
    const auto write = handle->CreateTransfer(writeEvent);
    ASSERT_EQ(write->Write(kBulkOut, packet), 0);
    ASSERT_TRUE(Signalled(writeEvent));
    EXPECT_EQ(write->GetResult().bytes, 512u);
    EXPECT_EQ(Wire(Sim::Direction::FromHost), (std::vector<Bytes>{Bytes(1024, 0x5A)}));
}

// On a Lumaro of its own, which hangs after the first version query.
using WinUsbTimeLimitTest = WinUsbTest;

// The pipe's time limit is its transfer time-out policy: a write that the instrument does not take
// ends with the semaphore time-out, the overlapped and the blocking one alike.
TEST_F(WinUsbTimeLimitTest, EndsWritesThatTheDeviceDoesNotTake)
{
    constexpr auto kLimit = 100ms;
    namespace Ctrl = Kesta::Protocol::Ctrl;
    Sim::Config config;
    config.scenario.stopTakingDataAfter =
        Sim::RequestRef{Ctrl::CCtrlBase::kProtocolId, Ctrl::CQryVersion::kId};
    const uint32_t hanging = bus.Plug(std::make_shared<CSimLumaroDevice>(config), kInstrumentClass);
    ASSERT_TRUE(WaitForInterfaces(bus, kInstrumentClass, 2));
    OpenResult opened = services.OpenInterface(bus.GetPath(hanging));
    ASSERT_EQ(opened.status, OpenStatus::Opened);
    const std::unique_ptr<IInterfaceHandle> device = std::move(opened.handle);
    ASSERT_EQ(device->SetTransferTimeLimit(kBulkOut, kLimit), 0);

    const Bytes question = VersionQuery();
    EXPECT_EQ(device->WritePipe(kBulkOut, question).bytes, question.size());

    CEventObject writeEvent(CEventObject::ResetMode::Manual);
    const auto write = device->CreateTransfer(writeEvent);
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(write->Write(kBulkOut, question), 0);
    ASSERT_TRUE(Signalled(writeEvent));
    EXPECT_EQ(write->GetResult().systemError, ERROR_SEM_TIMEOUT);
    EXPECT_GE(std::chrono::steady_clock::now() - start, kLimit);
    EXPECT_EQ(device->WritePipe(kBulkOut, question).systemError, ERROR_SEM_TIMEOUT);
}

// Abort is synchronous: the pipe's records have completed when it returns, with the error of an
// aborted operation. Releasing the handle aborts the rest; the system's handles go with the last
// record, and the device is free again.
TEST_F(WinUsbTransferTest, AbortEndsThePipesTransfersAndReleaseEndsTheRest)
{
    auto read = handle->CreateTransfer(readEvent);
    auto interrupt = handle->CreateTransfer(interruptEvent);
    Bytes notice(16);
    ASSERT_EQ(read->Read(kBulkIn, readBuffer), 0);
    ASSERT_EQ(interrupt->Read(kInterruptIn, notice), 0);

    EXPECT_EQ(handle->AbortPipe(kBulkIn), 0);
    ASSERT_TRUE(readEvent.IsSet());
    EXPECT_EQ(read->GetResult().systemError, ERROR_OPERATION_ABORTED);
    EXPECT_FALSE(interruptEvent.IsSet());

    handle.reset();
    ASSERT_TRUE(interruptEvent.IsSet());
    EXPECT_EQ(interrupt->GetResult().systemError, ERROR_OPERATION_ABORTED);
    EXPECT_EQ(interrupt->Read(kInterruptIn, notice), ERROR_INVALID_HANDLE);

    read.reset();
    interrupt.reset();
    EXPECT_EQ(standIn.OpenHandles(), 0u);
    EXPECT_EQ(services.OpenInterface(bus.GetPath(port)).status, OpenStatus::Opened);
}

// A record that goes with its transfer in flight ends the transfer first: the system must not
// write into a record that is gone.
TEST_F(WinUsbTransferTest, ARecordEndsItsTransferInFlightBeforeItGoes)
{
    auto read = handle->CreateTransfer(readEvent);
    ASSERT_EQ(read->Read(kBulkIn, readBuffer), 0);

    read.reset();

    EXPECT_TRUE(readEvent.IsSet());
    readEvent.Reset();
    const auto next = handle->CreateTransfer(readEvent);
    ASSERT_EQ(next->Read(kBulkIn, readBuffer), 0);
    ASSERT_EQ(handle->WritePipe(kBulkOut, VersionQuery()).systemError, 0);
    ASSERT_TRUE(Signalled(readEvent));
    EXPECT_EQ(next->GetResult().systemError, 0);
}

TEST_F(WinUsbTransferTest, ADeviceThatLeavesFailsWhatIsPendingAndEverythingAfter)
{
    const auto read = handle->CreateTransfer(readEvent);
    ASSERT_EQ(read->Read(kBulkIn, readBuffer), 0);

    bus.Unplug(port);

    ASSERT_TRUE(Signalled(readEvent));
    EXPECT_EQ(read->GetResult().systemError, kNoSuchDevice);
    EXPECT_EQ(read->Read(kBulkIn, readBuffer), ERROR_BAD_COMMAND);
    EXPECT_EQ(handle->WritePipe(kBulkOut, VersionQuery()).systemError, ERROR_BAD_COMMAND);
    Bytes descriptor(18);
    EXPECT_EQ(handle->GetDescriptor(kDeviceDescriptorType, 0, 0, descriptor).systemError,
              ERROR_BAD_COMMAND);
    const OpenResult reopened = services.OpenInterface(bus.GetPath(port));
    EXPECT_EQ(reopened.status, OpenStatus::Failed);
    EXPECT_EQ(reopened.systemError, ERROR_FILE_NOT_FOUND);
}

}  // namespace
