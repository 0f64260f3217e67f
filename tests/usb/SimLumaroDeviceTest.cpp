/*
 * Drives a simulated Lumaro through the same handle calls a host would use: control transfers and
 * descriptors, a control-protocol frame answered on the bulk-in pipe, a reboot that leaves the bus
 * and returns in a requested mode, unplugging, and a device another application already holds. The
 * fixture plugs the device under Ids::kWinUsbInterfaceClass. Each test waits for that interface to
 * be listed before opening it. The device's inner instrument is read only through Inspect.
 */
#include "SimBusWaits.h"

#include "protocol/ctrl/VersionMessages.h"
#include "sim/bus/SimBus.h"
#include "sim/hosted/SimLumaroDevice.h"
#include "testkit/EventLoop.h"
#include "tests/support/Frames.h"
#include "usb/ids/DeviceIds.h"
#include "usb/platform/EventObject.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Mirlo::USB::Platform;
using namespace std::chrono_literals;
using Mirlo::Test::MakeFrame;
using Mirlo::Test::SplitFrame;
using Mirlo::Test::WaitForCompletion;
using Mirlo::Test::WaitForInterfaces;
namespace Ids = Mirlo::USB::Ids;
namespace Ctrl = Kesta::Protocol::Ctrl;

using Bytes = std::vector<uint8_t>;

constexpr uint32_t kCtrlProtocolId = 7;
constexpr uint32_t kReqReboot = 4;
constexpr uint8_t kUpdateMode = 4;
constexpr uint8_t kRunModeRequest = 2;

::Sim::Config QuickReboots()
{
    ::Sim::Config config;
    // Twenty milliseconds off the bus keeps the reboot test's wait for the device to leave and
    // return short.
    config.timing.offBusMs = 20;
    return config;
}

// The simulated Lumaro on the bus, as the host finds it: listed under the instrument's class.
class SimLumaroDeviceTest : public testing::Test {
protected:
    // The default config gives quick reboots, and the held-elsewhere fixture passes its own; the
    // device is made before Plug so Plug can take it.
    explicit SimLumaroDeviceTest(::Sim::Config config = QuickReboots())
        : lumaro(std::make_shared<CSimLumaroDevice>(std::move(config)))
        , port(bus.Plug(lumaro, Ids::kWinUsbInterfaceClass))
    {
    }

    std::unique_ptr<IInterfaceHandle> Open()
    {
        // EXPECT rather than ASSERT, since gtest's ASSERT cannot be used in a function that
        // returns a value; on failure the test goes on with whatever handle the result carries.
        EXPECT_TRUE(WaitForInterfaces(bus, Ids::kWinUsbInterfaceClass, 1));
        OpenResult opened = bus.OpenInterface(bus.GetPath(port));
        EXPECT_EQ(opened.status, OpenStatus::Opened) << opened.systemError;
        return std::move(opened.handle);
    }

    static Bytes VendorRequest(IInterfaceHandle& handle, uint8_t request, uint16_t length)
    {
        Bytes answer(length);
        // 0xC0 is a device-to-host vendor request to the device; the answer is cut to the bytes
        // the transfer reports, so a short reply comes back shorter than length.
        const TransferResult result = handle.ControlTransfer({0xC0, request, 0, 0, length}, answer);
        answer.resize(result.bytes);
        return answer;
    }

    // Declared before lumaro and port so it is constructed first: the constructor's Plug call
    // needs a live bus.
    CSimBus bus;
    std::shared_ptr<CSimLumaroDevice> lumaro;
    uint32_t port;
};

struct ControlCase {
    const char* name;
    SetupPacket setup;
    Bytes answer;  // empty: a stall
};

// Each case is sent as is and must answer these exact bytes, or stall with EPIPE when the answer
// is empty; the first is a standard GET_DESCRIPTOR for string index 1 in language 0x0409.
const ControlCase kControlCases[] = {
    {"manufacturer string",
     {0x80, 6, 0x0301, 0x0409, 255},
     {14, 3, 'T', 0, 'e', 0, 'v', 0, 'o', 0, 'r', 0, 'a', 0}},
    {"run mode", {0xC0, 2, 0, 0, 2}, {0, 0}},
    {"OS version of the running firmware", {0xC0, 4, 0, 0, 2}, {160, 0}},
    {"largest message size", {0xC0, 8, 0, 0, 4}, {0x00, 0xC0, 0x00, 0x00}},
    {"unknown request stalls", {0xC0, 7, 0, 0, 2}, {}},
};

TEST_F(SimLumaroDeviceTest, AnswersItsDescriptorsAndVendorRequests)
{
    const auto handle = Open();
    for (const ControlCase& c : kControlCases) {
        SCOPED_TRACE(c.name);
        // The buffer starts at the setup's length and is cut to what came back, so a shorter reply
        // fails the comparison.
        Bytes buffer(c.setup.length);
        const TransferResult result = handle->ControlTransfer(c.setup, buffer);
        buffer.resize(result.bytes);
        if (c.answer.empty()) {
            EXPECT_EQ(result.systemError, EPIPE);
        } else {
            EXPECT_EQ(result.systemError, 0);
            EXPECT_EQ(buffer, c.answer);
        }
    }

    // Descriptors through their own call.
    Bytes device(18);
    ASSERT_EQ(handle->GetDescriptor(kDeviceDescriptorType, 0, 0, device).bytes, 18u);
    // idVendor and idProduct sit little-endian at offsets 8 and 10 of the 18-byte device
    // descriptor.
    EXPECT_EQ(device[8] | device[9] << 8, Ids::kVendorId);
    EXPECT_EQ(device[10] | device[11] << 8, Ids::kLumaroProductId);
    Bytes product(255);
    // A string descriptor's first byte is its total length, so 14 bytes hold a 2-byte header and 6
    // UTF-16 characters; product[2] is the first character's low byte.
    ASSERT_EQ(handle->GetDescriptor(kStringDescriptorType, 2, 0x0409, product).bytes, 14u);
    EXPECT_EQ(product[2], 'L');
}

