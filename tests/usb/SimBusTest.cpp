/*
 * Tests of the simulated USB bus: ports are plugged and unplugged, interfaces are listed by class
 * and opened, pipes are queried, and blocking, asynchronous and control transfers run with
 * injected faults, time limits, aborts and reboots. The SimBusTest fixture plugs one
 * CSimEchoDevice of the WinUsb class, and that device sends each bulk OUT transfer back on bulk
 * IN, so a write followed by a read makes a round trip. Transfers complete on the bus's own thread
 * and set a CEventObject; tests wait on that event through WaitForCompletion, which gives up at
 * its limit, before calling GetResult. The device's records are read on the bus thread through
 * Invoke. The table-driven tests build a fresh bus for each case so that no fault or open handle
 * carries over.
 */
#include "SimBusWaits.h"
#include "SimEchoDevice.h"

#include "sim/bus/SimBus.h"
#include "usb/ids/DeviceIds.h"
#include "usb/platform/EventObject.h"
#include "usb/platform/TimedOutError.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <memory>
#include <numeric>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace Mirlo::USB::Platform;
using namespace std::chrono_literals;
using Mirlo::Test::CSimEchoDevice;
using Mirlo::Test::WaitForCompletion;
using Mirlo::Test::WaitForInterfaces;
namespace Ids = Mirlo::USB::Ids;

// Counts up from first, wrapping as uint8_t: Bytes(3, 254) gives 254, 255, 0. Bytes(700) therefore
// has frame[512] equal to 0.
std::vector<uint8_t> Bytes(std::size_t count, uint8_t first = 0)
{
    std::vector<uint8_t> bytes(count);
    std::iota(bytes.begin(), bytes.end(), first);
    return bytes;
}

// A device of the instrument's class on port 1, and what tests do with it.
class SimBusTest : public testing::Test {
protected:
    // Uses EXPECT rather than ASSERT because this function returns a value. On failure the message
    // carries systemError and the returned handle is whatever OpenResult held.
    std::unique_ptr<IInterfaceHandle> Open()
    {
        OpenResult opened = bus.OpenInterface(bus.GetPath(port));
        EXPECT_EQ(opened.status, OpenStatus::Opened) << opened.systemError;
        return std::move(opened.handle);
    }

    // Reads a member of the device inside bus.Invoke, so the read happens on the bus thread that
    // owns the records, and returns a copy of it.
    template <typename T>
    T OnBus(T CSimEchoDevice::*record)
    {
        T copy{};
        bus.Invoke([&] { copy = (*device).*record; });
        return copy;
    }

    CSimBus bus;
    std::shared_ptr<CSimEchoDevice> device = std::make_shared<CSimEchoDevice>();
    // Declared after bus and device because its initializer plugs device into bus, and members are
    // initialized in declaration order.
    uint32_t port = bus.Plug(device, Ids::kWinUsbInterfaceClass);
};

TEST_F(SimBusTest, ListsThePresentInterfacesOfAClassInPortOrder)
{
    // A device of another class must not show up in the WinUsb list.
    const uint32_t other = bus.Plug(std::make_shared<CSimEchoDevice>(), Ids::kVessitInterfaceClass);
    std::string lower(Ids::kWinUsbInterfaceClass);
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // The same class in lower case is still listed below, so class matching ignores case.
    const uint32_t second = bus.Plug(std::make_shared<CSimEchoDevice>(), lower);

    EXPECT_EQ(bus.EnumerateInterfaces(Ids::kWinUsbInterfaceClass).paths,
              (std::vector{bus.GetPath(port), bus.GetPath(second)}));
    EXPECT_EQ(bus.EnumerateInterfaces(Ids::kVessitInterfaceClass).paths,
              std::vector{bus.GetPath(other)});
    EXPECT_TRUE(bus.EnumerateInterfaces(Ids::kQuorraInterfaceClass).paths.empty());

    // The freed port is the next one taken; its new device lists first again.
    const std::string secondPath = bus.GetPath(second);
    // Unplugging port leaves only second listed, and the next Plug takes the freed port, which is
    // the lowest one free, so its device lists ahead of second again.
    bus.Unplug(port);
    EXPECT_EQ(bus.EnumerateInterfaces(Ids::kWinUsbInterfaceClass).paths, std::vector{secondPath});
    const uint32_t again = bus.Plug(std::make_shared<CSimEchoDevice>(), Ids::kWinUsbInterfaceClass);
    EXPECT_EQ(again, port);
    EXPECT_EQ(bus.EnumerateInterfaces(Ids::kWinUsbInterfaceClass).paths,
              (std::vector{bus.GetPath(again), secondPath}));
}

