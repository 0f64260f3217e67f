#include "tests/usbport/PortOnBus.h"

#include "protocol/ctrl/VersionMessages.h"
#include "testkit/PortTestSupport.h"
#include "usb/StreamDuplex.h"
#include "usb/USBPortError.h"
#include "usb/ids/DeviceIds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <thread>
#include <vector>

// The USB port with the real manager on the simulated bus: what its protocols and its window
// hear as devices come, go, answer, fail and are held by another application.

namespace {

using namespace Mirlo::Test;
using Kesta::Port::CPortBase;
using Kesta::Port::PortError;
using Kesta::Port::Test::CRecordingProtocol;
using Kesta::Port::Test::CTestMessage;
using Mirlo::Port::CPortUSB;
using Mirlo::USB::CUSBDeviceInfo;
using Mirlo::USB::GetResultText;
using Mirlo::USB::USBResult;
using Mirlo::USB::USBResultCode;
namespace Ids = Mirlo::USB::Ids;

using Strings = std::vector<std::string>;

constexpr uint32_t kCtrl = 7;
constexpr uint32_t kQryVersion = Kesta::Protocol::Ctrl::CQryVersion::kId;
constexpr uint32_t kRpyVersion = Kesta::Protocol::Ctrl::CRpyVersion::kId;

bool Contains(const Strings& log, const std::string& entry)
{
    return std::ranges::find(log, entry) != log.end();
}

// The log without the write completions, whose order against replies is the workers' to choose.
Strings WithoutSent(const Strings& log)
{
    Strings kept;
    std::ranges::copy_if(log, std::back_inserter(kept), [](const std::string& entry) {
        return entry.find(": Sent ") == std::string::npos;
    });
    return kept;
}

// A Ctrl protocol on the port, logging everything it hears.
class PortTest : public PortOnBusTest {
protected:
    PortTest() { port.RegisterProtocol(&ctrl); }
    ~PortTest() override { port.UnregisterProtocol(&ctrl); }

    // Sends a frame of the protocol with that message id and no body; returns what Send returned.
    static uint32_t SendMessage(CRecordingProtocol& protocol, uint32_t msgId)
    {
        std::array<uint8_t, 64> buffer{};
        Kesta::CBitStreamO stream(buffer.data(), buffer.size() * 8);
        CTestMessage(protocol, msgId).Write(stream);
        return protocol.Send(stream);
    }