TEST_F(SimLumaroDeviceTest, AnswersACtrlFrameWithABulkInTransfer)
{
    const auto handle = Open();
    CEventObject readDone(CEventObject::ResetMode::Manual);
    const auto read = handle->CreateTransfer(readDone);
    Bytes in(49'152);
    // The read is started before the query is written, so the reply has a transfer waiting for it.
    ASSERT_EQ(read->Read(CSimLumaroDevice::kBulkIn, in), 0);

    const Bytes query = MakeFrame(kCtrlProtocolId, 0, 0);
    ASSERT_EQ(handle->WritePipe(CSimLumaroDevice::kBulkOut, query).bytes, query.size());

    const TransferResult replied = WaitForCompletion(readDone, *read);
    ASSERT_EQ(replied.systemError, 0);
    const auto reply = SplitFrame(std::span(in).first(replied.bytes));
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(reply->protocolId, kCtrlProtocolId);
    EXPECT_EQ(reply->msgId, Ctrl::CRpyVersion::kId);
    std::size_t wireFrames = 0;
    lumaro->Inspect(
        [&](::Sim::CSimLumaro& instrument) { wireFrames = instrument.GetWire().size(); });
    // The test expects exactly two frames on the instrument's wire after one query and its reply.
    EXPECT_EQ(wireFrames, 2u);
}

class CDeviceChangeCounter final : public IMessageSink {
public:
    void OnDeviceChange() override { ++changes; }
    void OnSuspend() override {}
    void OnResume() override {}
    void OnPostedMessage(uint32_t, uintptr_t) override {}

    // Bumped once per device change; the reboot test waits for two, one for leaving the bus and
    // one for returning.
    int changes = 0;
};

TEST_F(SimLumaroDeviceTest, ARebootLeavesTheBusAndReturnsInTheRequestedMode)
{
    const std::string path = bus.GetPath(port);
    auto handle = Open();
    CDeviceChangeCounter sink;
    const auto window = bus.CreateMessageWindow(sink);
    CEventObject readDone(CEventObject::ResetMode::Manual);
    const auto read = handle->CreateTransfer(readDone);
    Bytes in(49'152);
    ASSERT_EQ(read->Read(CSimLumaroDevice::kBulkIn, in), 0);

    // Asks for a reboot with one payload byte, the mode to come back in.
    const Bytes reboot = MakeFrame(kCtrlProtocolId, 0, kReqReboot, Bytes{kUpdateMode});
    ASSERT_EQ(handle->WritePipe(CSimLumaroDevice::kBulkOut, reboot).bytes, reboot.size());

    // The pending read ends with ENODEV once the device leaves the bus.
    EXPECT_EQ(WaitForCompletion(readDone, *read).systemError, ENODEV);
    ASSERT_TRUE(Mirlo::Test::PumpEventsUntil([&] { return sink.changes == 2; }));
    EXPECT_EQ(bus.EnumerateInterfaces(Ids::kWinUsbInterfaceClass).paths, std::vector{path});
    handle = Open();
    // The run-mode request's first byte now reports the mode that the reboot asked for.
    EXPECT_EQ(VendorRequest(*handle, kRunModeRequest, 2), (Bytes{kUpdateMode, 0}));
    uint32_t reboots = 0;
    lumaro->Inspect([&](::Sim::CSimLumaro& instrument) { reboots = instrument.GetRebootCount(); });
    EXPECT_EQ(reboots, 1u);
}

TEST_F(SimLumaroDeviceTest, UnpluggingTakesTheInstrumentOffTheBus)
{
    // Opens a handle and at once closes it, so the unplug happens with no handle open.
    Open().reset();
    bus.Unplug(port);
    bool onBus = true;
    lumaro->Inspect([&](::Sim::CSimLumaro& instrument) { onBus = instrument.IsOnBus(); });
    EXPECT_FALSE(onBus);
    EXPECT_TRUE(bus.EnumerateInterfaces(Ids::kWinUsbInterfaceClass).paths.empty());
}

::Sim::Config HeldElsewhere()
{
    ::Sim::Config config;
    config.scenario.heldByAnotherApplication = true;
    return config;
}

class SimLumaroHeldElsewhereTest : public SimLumaroDeviceTest {
protected:
    SimLumaroHeldElsewhereTest() : SimLumaroDeviceTest(HeldElsewhere()) {}
};

TEST_F(SimLumaroHeldElsewhereTest, IsListedButBusy)
{
    ASSERT_TRUE(WaitForInterfaces(bus, Ids::kWinUsbInterfaceClass, 1));
    const OpenResult opened = bus.OpenInterface(bus.GetPath(port));
    EXPECT_EQ(opened.status, OpenStatus::Busy);
    EXPECT_EQ(opened.systemError, EBUSY);
}

}  // namespace