TEST_F(SimBusTest, ADevicePluggedBackIntoItsPortHasItsPathAgain)
{
    const uint32_t second =
        bus.Plug(std::make_shared<CSimEchoDevice>(), Ids::kWinUsbInterfaceClass);
    const std::string secondPath = bus.GetPath(second);
    bus.Unplug(port);
    bus.Unplug(second);

    // PlugInto places the device on a chosen port. Once both ports are empty, the device on second
    // comes back under its old path.
    ASSERT_TRUE(
        bus.PlugInto(second, std::make_shared<CSimEchoDevice>(), Ids::kWinUsbInterfaceClass));
    EXPECT_EQ(bus.EnumerateInterfaces(Ids::kWinUsbInterfaceClass).paths, std::vector{secondPath});
    EXPECT_FALSE(
        bus.PlugInto(second, std::make_shared<CSimEchoDevice>(), Ids::kWinUsbInterfaceClass))
        << "the port is taken";
    // Plug still picks the lowest free port even though a higher one was taken explicitly.
    EXPECT_EQ(bus.Plug(std::make_shared<CSimEchoDevice>(), Ids::kWinUsbInterfaceClass), port)
        << "the lower port is still free";
}

// Each injected failure is used up by a single enumeration. A class-wide failure shows as
// classError with no paths. A fault on one interface leaves classError at 0, drops that path and
// reports its error in skippedErrors. The third call lists the port normally again.
TEST_F(SimBusTest, EnumerationFailuresAreReportedOncePerClassOrInterface)
{
    bus.FailEnumeration(Ids::kWinUsbInterfaceClass, EIO);
    const InterfaceList failed = bus.EnumerateInterfaces(Ids::kWinUsbInterfaceClass);
    EXPECT_EQ(failed.classError, EIO);
    EXPECT_TRUE(failed.paths.empty());

    bus.InjectFault(port, SimFault::Enumerate, EACCES);
    const InterfaceList skipped = bus.EnumerateInterfaces(Ids::kWinUsbInterfaceClass);
    EXPECT_EQ(skipped.classError, 0);
    EXPECT_TRUE(skipped.paths.empty());
    EXPECT_EQ(skipped.skippedErrors, std::vector{EACCES});

    EXPECT_EQ(bus.EnumerateInterfaces(Ids::kWinUsbInterfaceClass).paths,
              std::vector{bus.GetPath(port)});
}

struct OpenCase {
    const char* name;
    // Captureless lambdas, generic ones included, convert to this pointer type. ours lets a case
    // keep its own handle open while the test tries to open the interface again.
    void (*arrange)(CSimBus& bus, uint32_t port, std::unique_ptr<IInterfaceHandle>& ours);
    OpenStatus status;
    int32_t systemError;
};

// Two different causes both give Busy with EBUSY; every other cause gives Failed. Rebooting for an
// hour keeps the device off the bus for the whole case.
const OpenCase kOpenCases[] = {
    {"held by another application",
     [](CSimBus& bus, uint32_t port, auto&) { bus.SetHeldByAnotherApplication(port, true); },
     OpenStatus::Busy, EBUSY},
    {"already open here",
     [](CSimBus& bus, uint32_t port, auto& ours) {
         // This handle stays alive in ours, so the second OpenInterface meets an interface that is
         // already open.
         ours = std::move(bus.OpenInterface(bus.GetPath(port)).handle);
     },
     OpenStatus::Busy, EBUSY},
    {"open fails",
     [](CSimBus& bus, uint32_t port, auto&) { bus.InjectFault(port, SimFault::Open, EIO); },
     OpenStatus::Failed, EIO},
    {"off the bus", [](CSimBus& bus, uint32_t port, auto&) { bus.Reboot(port, 1h); },
     OpenStatus::Failed, ENOENT},
};

TEST(SimBusOpen, TellsAnInterfaceHeldElsewhereFromOtherFailures)
{
    for (const OpenCase& c : kOpenCases) {
        SCOPED_TRACE(c.name);
        // A fresh bus for each case means no fault, held flag or open handle leaks into the next
        // case; SCOPED_TRACE names the case that failed.
        CSimBus bus;
        const uint32_t port =
            bus.Plug(std::make_shared<CSimEchoDevice>(), Ids::kWinUsbInterfaceClass);
        const std::string path = bus.GetPath(port);
        std::unique_ptr<IInterfaceHandle> ours;
        c.arrange(bus, port, ours);

        const OpenResult result = bus.OpenInterface(path);

        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.systemError, c.systemError);
        EXPECT_EQ(result.handle, nullptr);
    }
}

