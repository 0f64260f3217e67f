/*
 * A stress test sending frames through the simulated bus. A worker thread, shaped like a pipe
 * thread, collects completions, while the main thread starts writes on the worker's write
 * transfer. The echo device sends each frame back, and the worker checks it against
 * Frame(framesIn) before starting the next read. Each round ends by unplugging the device with a
 * read still pending, which must end that read with ENODEV; setting stop then lets the worker
 * exit. Progress travels between the threads only through the worker's atomic counters, which the
 * main thread polls with WaitFor.
 */
#include "SimEchoDevice.h"

#include "sim/bus/SimBus.h"
#include "usb/ids/DeviceIds.h"
#include "usb/platform/EventObject.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace {

using namespace Mirlo::USB::Platform;
using namespace std::chrono_literals;
using Mirlo::Test::CSimEchoDevice;
namespace Ids = Mirlo::USB::Ids;

// One bus is used for all rounds; each round plugs a new device and sends it this many frames.
constexpr int kRounds = 3;
constexpr int kFramesPerRound = 700;

// Frame i of a round: its size runs through every remainder of the packet size, whole packets
// included, and each byte says which frame it belongs to.
std::vector<uint8_t> Frame(int i)
{
    // Sizes run from 1 to 1500 bytes: frame 14 is 519 bytes, one whole packet plus 7. The bytes
    // hold i modulo 256, so frame 300 is filled with 44.
    return std::vector<uint8_t>(static_cast<std::size_t>(1 + i * 37 % 1500),
                                static_cast<uint8_t>(i));
}

// A worker in the shape of the manager's pipe thread: it sleeps on the stop, read and write events,
// collects each completion, checks what came in and starts the next read itself.
struct PipeWorker {
    // The constructor can pass readDone and writeDone to CreateTransfer because those events are
    // declared before read and write, so they already exist.
    PipeWorker(IInterfaceHandle& handle)
        : read(handle.CreateTransfer(readDone))
        , write(handle.CreateTransfer(writeDone))
    {
    }

    void Run()
    {
        // The index of each event in this array gives its meaning in woken.index: 0 is stop, 1 is
        // read, 2 is write.
        CEventObject* const events[] = {&stop, &readDone, &writeDone};
        readDone.Reset();
        if (read->Read(CSimEchoDevice::kBulkIn, in) != 0)
            return;
        for (;;) {
            const WaitResult woken = WaitForAny(events);
            // A wait that ends without a signal returns just as stop does.
            if (woken.status != WaitStatus::Signalled || woken.index == 0)
                return;
            if (woken.index == 1) {
                // Reset comes before the read is restarted, so the manual event does not wake the
                // loop again for the same completion.
                readDone.Reset();
                const TransferResult result = read->GetResult();
                if (result.systemError != 0) {
                    readError = result.systemError;
                    // The read is not restarted after an error, so only stop or write events can
                    // wake the worker from here.
                    continue;  // reading has ended; the stop event ends the worker
                }
                // Frames come back in the order they were written, so framesIn indexes the
                // expected frame.
                const std::vector<uint8_t> expected = Frame(framesIn);
                if (result.bytes != expected.size() ||
                    !std::equal(expected.begin(), expected.end(), in.begin()))
                    ++damaged;
                ++framesIn;
                if (read->Read(CSimEchoDevice::kBulkIn, in) != 0)
                    return;
            } else {
                writeDone.Reset();
                if (write->GetResult().systemError == 0)
                    ++writesDone;
            }
        }
    }

    CEventObject stop{CEventObject::ResetMode::Auto};
    CEventObject readDone{CEventObject::ResetMode::Manual};
    CEventObject writeDone{CEventObject::ResetMode::Manual};
    std::unique_ptr<ITransfer> read;
    std::unique_ptr<ITransfer> write;
    // Larger than the largest frame of 1500 bytes, so each echo fits in a single read.
    std::vector<uint8_t> in = std::vector<uint8_t>(49'152);
    std::atomic<int> framesIn{0};
    std::atomic<int> writesDone{0};
    std::atomic<int> damaged{0};
    std::atomic<int32_t> readError{0};
};

template <typename Predicate>
bool WaitFor(Predicate done)
{
    // A 20 s limit stops a lost completion from hanging the test; the loop yields while it spins.
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::yield();
    }
    return true;
}

TEST(SimBusThreads, FramesEchoThroughAWaitingWorkerUntilTheDeviceIsPulledWithAReadPending)
{
    CSimBus bus;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(round);
        const uint32_t port =
            bus.Plug(std::make_shared<CSimEchoDevice>(), Ids::kWinUsbInterfaceClass);
        const auto handle = bus.OpenInterface(bus.GetPath(port)).handle;
        ASSERT_NE(handle, nullptr);
        // With the policy on, each frame of whole packets, such as 512 bytes, is ended by a
        // zero-length packet and is echoed by itself instead of running into the next frame.
        ASSERT_EQ(handle->SetShortPacketTerminate(CSimEchoDevice::kBulkOut, true), 0);
        PipeWorker worker(*handle);
        std::thread pipeThread([&] { worker.Run(); });

        for (int i = 0; i < kFramesPerRound; ++i) {
            const std::vector<uint8_t> frame = Frame(i);
            ASSERT_EQ(worker.write->Write(CSimEchoDevice::kBulkOut, frame), 0);
            // The write transfer carries one operation at a time, so the next frame waits until
            // the worker has counted this one.
            ASSERT_TRUE(WaitFor([&] { return worker.writesDone == i + 1; }));
        }
        ASSERT_TRUE(WaitFor([&] { return worker.framesIn == kFramesPerRound; }));

        // Unplug runs on a separate thread and is joined, while the worker still has a read
        // pending.
        std::thread([&] { bus.Unplug(port); }).join();
        EXPECT_TRUE(WaitFor([&] { return worker.readError == ENODEV; }));
        // The worker is still waiting after the failed read, so stop must be set before the join
        // can return.
        worker.stop.Set();
        pipeThread.join();
        EXPECT_EQ(worker.damaged, 0);
    }
}

}  // namespace
