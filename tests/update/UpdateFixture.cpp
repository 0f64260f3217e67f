/*
 * Builds test packages, connects a simulated instrument to an update engine on the test port, runs
 * the event loop until nothing is left to do, and reads back what the instrument received or holds
 * in flash. Connect must come first: it sets the package, link and engine that Update, Received,
 * RebootsAsked and FlashHead use. Disconnect unplugs and runs before releasing the engine and then
 * the link.
 */
#include "tests/update/UpdateFixture.h"

#include "protocol/ctrl/CtrlBase.h"
#include "protocol/it/ITBase.h"
#include "protocol/ui/UIBase.h"
#include "tests/update/WireBytes.h"
#include "tools/builder/Layout.h"
#include "tools/builder/PackageBuilder.h"
#include "update/ITProtocol.h"

#include <algorithm>

namespace Mirlo::Test {

namespace {

constexpr uint32_t kCtrl = Kesta::Protocol::Ctrl::CCtrlBase::kProtocolId;
constexpr uint32_t kIT = Kesta::Protocol::IT::CITBase::kProtocolId;
constexpr uint32_t kUI = Kesta::Protocol::UI::CUIBase::kProtocolId;
constexpr size_t kHeaderSize = 16;

// The body of a frame: between the 16-byte header and the 2-byte CRC.
Bytes Body(const Bytes& frame)
{
    // Assumes a whole frame of at least 18 bytes, header plus CRC.
    return {frame.begin() + kHeaderSize, frame.end() - 2};
}

}  // namespace

const Bytes& CarriedPackage()
{
    // Built on the first call only; every test gets the same bytes by reference.
    static const Bytes package = PackageBuilder::Build(PackageBuilder::DefaultPlan(166, 2934));
    return package;
}

Bytes PackageOfSize(uint32_t size)
{
    PackageBuilder::ImagePlan image;
    image.version = 166;
    image.build = 2934;
    image.sections = {
        {"CODE", size - PackageBuilder::kContainerHeaderSize - PackageBuilder::kImageHeaderSize, 0,
         0xC0000000}};
    const PackageBuilder::PackagePlan plan{{image}};
    EXPECT_EQ(PackageBuilder::LayOut(plan).size, size);
    return PackageBuilder::Build(plan);
}

void UpdateTest::Connect(Sim::Config config, const Bytes& carried)
{
    package = &carried;
    link = std::make_unique<CSimLumaroLink>(port, std::move(config));
    engine = std::make_unique<CUpdateEngine>(progress, port, app);
    // On failure the ASSERT returns from Connect, so the instrument is never plugged in.
    ASSERT_TRUE(engine->ValidatePackage(package->data(), static_cast<int>(package->size())));
    Instrument().PlugIn();
    Run();
}

void UpdateTest::Update()
{
    EXPECT_TRUE(engine->StartUpdate(package->data(), static_cast<int>(package->size())));
    Run();
}

void UpdateTest::Run()
{
    auto settling = [this] {
        CITProtocol* transfer = engine ? engine->GetTransferClient() : nullptr;
        return transfer != nullptr && FireTimer(transfer->GetSettleTimer());
    };
    // After each idle, a transfer client's settle timer that can be fired is fired and events are
    // pumped again; the loop ends once there is no client or no timer fired.
    do
        ASSERT_TRUE(PumpEventsUntilIdle());
    while (settling());
}

bool UpdateTest::ReachState(CUpdateEngine::State state)
{
    return PumpEventsUntil([&] { return engine->GetState() == state; });
}

void UpdateTest::Disconnect()
{
    Instrument().Unplug();
    Run();
    // Released in the reverse of the order that Connect made them.
    engine.reset();
    link.reset();
}

std::vector<Bytes> UpdateTest::Received(uint32_t protocolId, uint32_t msgId)
{
    std::vector<Bytes> frames;
    for (const Sim::WireFrame& frame : Instrument().GetWire())
        if (frame.direction == Sim::Direction::FromHost && frame.protocolId == protocolId &&
            frame.msgId == msgId)
            frames.push_back(frame.bytes);
    return frames;
}

std::vector<uint8_t> UpdateTest::RebootsAsked()
{
    std::vector<uint8_t> modes;
    for (const Bytes& frame : Received(kCtrl, Kesta::Protocol::Ctrl::CReqReboot::kId))
        modes.push_back(Body(frame).at(0));
    return modes;
}

std::vector<uint32_t> UpdateTest::BlocksReceived()
{
    std::vector<uint32_t> lengths;
    for (const Bytes& frame : Received(kIT, Kesta::Protocol::IT::CReqXfrData::kId))
        lengths.push_back(ReadBigEndian32(Body(frame), 0));
    return lengths;
}

std::vector<std::string> UpdateTest::DisplayReceived()
{
    std::vector<std::string> shown;
    for (const Sim::WireFrame& frame : Instrument().GetWire()) {
        if (frame.direction != Sim::Direction::FromHost || frame.protocolId != kUI)
            continue;
        if (auto entry = DisplayShown(frame.msgId, Body(frame.bytes)))
            shown.push_back(*entry);
    }
    return shown;
}

Bytes UpdateTest::FlashHead()
{
    const auto flash = Instrument().GetFlash().GetBytes();
    // Reads no further than the shorter of flash and package.
    const size_t length = std::min(flash.size(), package->size());
    return {flash.begin(), flash.begin() + static_cast<std::ptrdiff_t>(length)};
}

}  // namespace Mirlo::Test