    Strings log;
    CRecordingProtocol ctrl{&port, kCtrl, 0, &log};
};

TEST_F(PortTest, AnswersItsQueriesBeforeDuringAndAfterAnInstrument)
{
    EXPECT_FALSE(port.IsOpen());
    EXPECT_EQ(port.GetDeviceInfo(), CUSBDeviceInfo::Empty());
    EXPECT_EQ(port.GetMaxMessageSize(), 0u);

    const uint32_t at = PlugIn();
    ASSERT_TRUE(WaitForWindow("opened:Lumaro"));
    EXPECT_TRUE(port.IsOpen());
    EXPECT_EQ(port.GetDeviceInfo().productName, "Lumaro");
    EXPECT_EQ(port.GetDeviceInfo().firmwareVersion, 160);
    EXPECT_EQ(port.GetMaxMessageSize(), 49'152u);

    // Registered on an open port, a protocol hears at once that it is open.
    Strings lateLog;
    CRecordingProtocol late(&port, 3, 0, &lateLog);
    port.RegisterProtocol(&late);
    EXPECT_EQ(lateLog, Strings{"3: Open"});
    port.UnregisterProtocol(&late);

    bus.Unplug(at);
    ASSERT_TRUE(WaitForWindow("removed:0"));
    EXPECT_FALSE(port.IsOpen());
    EXPECT_EQ(port.GetDeviceInfo(), CUSBDeviceInfo::Empty());
    EXPECT_EQ(port.GetMaxMessageSize(), 49'152u);
    EXPECT_EQ(window.seen, (Strings{"opened:Lumaro", "removed:0", "closed"}));
    EXPECT_EQ(log, (Strings{"7: Open", "7: Close"}));
}

TEST_F(PortTest, RefusesATransferWhoseLengthFieldIsWrongAndHandlesTheNextOne)
{
    Sim::Config config = QuickLumaro();
    config.scenario.damagedReply = {{kCtrl, kQryVersion, 0}, Sim::FrameDamage::BadLength};
    PlugIn(config);
    ASSERT_TRUE(WaitForWindow("opened:Lumaro"));

    SendMessage(ctrl, kQryVersion);
    ASSERT_TRUE(WaitForWindow("error:Buffer size error"));
    SendMessage(ctrl, kQryVersion);
    const std::string reply = "7: Dispatch msg " + std::to_string(kRpyVersion);
    ASSERT_TRUE(PumpEventsUntil([&] { return Contains(log, reply); }));

    EXPECT_EQ(WithoutSent(log), (Strings{"7: Open", "7: Error 3", reply}));
    EXPECT_EQ(window.seen, (Strings{"opened:Lumaro", "error:Buffer size error"}));
}

TEST_F(PortTest, DeliversAWriteCompletionOnlyToASenderStillRegistered)
{
    PlugIn();
    ASSERT_TRUE(WaitForWindow("opened:Lumaro"));
    CRecordingProtocol gone(&port, 3, 0, &log);
    port.RegisterProtocol(&gone);

    const uint32_t dropped = SendMessage(gone, 0);
    port.UnregisterProtocol(&gone);
    // Writes complete in order: once the second completion is in, the first has been handled.
    const uint32_t delivered = SendMessage(ctrl, kQryVersion);
    ASSERT_NE(delivered, CPortBase::kSendFailure);
    ASSERT_NE(dropped, delivered);
    ASSERT_TRUE(
        PumpEventsUntil([&] { return Contains(log, "7: Sent " + std::to_string(delivered)); }));

    EXPECT_FALSE(Contains(log, "3: Sent " + std::to_string(dropped)));
    EXPECT_EQ(std::ranges::count_if(
                  log, [](const std::string& e) { return e.find("Sent") != std::string::npos; }),
              1);
}

TEST_F(PortTest, FailsToSendWithoutAnInstrumentAndSaysSo)
{
    std::array<uint8_t, 64> buffer{};
    Kesta::CBitStreamO stream(buffer.data(), buffer.size() * 8);
    CTestMessage(ctrl, kQryVersion).Write(stream);

    EXPECT_EQ(port.Send(&ctrl, stream), CPortBase::kSendFailure);
    EXPECT_EQ(port.SendSync(&ctrl, stream), 1u);

    const std::string text = "error:" + GetResultText({USBResultCode::BulkWriteFailed, 0});
    ASSERT_TRUE(WaitForWindow(text, 2));
    EXPECT_EQ(log, (Strings{"7: Error 20", "7: Error 20"}));
    EXPECT_EQ(window.seen, (Strings{text, text}));
}

TEST_F(PortTest, PassesABusyReportForAnotherSlotOnUntouched)
{
    PlugIn();
    ASSERT_TRUE(WaitForWindow("opened:Lumaro"));
    Sim::Config held = QuickLumaro();
    held.scenario.heldByAnotherApplication = true;
    PlugIn(held);
    ASSERT_TRUE(WaitForWindow("busy:1"));

    // Long enough for a retry that must not come.
    PumpFor(std::chrono::milliseconds(CPortUSB::kRetryDelayMs) + 100ms);
    EXPECT_TRUE(port.IsOpen());
    EXPECT_EQ(window.seen, (Strings{"opened:Lumaro", "busy:1"}));
    EXPECT_EQ(log, Strings{"7: Open"});
}

// An instrument that another application holds, found so when the manager first asks it or
// when the port opens it: the window hears once that access is denied; once the other
// application lets go and the instrument is connected again, the port opens it.
struct BusyCase {
    const char* name;
    bool heldAtOpen;
    Strings window;
    Strings protocol;
};

class BusyTest : public PortTest, public testing::WithParamInterface<BusyCase> {
protected:
    // Plugs a free Lumaro in, lets the manager find it, and holds it before the port opens it.
    uint32_t PlugInHeldAtOpen()
    {
        const uint32_t at = PlugIn();
        const auto deadline = std::chrono::steady_clock::now() + kPumpLimit;
        while (bus.EnumerateInterfaces(Ids::kWinUsbInterfaceClass).paths.empty() &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(1ms);
        factory.GetManager().RescanDevices();
        bus.SetHeldByAnotherApplication(at, true);
        return at;
    }
};

TEST_P(BusyTest, DeniesAccessOnceAndOpensTheInstrumentWhenItIsFreeAgain)
{
    Sim::Config held = QuickLumaro();
    held.scenario.heldByAnotherApplication = true;
    const uint32_t at = GetParam().heldAtOpen ? PlugInHeldAtOpen() : PlugIn(held);
    ASSERT_TRUE(WaitForWindow("denied:0"));
    PumpFor(std::chrono::milliseconds(CPortUSB::kRetryDelayMs) + 100ms);
    EXPECT_EQ(window.Count("denied:0"), 1u);
    EXPECT_FALSE(port.IsOpen());

    bus.SetHeldByAnotherApplication(at, false);
    bus.Unplug(at);
    ASSERT_TRUE(WaitForWindow("removed:0"));
    PlugIn();
    ASSERT_TRUE(WaitForWindow("opened:Lumaro"));
    EXPECT_TRUE(port.IsOpen());
    EXPECT_EQ(window.seen, GetParam().window);
    EXPECT_EQ(log, GetParam().protocol);
}

const std::string kHeldText = "Device already opened by another application";

INSTANTIATE_TEST_SUITE_P(
    Held, BusyTest,
    testing::Values(
        BusyCase{"at_plug", false, {"denied:0", "removed:0", "opened:Lumaro"}, {"7: Open"}},
        BusyCase{"at_open",
                 true,
                 {"error:" + kHeldText, "denied:0", "removed:0", "opened:Lumaro"},
                 {"7: Error 14", "7: Open"}}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(PortTest, FactoryMakesStreamsOnTheLowestDeviceNeitherOpenNorBusy)
{
    PlugIn();
    ASSERT_TRUE(WaitForWindow("opened:Lumaro"));
    // The port's stream is open: a second instrument's arrival goes on to the window.
    PlugIn();
    ASSERT_TRUE(WaitForWindow("arrived:1"));

    auto second = factory.CreateStream(LumaroFilter(), &window, -1, true);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->GetSlot(), 1);
    EXPECT_TRUE(second->IsOpen());
    second.reset();

    factory.MarkDeviceBusy(1);
    EXPECT_EQ(factory.CreateStream(LumaroFilter(), &window, -1, true), nullptr);
    const auto waiting = factory.CreateStream(LumaroFilter(), &window, -1, false);
    ASSERT_NE(waiting, nullptr);
    EXPECT_EQ(waiting->GetSlot(), Mirlo::USB::NoSlot);
}

// USB results reach protocols as port codes above the port's own; the code maps back to the
// result's text, except where several results share a port code.
struct MappingCase {
    int32_t usbCode;
    uint32_t portCode;
    int32_t textOf;  // the USB code whose text the port gives for the port code
};

TEST_F(PortTest, MapsUSBResultsToPortCodesAndBack)
{
    const MappingCase cases[] = {
        {0, 0, 0},    {1, 13, 1},   {2, 14, 2},   {7, 19, 7},   {8, 20, 8},
        {19, 31, 19}, {23, 35, 23}, {24, 36, 24}, {25, 36, 24}, {26, 38, 26},
        {32, 44, 32}, {33, 45, 34}, {34, 45, 34}, {35, 45, 34}, {-1, 45, 34},
    };
    for (const MappingCase& c : cases) {
        const USBResult result{static_cast<USBResultCode>(c.usbCode), 5};
        const PortError error = Mirlo::Port::ToPortError(result);
        EXPECT_EQ(error.code, c.portCode) << c.usbCode;
        EXPECT_EQ(error.detail, 5u) << c.usbCode;
        EXPECT_EQ(port.GetPortErrorText(error),
                  GetResultText({static_cast<USBResultCode>(c.textOf), 5}))
            << c.usbCode;
    }
    EXPECT_EQ(port.GetPortErrorText({45, 0}), "Unknown result");
    EXPECT_EQ(port.GetPortErrorText({37, 0}), GetResultText({static_cast<USBResultCode>(24), 0}));
    EXPECT_EQ(port.GetErrorText({0, 0}), "Success");
    EXPECT_EQ(port.GetErrorText({3, 0}), "Buffer size error");
}

}  // namespace