TEST_F(SimBusTest, AClosedInterfaceOpensAgain)
{
    // Closing the first handle frees the interface, unlike the "already open here" case.
    Open().reset();
    EXPECT_NE(Open(), nullptr);
}

TEST_F(SimBusTest, QueriesTheDevicesPipes)
{
    const auto handle = Open();
    const PipeQuery query = handle->QueryPipes();
    ASSERT_EQ(query.systemError, 0);
    // Pipes come back in the device's order: interrupt IN, bulk IN, bulk OUT.
    ASSERT_EQ(query.pipes.size(), 3u);
    EXPECT_EQ(query.pipes[0].type, PipeType::Interrupt);
    EXPECT_TRUE(query.pipes[0].IsIn());
    EXPECT_EQ(query.pipes[1].id, CSimEchoDevice::kBulkIn);
    EXPECT_EQ(query.pipes[2].id, CSimEchoDevice::kBulkOut);
    EXPECT_FALSE(query.pipes[2].IsIn());
    EXPECT_EQ(query.pipes[2].maximumPacketSize, CSimEchoDevice::kPacketSize);

    // The fault hits only the next query on this still-open handle.
    bus.InjectFault(port, SimFault::QueryPipes, EIO);
    EXPECT_EQ(handle->QueryPipes().systemError, EIO);
}

