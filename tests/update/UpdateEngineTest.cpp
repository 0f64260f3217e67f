#include "protocol/ctrl/CtrlBase.h"
#include "protocol/it/ITBase.h"
#include "system/Sha256.h"
#include "tests/support/Frames.h"
#include "tests/update/UpdateFixture.h"
#include "tools/builder/Damage.h"
#include "tools/builder/PackageBuilder.h"
#include "update/ITProtocol.h"
#include "usb/ids/DeviceIds.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// The update engine's own decisions: the package checks, the refusals, the versions it reads and
// how it shows them, and the events that it does not expect. Whole updates are in
// UpdateRoadTest.cpp.

namespace {

using namespace Mirlo::Test;
using Kesta::Protocol::Ctrl::CCtrlBase;
using PackageBuilder::Damage;

constexpr uint32_t kCtrl = CCtrlBase::kProtocolId;

TEST(UpdateEngineText, NamesComponentsAndFormatsVersions)
{
    const std::vector<std::pair<int, std::string>> names = {
        {0, "OS"},     {1, "TP"},   {2, "Reserved1"}, {3, "Reserved2"},
        {4, "Update"}, {5, "Boot"}, {6, "Unknown"},   {-1, "Unknown"}};
    for (const auto& [component, name] : names)
        EXPECT_EQ(CUpdateEngine::ComponentName(component), name) << component;

    EXPECT_EQ(CUpdateEngine::FormatVersion(312, 1234), "v3.12");
    EXPECT_EQ(CUpdateEngine::FormatVersion(313, 1234), "v3.13, build 1234");
    EXPECT_EQ(CUpdateEngine::FormatVersion(166, 2934), "v1.66");
    EXPECT_EQ(CUpdateEngine::FormatVersion(5, 7), "v0.05, build 7");
}

class UpdateEngineTest : public UpdateTest {};

// At start-up the package must hold a valid OS image where its container says; the status line
// and the message say what is wrong (the container's two texts differ, as they always have).
TEST_F(UpdateEngineTest, ValidatesThePackageAtStartUp)
{
    struct Case {
        Damage damage;
        std::string status;
        std::string message;
    };
    const std::string parseError = "ERROR: Resource CAB-file parse error.";
    const std::string broken = "ERROR: OS BinFile seems broken. Checksum does not match.";
    const std::string notValid = "ERROR: Resource CAB-file does not validate.";
    const std::string noteValid = "ERROR: Resource CAB-file does note validate.";
    for (const Case& c : {Case{Damage::EmptyContainer, notValid, noteValid},
                          Case{Damage::OverlappingEntries, notValid, noteValid},
                          Case{Damage::OsEntryAtZero, parseError, parseError},
                          Case{Damage::Truncated, parseError, parseError},
                          Case{Damage::HeaderChecksum, broken, broken},
                          Case{Damage::SectionChecksum, broken, broken}}) {
        SCOPED_TRACE(static_cast<int>(c.damage));
        progress = {};
        const Bytes damaged = PackageBuilder::BuildDamaged(PackageBuilder::DefaultPlan(), c.damage);
        CUpdateEngine validating(progress, port, app);
        EXPECT_FALSE(validating.ValidatePackage(damaged.data(), static_cast<int>(damaged.size())));
        EXPECT_EQ(progress.statusTexts, std::vector<std::string>{c.status});
        EXPECT_EQ(progress.messages, std::vector<std::string>{c.message});
        EXPECT_EQ(progress.osText, "");
        EXPECT_EQ(validating.GetState(), CUpdateEngine::kIdle);
    }

    CUpdateEngine validating(progress, port, app);
    EXPECT_FALSE(validating.ValidatePackage(nullptr, 0));
    const Bytes good = PackageBuilder::Build(PackageBuilder::DefaultPlan(313, 1234));
    EXPECT_TRUE(validating.ValidatePackage(good.data(), static_cast<int>(good.size())));
    EXPECT_EQ(progress.osText, "v3.13, build 1234");
}

// A refused update leaves the engine as it was, says why and sends nothing.
TEST_F(UpdateEngineTest, RefusesAnUpdateItCannotStart)
{
    const Bytes& carried = CarriedPackage();
    const int size = static_cast<int>(carried.size());
    {
        CUpdateEngine alone(progress, port, app);
        EXPECT_FALSE(alone.StartUpdate(carried.data(), size));
        EXPECT_EQ(progress.status, "ERROR: No Lumaro connected.");
        EXPECT_EQ(alone.GetState(), CUpdateEngine::kIdle);
    }

    Connect();
    Instrument().ClearWire();
    const Bytes damagedImage =
        PackageBuilder::BuildDamaged(PackageBuilder::DefaultPlan(), Damage::SectionChecksum);
    const Bytes noContainer =
        PackageBuilder::BuildDamaged(PackageBuilder::DefaultPlan(), Damage::EmptyContainer);
    struct Case {
        const uint8_t* data;
        int size;
        std::string text;
    };
    for (const Case& c : {Case{nullptr, 0, "ERROR: CAB-file header is invalid."},
                          Case{noContainer.data(), static_cast<int>(noContainer.size()),
                               "ERROR: CAB-file header is invalid."},
                          Case{damagedImage.data(), static_cast<int>(damagedImage.size()),
                               "ERROR: OS BinFile seems broken. Checksum does not match."}}) {
        progress.statusTexts.clear();
        progress.messages.clear();
        EXPECT_FALSE(engine->StartUpdate(c.data, c.size));
        EXPECT_EQ(progress.statusTexts, std::vector<std::string>{c.text});
        EXPECT_EQ(progress.messages, std::vector<std::string>{c.text});
        EXPECT_EQ(engine->GetState(), CUpdateEngine::kIdle);
    }
    Run();
    EXPECT_TRUE(Instrument().GetWire().empty());

    // While the versions are read.
    Disconnect();
    Sim::Config slow;
    // Slow enough that no turn of the event loop passes the state unseen, on a busy machine too.
    slow.timing.replyMs = 250;
    Connect(slow);
    ASSERT_TRUE(ReachState(CUpdateEngine::kQueryOSVersion));
    EXPECT_FALSE(engine->StartUpdate(carried.data(), size));
    EXPECT_EQ(progress.status, "Cannot process files if not idle.");
    EXPECT_EQ(engine->GetState(), CUpdateEngine::kQueryOSVersion);
    EXPECT_TRUE(PumpEventsUntil([&] { return progress.updateEnabled == true; }));
    EXPECT_EQ(progress.status, "Your current OS is v1.60.");
}

// The package is proven to be the sealed one once more right before anything is erased: one that
// is not fails there, with the instrument in its update firmware and nothing erased.
TEST_F(UpdateEngineTest, HandsOnlyTheSealedPackageToTheTransfer)
{
    constexpr uint32_t kIT = Kesta::Protocol::IT::CITBase::kProtocolId;
    constexpr uint32_t kReqErase = 8;
    Connect();
    engine->SetPackageDigest(std::string(64, '0'));
    Update();
    EXPECT_EQ(engine->GetState(), CUpdateEngine::kFailed);
    EXPECT_EQ(progress.status, CUpdateEngine::kPackageDamaged);
    EXPECT_TRUE(Received(kIT, kReqErase).empty());
    EXPECT_EQ(RebootsAsked(), std::vector<uint8_t>{4});
    Disconnect();

    Connect();
    engine->SetPackageDigest(Lumaro::Sha256Hex(*package));
    Update();
    EXPECT_EQ(progress.status, "Update completed successfully.");
}

// A component that the instrument cannot report is shown as "n/a" and said so on the status
// line; it does not stop the Update button.
TEST_F(UpdateEngineTest, ReportsComponentsThatTheInstrumentCannotTell)
{
    Sim::Config osUnknown;
    osUnknown.scenario.unknownComponent = 0;
    Connect(osUnknown);
    EXPECT_EQ(progress.statusTexts,
              std::vector<std::string>{"Connected, but unable to get OS version and build."});
    EXPECT_EQ(progress.instrumentInfo,
              "Lumaro OS (HW 3):  Boot v1.01 b12,  Update v0.52 b108,  OS n/a,  TP v1.20 b45");
    EXPECT_EQ(progress.updateEnabled, true);
    Disconnect();

    progress = {};
    Sim::Config noTP;
    noTP.tp.reset();
    Connect(noTP);
    EXPECT_EQ(progress.statusTexts,
              (std::vector<std::string>{"Connected, but unable to get TP version and build.",
                                        "Your current OS is v1.60."}));
    EXPECT_EQ(progress.instrumentInfo,
              "Lumaro OS (HW 3):  Boot v1.01 b12,  Update v0.52 b108,  OS v1.60 b2900,  TP n/a");
}

// Replies and transfer ends that come when the engine waits for none: their text with the state
// number, and the failed state.
TEST_F(UpdateEngineTest, FailsOnWhatItDoesNotExpect)
{
    const std::vector<uint8_t> versionBody(14, 0);
    const std::vector<uint8_t> protocolBody = {1, 2, 3};
    struct Case {
        std::function<void()> provoke;
        std::string text;
    };
    for (const Case& c : {Case{[&] { port.DeliverFrame(MakeFrame(kCtrl, 0, 1, versionBody)); },
                               "Unexpected CRpyVersion message. State seems broken (0)."},
                          Case{[&] { port.DeliverFrame(MakeFrame(kCtrl, 0, 3, protocolBody)); },
                               "Unexpected CRpyProtocol message. State seems broken (0)."},
                          Case{[&] { engine->ITProtocolFinished(true); },
                               "Unexpected ITProtocolFinished. State seems broken (0)."}}) {
        SCOPED_TRACE(c.text);
        Connect();
        c.provoke();
        Run();
        EXPECT_EQ(progress.status, c.text);
        EXPECT_EQ(engine->GetState(), CUpdateEngine::kFailed);

        // Leaving the failed state takes a disconnection.
        Instrument().Unplug();
        Run();
        EXPECT_EQ(engine->GetState(), CUpdateEngine::kIdle);
        Disconnect();
    }
}

// Idle, the engine ignores the bulk and interrupt read errors of an instrument that leaves the
// bus; any other port error fails it.
TEST_F(UpdateEngineTest, PortErrorsWhileIdle)
{
    Connect();
    port.DeliverError({19, 0});
    port.DeliverError({21, 0});
    Run();
    EXPECT_EQ(engine->GetState(), CUpdateEngine::kIdle);
    EXPECT_EQ(progress.status, "Your current OS is v1.60.");

    port.DeliverError({2, 0});
    Run();
    EXPECT_EQ(engine->GetState(), CUpdateEngine::kFailed);
    EXPECT_EQ(progress.status, "CtrlProtocol::OnError 2 (Message CRC error)");
}

// The instrument leaving while idle disables Update and names it when the port still knows it;
// leaving in the middle of a query is lost contact.
TEST_F(UpdateEngineTest, TellsWhenTheInstrumentLeaves)
{
    Connect();
    progress.instrumentInfo = "still shown";
    Instrument().Unplug();  // the test port forgets the device before it tells its protocols
    Run();
    EXPECT_EQ(progress.status, "Please connect your Lumaro to the USB port.");
    EXPECT_EQ(progress.updateEnabled, false);
    EXPECT_EQ(progress.instrumentInfo, "");

    Instrument().PlugIn();
    Run();
    port.Close();  // tells the protocols while the device is still known
    EXPECT_EQ(progress.status, "Lumaro disconnected.");
    EXPECT_EQ(engine->GetState(), CUpdateEngine::kIdle);
    Disconnect();

    Sim::Config slow;
    // Slow enough that no turn of the event loop passes the state unseen, on a busy machine too.
    slow.timing.replyMs = 250;
    Connect(slow);
    ASSERT_TRUE(ReachState(CUpdateEngine::kQueryOSVersion));
    port.Close();
    EXPECT_EQ(progress.status, "ERROR: Lost contact with Lumaro.");
    EXPECT_EQ(engine->GetState(), CUpdateEngine::kFailed);
    EXPECT_FALSE(engine->IsRunning());
}

TEST_F(UpdateEngineTest, AnswersTheTransferClientAndStartsCode)
{
    Connect();
    int productId = 0;
    uint16_t bootVersion = 0;
    uint16_t bootBuild = 0;
    engine->GetInstrumentInfo(productId, bootVersion, bootBuild);
    EXPECT_EQ(productId, Mirlo::USB::Ids::kLumaroProductId);
    EXPECT_EQ(bootVersion, 101);
    EXPECT_EQ(bootBuild, 12);

    engine->ITProtocolFinishedBoot(0xC0000000);
    Run();
    EXPECT_EQ(progress.status, "BIN-file code section started.");
    EXPECT_EQ(engine->GetState(), CUpdateEngine::kIdle);
    const std::vector<Bytes> boots = Received(kCtrl, Kesta::Protocol::Ctrl::CReqBoot::kId);
    ASSERT_EQ(boots.size(), 1u);
    EXPECT_EQ(Bytes(boots[0].begin() + 16, boots[0].end() - 2), (Bytes{0xC0, 0, 0, 0}));
}

// Made on a port that is already open, the engine reads the versions at once; destroyed, it
// leaves no protocol of its own on the port.
TEST_F(UpdateEngineTest, RegistersWhileItLives)
{
    Connect();
    Update();
    const auto* client = engine->GetTransferClient();
    ASSERT_NE(client, nullptr);
    engine.reset();
    EXPECT_FALSE(port.IsRegistered(client));

    progress = {};
    engine = std::make_unique<CUpdateEngine>(progress, port, app);
    EXPECT_TRUE(port.IsRegistered(engine.get()));
    Run();
    EXPECT_EQ(progress.status, "Your current OS is v1.66.");
    const CCtrlBase* gone = engine.get();
    engine.reset();
    EXPECT_FALSE(port.IsRegistered(gone));
}

// The device says how large a frame it takes; the engine's buffer follows it, but never beyond
// what the port's transport can write, nor beyond the largest frame that an update sends,
// whatever the device claims.
TEST_F(UpdateEngineTest, SizesItsTransmitBufferFromThePortWithinReason)
{
    const Bytes versionSpec = {0, 0, 166, 0x0B, 0x76};
    const Bytes inUpdateMode = {0, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    const Bytes itOnly = {1, 2, 2};  // IT version 2, no display
    struct Row {
        uint32_t deviceLimit;
        uint32_t largestFrame;
        uint32_t blockSize;
    };
    for (const auto& [deviceLimit, largestFrame, blockSize] :
         {Row{49152u, UINT32_MAX, 49130u}, Row{0xFFFFFFFFu, UINT32_MAX, 65536u},
          Row{65535u, 49152u, 49130u}, Row{65535u, 65535u, 65513u}}) {
        SCOPED_TRACE(testing::Message() << deviceLimit << " " << largestFrame);
        Mirlo::USB::CUSBDeviceInfo device = CTestInstrumentPort::SampleDevice();
        device.maxMessageSize = deviceLimit;
        port.SetDevice(device);
        port.SetLargestFrame(largestFrame);
        engine = std::make_unique<CUpdateEngine>(progress, port, app);
        port.DeliverOpen();
        for (int component = 0; component < 4; ++component)
            port.DeliverFrame(MakeFrame(kCtrl, 0, 7, versionSpec));
        Run();
        ASSERT_EQ(progress.updateEnabled, true);

        const Bytes& carried = CarriedPackage();
        EXPECT_TRUE(engine->StartUpdate(carried.data(), static_cast<int>(carried.size())));
        port.DeliverFrame(MakeFrame(kCtrl, 0, 1, inUpdateMode));
        port.DeliverFrame(MakeFrame(kCtrl, 0, 3, itOnly));
        Run();
        ASSERT_NE(engine->GetTransferClient(), nullptr);
        EXPECT_EQ(engine->GetTransferClient()->GetBlockSize(), blockSize);
        engine.reset();
        port.DeliverClose();
        Run();
    }
}

}  // namespace