TEST_F(SimBusTest, AsyncTransfersSignalTheirEventsFromTheBusThread)
{
    const auto handle = Open();
    CEventObject readDone(CEventObject::ResetMode::Manual);
    CEventObject writeDone(CEventObject::ResetMode::Manual);
    const auto read = handle->CreateTransfer(readDone);
    const auto write = handle->CreateTransfer(writeDone);
    // The buffer is far larger than the 18-byte frame, so the read completes with exactly what was
    // echoed.
    std::vector<uint8_t> in(49'152);
    const std::vector<uint8_t> frame = Bytes(18);

    ASSERT_EQ(read->Read(CSimEchoDevice::kBulkIn, in), 0);
    // A transfer object carries one operation at a time, so starting a second read while the first
    // is pending gives EBUSY.
    EXPECT_EQ(read->Read(CSimEchoDevice::kBulkIn, in), EBUSY) << "one transfer per record";
    // The read is started before anything has been written, so it stays pending until the echo of
    // the write below arrives.
    EXPECT_FALSE(readDone.IsSet()) << "nothing has arrived yet";
    ASSERT_EQ(write->Write(CSimEchoDevice::kBulkOut, frame), 0);

    // The write's completion is collected first. The read then holds the echoed frame, 18 bytes
    // long, matching it byte for byte.
    const TransferResult written = WaitForCompletion(writeDone, *write);
    EXPECT_EQ(written.bytes, frame.size());
    EXPECT_EQ(written.systemError, 0);
    const TransferResult echoed = WaitForCompletion(readDone, *read);
    ASSERT_EQ(echoed.bytes, frame.size());
    EXPECT_TRUE(std::equal(frame.begin(), frame.end(), in.begin()));
}

TEST_F(SimBusTest, AReadShorterThanTheFrameTakesTheRestNextTime)
{
    const auto handle = Open();
    CEventObject done(CEventObject::ResetMode::Manual);
    const auto read = handle->CreateTransfer(done);
    const std::vector<uint8_t> frame = Bytes(700);
    // A blocking 700-byte write. The echoed frame is larger than a single 512-byte read, so it is
    // collected in two pieces.
    ASSERT_EQ(handle->WritePipe(CSimEchoDevice::kBulkOut, frame).systemError, 0);

    std::vector<uint8_t> in(512);
    ASSERT_EQ(read->Read(CSimEchoDevice::kBulkIn, in), 0);
    EXPECT_EQ(WaitForCompletion(done, *read).bytes, 512u);
    // The event is manual-reset and is still set from the first completion, so without Reset the
    // next wait would return at once.
    done.Reset();
    ASSERT_EQ(read->Read(CSimEchoDevice::kBulkIn, in), 0);
    // The second read gets the remaining 700 - 512 = 188 bytes, starting at frame[512].
    ASSERT_EQ(WaitForCompletion(done, *read).bytes, 188u);
    EXPECT_EQ(in[0], frame[512]);
}

TEST_F(SimBusTest, TransfersRefuseTheWrongDirection)
{
    const auto handle = Open();
    CEventObject done(CEventObject::ResetMode::Manual);
    const auto transfer = handle->CreateTransfer(done);
    std::vector<uint8_t> buffer(16);
    // Reading an OUT pipe or writing an IN pipe is refused at the start with EINVAL, and so is
    // setting the short-packet policy on an IN pipe.
    EXPECT_EQ(transfer->Read(CSimEchoDevice::kBulkOut, buffer), EINVAL);
    EXPECT_EQ(transfer->Write(CSimEchoDevice::kBulkIn, buffer), EINVAL);
    EXPECT_EQ(handle->SetShortPacketTerminate(CSimEchoDevice::kBulkIn, true), EINVAL);
}

// writes lists the sizes written in order; framesSeen lists the sizes of the transfers the echo
// device received, with a packet size of 512.
struct DelimitCase {
    const char* name;
    bool shortPacketTerminate;
    std::vector<std::size_t> writes;
    std::vector<std::size_t> framesSeen;
};

// The device sees a transfer end at a short packet; whole packets wait for the next write unless
// the policy adds the zero-length packet.
const DelimitCase kDelimitCases[] = {
    {"short write", false, {100}, {100}},
    {"whole packets with the policy", true, {512, 1024}, {512, 1024}},
    {"whole packets without the policy run into the next write", false, {512, 10}, {522}},
    {"whole packets without the policy wait", false, {1024}, {}},
    {"a zero-length write ends the transfer", false, {512, 0}, {512}},
};

// Traces: without the policy, 512 then 10 reach the device as one 522-byte transfer, because only
// the short packet ends it; 1024 alone is never delivered; a zero-length write ends a pending 512.
TEST(SimBusDelimiting, ShortPacketTerminateDelimitsWritesOfWholePackets)
{
    for (const DelimitCase& c : kDelimitCases) {
        SCOPED_TRACE(c.name);
        CSimBus bus;
        auto device = std::make_shared<CSimEchoDevice>();
        const uint32_t port = bus.Plug(device, Ids::kWinUsbInterfaceClass);
        const auto handle = bus.OpenInterface(bus.GetPath(port)).handle;
        ASSERT_EQ(handle->SetShortPacketTerminate(CSimEchoDevice::kBulkOut, c.shortPacketTerminate),
                  0);

        for (const std::size_t size : c.writes) {
            // bytes reports the full size even in cases where the device has not yet seen the
            // transfer end.
            const TransferResult written = handle->WritePipe(CSimEchoDevice::kBulkOut, Bytes(size));
            EXPECT_EQ(written.systemError, 0);
            EXPECT_EQ(written.bytes, size);
        }

        std::vector<std::size_t> seen;
        // received belongs to the bus thread, so it is read inside Invoke.
        bus.Invoke([&] {
            for (const auto& frame : device->received)
                seen.push_back(frame.size());
        });
        EXPECT_EQ(seen, c.framesSeen);
    }
}

TEST_F(SimBusTest, AbortEndsAPendingReadAndThePipeWorksOn)
{
    const auto handle = Open();
    CEventObject done(CEventObject::ResetMode::Manual);
    const auto read = handle->CreateTransfer(done);
    std::vector<uint8_t> in(64);
    ASSERT_EQ(read->Read(CSimEchoDevice::kBulkIn, in), 0);

    // AbortPipe completes the pending read, setting its event with ECANCELED, before it returns;
    // no wait is needed.
    EXPECT_EQ(handle->AbortPipe(CSimEchoDevice::kBulkIn), 0);
    EXPECT_TRUE(done.IsSet()) << "completed before AbortPipe returned";
    EXPECT_EQ(read->GetResult().systemError, ECANCELED);

    done.Reset();
    // After the abort the same transfer and pipe work again: a 5-byte write echoes into a new
    // read.
    ASSERT_EQ(read->Read(CSimEchoDevice::kBulkIn, in), 0);
    ASSERT_EQ(handle->WritePipe(CSimEchoDevice::kBulkOut, Bytes(5)).bytes, 5u);
    EXPECT_EQ(WaitForCompletion(done, *read).bytes, 5u);
}

TEST_F(SimBusTest, UnplugFailsAPendingReadAndEveryLaterCall)
{
    const auto handle = Open();
    CEventObject done(CEventObject::ResetMode::Manual);
    const auto read = handle->CreateTransfer(done);
    std::vector<uint8_t> in(64);
    ASSERT_EQ(read->Read(CSimEchoDevice::kBulkIn, in), 0);

    // Unplug runs on its own thread and is joined, so every check below runs after it has
    // returned.
    std::thread([&] { bus.Unplug(port); }).join();

    EXPECT_EQ(WaitForCompletion(done, *read).systemError, ENODEV);
    EXPECT_EQ(read->Read(CSimEchoDevice::kBulkIn, in), ENODEV);
    EXPECT_EQ(handle->WritePipe(CSimEchoDevice::kBulkOut, Bytes(4)).systemError, ENODEV);
    // 0xC0 has bit 0x80 set, which the echo device treats as an IN request; it fails with ENODEV
    // before reaching any device.
    EXPECT_EQ(handle->ControlTransfer({0xC0, CSimEchoDevice::kRequest, 0, 0, 5}, in).systemError,
              ENODEV);
    EXPECT_TRUE(bus.EnumerateInterfaces(Ids::kWinUsbInterfaceClass).paths.empty());
    // The device's OnUnplugged ran, which shows on the bus thread through OnBus.
    EXPECT_TRUE(OnBus(&CSimEchoDevice::unplugged));
}

TEST_F(SimBusTest, ARebootedDeviceReturnsUnderItsPathAndMustBeOpenedAgain)
{
    const std::string path = bus.GetPath(port);
    const auto handle = Open();
    CEventObject done(CEventObject::ResetMode::Manual);
    const auto read = handle->CreateTransfer(done);
    std::vector<uint8_t> in(64);
    ASSERT_EQ(read->Read(CSimEchoDevice::kBulkIn, in), 0);

    // The device leaves now and returns after 20 ms; the pending read fails first.
    bus.Reboot(port, 20ms);

    EXPECT_EQ(WaitForCompletion(done, *read).systemError, ENODEV);
    EXPECT_TRUE(bus.EnumerateInterfaces(Ids::kWinUsbInterfaceClass).paths.empty());
    // The device returns on the bus thread, so the test polls until the class lists it again.
    ASSERT_TRUE(WaitForInterfaces(bus, Ids::kWinUsbInterfaceClass, 1));
    EXPECT_EQ(bus.EnumerateInterfaces(Ids::kWinUsbInterfaceClass).paths, std::vector{path});
    // The old handle belongs to the earlier attachment and keeps failing, while a fresh Open
    // succeeds.
    EXPECT_EQ(handle->QueryPipes().systemError, ENODEV) << "the old handle stays dead";
    EXPECT_NE(Open(), nullptr);
}

TEST_F(SimBusTest, BlockingWriteReturnsOnceTheDeviceHasTheData)
{
    const auto handle = Open();
    const std::vector<uint8_t> frame = Bytes(300);
    const TransferResult written = handle->WritePipe(CSimEchoDevice::kBulkOut, frame);
    EXPECT_EQ(written.bytes, frame.size());
    // When the blocking write returns, the device has recorded exactly this one frame.
    EXPECT_EQ(OnBus(&CSimEchoDevice::received), std::vector<std::vector<uint8_t>>{frame});

    bus.InjectFault(port, SimFault::BlockingWrite, ETIMEDOUT);
    EXPECT_EQ(handle->WritePipe(CSimEchoDevice::kBulkOut, frame).systemError, ETIMEDOUT);
}

// A device that takes no more data keeps writes waiting: the pipe's time limit ends them, the
// asynchronous and the blocking ones alike, and without one they wait until the pipe is aborted.
TEST_F(SimBusTest, APipesTimeLimitEndsWritesThatTheDeviceDoesNotTake)
{
    constexpr auto kLimit = 50ms;
    const auto handle = Open();
    // 0x03 is not one of the device's pipes, so the limit is refused.
    EXPECT_EQ(handle->SetTransferTimeLimit(0x03, kLimit), EINVAL);
    ASSERT_EQ(handle->SetTransferTimeLimit(CSimEchoDevice::kBulkOut, kLimit), 0);
    // With the limit set, a write the device takes still completes normally.
    EXPECT_EQ(handle->WritePipe(CSimEchoDevice::kBulkOut, Bytes(5)).bytes, 5u);

    // From here the device takes nothing on bulk OUT, so a write can only end by the time limit or
    // an abort.
    device->Link().StopTakingData(CSimEchoDevice::kBulkOut);
    CEventObject done(CEventObject::ResetMode::Manual);
    const auto write = handle->CreateTransfer(done);
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(write->Write(CSimEchoDevice::kBulkOut, Bytes(10)), 0);
    const TransferResult timedOut = WaitForCompletion(done, *write);
    EXPECT_EQ(timedOut.systemError, TimedOutError());
    EXPECT_EQ(timedOut.bytes, 0u);
    // The time-out comes no earlier than the limit, measured from the start of the write.
    EXPECT_GE(std::chrono::steady_clock::now() - start, kLimit);
    EXPECT_EQ(handle->WritePipe(CSimEchoDevice::kBulkOut, Bytes(10)).systemError, TimedOutError());
    // Only the first 5-byte write reached the device; neither timed-out write did.
    EXPECT_EQ(OnBus(&CSimEchoDevice::received).size(), 1u);

    // A zero limit removes the limit. The write then stays pending through four times the limit,
    // 200 ms, until AbortPipe cancels it.
    ASSERT_EQ(handle->SetTransferTimeLimit(CSimEchoDevice::kBulkOut, 0ms), 0);
    done.Reset();
    ASSERT_EQ(write->Write(CSimEchoDevice::kBulkOut, Bytes(10)), 0);
    CEventObject* const events[] = {&done};
    EXPECT_EQ(WaitForAny(events, 4 * kLimit).status, WaitStatus::TimedOut);
    EXPECT_EQ(handle->AbortPipe(CSimEchoDevice::kBulkOut), 0);
    EXPECT_EQ(write->GetResult().systemError, ECANCELED);
}

TEST_F(SimBusTest, ControlTransfersReachTheDevice)
{
    const auto handle = Open();
    std::vector<uint8_t> answer(8);

    // The device answers five bytes, but the setup asks for 3, so only 3 arrive.
    const TransferResult in =
        handle->ControlTransfer({0xC0, CSimEchoDevice::kRequest, 0, 0, 3}, answer);
    EXPECT_EQ(in.bytes, 3u) << "cut to the requested length";
    EXPECT_EQ(std::vector(answer.begin(), answer.begin() + 3), (std::vector<uint8_t>{1, 2, 3}));

    std::vector<uint8_t> data{9, 8};
    // 0x40 has bit 0x80 clear, so this is an OUT request and the device records the data it
    // carries.
    EXPECT_EQ(handle->ControlTransfer({0x40, CSimEchoDevice::kRequest, 0, 0, 2}, data).bytes, 2u);
    EXPECT_EQ(OnBus(&CSimEchoDevice::controlData), data);

    // The device does not know request 0x43 and gives no answer, which reaches the caller as
    // EPIPE.
    EXPECT_EQ(handle->ControlTransfer({0xC0, 0x43, 0, 0, 2}, answer).systemError, EPIPE);
    EXPECT_EQ(
        handle->ControlTransfer({0xC0, CSimEchoDevice::kRequest, 0, 0, 9}, answer).systemError,
        EINVAL)
        << "more asked than the buffer holds";
    bus.InjectFault(port, SimFault::ControlTransfer, EIO);
    EXPECT_EQ(
        handle->ControlTransfer({0xC0, CSimEchoDevice::kRequest, 0, 0, 5}, answer).systemError,
        EIO);
}

TEST_F(SimBusTest, InjectedTransferFaultsFailAtTheStartOrAtTheCompletion)
{
    const auto handle = Open();
    CEventObject done(CEventObject::ResetMode::Manual);
    const auto transfer = handle->CreateTransfer(done);
    std::vector<uint8_t> in(64);

    // Counted faults limited to one pipe: a start fault fails Read at the call and never sets the
    // event.
    bus.InjectFault(port, SimFault::StartTransfer, EIO, 1, CSimEchoDevice::kBulkIn);
    EXPECT_EQ(transfer->Read(CSimEchoDevice::kBulkIn, in), EIO);
    EXPECT_FALSE(done.IsSet());

    // A completion fault lets Write start but ends it with EPROTO and 0 bytes, and the device
    // never receives the data.
    bus.InjectFault(port, SimFault::CompleteTransfer, EPROTO, 1, CSimEchoDevice::kBulkOut);
    ASSERT_EQ(transfer->Write(CSimEchoDevice::kBulkOut, Bytes(10)), 0);
    const TransferResult failed = WaitForCompletion(done, *transfer);
    EXPECT_EQ(failed.systemError, EPROTO);
    EXPECT_EQ(failed.bytes, 0u);
    EXPECT_TRUE(OnBus(&CSimEchoDevice::received).empty());
}

}  // namespace
