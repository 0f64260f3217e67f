// Every named scenario, run through the scripted update: where it stops and what the instrument
// saw on the wire.
#include "protocol/ctrl/CtrlBase.h"
#include "protocol/it/ITBase.h"
#include "protocol/ui/UIBase.h"
#include "sim/lumaro/Results.h"
#include "tests/sim/ScriptedHost.h"
#include "tests/support/Frames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <ostream>
#include <set>
#include <string>

namespace {

namespace Ctrl = Kesta::Protocol::Ctrl;
namespace IT = Kesta::Protocol::IT;
namespace UI = Kesta::Protocol::UI;
using SimTest::CScriptedHost;
using SimTest::Outcome;
using SimTest::SmallPackage;
using Why = Outcome::Why;

// Protocol ids used in the expected stopping points of the table.
constexpr uint32_t kCtrl = Ctrl::CCtrlBase::kProtocolId;
constexpr uint32_t kIT = IT::CITBase::kProtocolId;
constexpr uint32_t kUI = UI::CUIBase::kProtocolId;

// How many requests of one kind reached the instrument.
struct RequestCount {
    uint32_t protocolId = 0;
    uint32_t msgId = 0;
    size_t count = 0;
};

// One expectation per scenario. A default Outcome means the update completed; osAfter is checked
// only then, and requests only when it is set.
struct Row {
    const char* scenario;
    Outcome stop;                       // where the scripted update stops
    Sim::FirmwareVersion osAfter = {};  // reported after a completed update
    std::optional<RequestCount> requests = std::nullopt;
};

// The table needs a row for every named scenario, which SimScenarioNamesTest enforces. Rows that
// complete differ only in the firmware reported afterwards; wrong-build, for example, reports
// build 2935. Where a count is given, it pins how many requests went out before the stop, such as
// 4 erase requests for erase-fails.
const Row kRows[] = {
    {"normal", {}, {166, 2934}},
    {"it-v0", {}, {166, 2934}},
    {"it-v4", {}, {166, 2934}},
    {"no-display", {}, {166, 2934}},
    {"display-no-text", {}, {166, 2934}},
    {"display-silent", {Why::NoReply, kUI, UI::CQryInfo::kId}},
    {"display-ten-elements", {}, {166, 2934}},
    {"no-reply-version-spec", {Why::NoReply, kCtrl, Ctrl::CQryVersionSpec::kId}},
    {"no-reply-version", {Why::NoReply, kCtrl, Ctrl::CQryVersion::kId}},
    {"no-reply-protocol", {Why::NoReply, kCtrl, Ctrl::CQryProtocol::kId}},
    {"no-reply-info", {Why::NoReply, kIT, IT::CQryInfo::kId}},
    {"no-reply-erase", {Why::NoReply, kIT, IT::CReqErase::kId}},
    {"no-reply-xfr-begin", {Why::NoReply, kIT, IT::CReqXfrBegin::kId}},
    {"no-reply-xfr-data", {Why::NoReply, kIT, IT::CReqXfrData::kId}},
    {"no-reply-xfr-end", {Why::NoReply, kIT, IT::CReqXfrEnd::kId}},
    {"no-reply-display-begin", {Why::NoReply, kUI, UI::CReqBegin::kId}},
    {"no-reply-display-end", {Why::NoReply, kUI, UI::CReqEnd::kId}},
    {"erase-fails", {Why::Refused, kIT, IT::CReqErase::kId, 7}, {}, {{kIT, IT::CReqErase::kId, 4}}},
    {"xfr-begin-refused", {Why::Refused, kIT, IT::CReqXfrBegin::kId, Sim::kResultRefused}},
    {"xfr-data-refused",
     {Why::Refused, kIT, IT::CReqXfrData::kId, Sim::kResultRefused},
     {},
     {{kIT, IT::CReqXfrData::kId, 11}}},
    {"xfr-end-refused", {Why::Refused, kIT, IT::CReqXfrEnd::kId, Sim::kResultRefused}},
    {"checksum-mismatch", {Why::Refused, kIT, IT::CReqXfrEnd::kId, Sim::kResultChecksumMismatch}},
    {"stays-in-os", {Why::NotInUpdateMode, kCtrl, Ctrl::CQryVersion::kId, Ctrl::kFirmwareOS}},
    {"wrong-build", {}, {166, 2935}},
    {"no-it", {Why::NoIT, kCtrl, Ctrl::CQryProtocol::kId}},
    {"os-unknown", {}, {166, 2934}},
    {"unplug-in-erase", {Why::Lost, kIT, IT::CReqErase::kId}, {}, {{kIT, IT::CReqErase::kId, 11}}},
    {"unplug-in-transfer",
     {Why::Lost, kIT, IT::CReqXfrData::kId},
     {},
     {{kIT, IT::CReqXfrData::kId, 21}}},
    {"stops-taking-data",
     {Why::NoReply, kIT, IT::CReqXfrData::kId},
     {},
     {{kIT, IT::CReqXfrData::kId, 20}}},
    {"bad-crc",
     {Why::PortError, kIT, IT::CReqXfrData::kId, Kesta::Port::kPortCrcError},
     {},
     {{kIT, IT::CReqXfrData::kId, 6}}},
    {"bad-length", {Why::PortError, kIT, IT::CQryInfo::kId, Kesta::Port::kPortBufferSizeError}},
    {"busy", {Why::NeverOpened}},
    {"message-size-65535", {}, {166, 2934}},
};

// Test names and failure messages show the scenario.
void PrintTo(const Row& row, std::ostream* out)
{
    *out << row.scenario;
}

// When the name is unknown this fails the test but returns a default Config, so the run can still
// report where it stopped.
Sim::Config ConfigOf(std::string_view name)
{
    const auto config = Sim::ConfigForScenario(name);
    EXPECT_TRUE(config.has_value()) << name;
    return config.value_or(Sim::Config{});
}

// Counts, in the instrument's wire log, the frames that came from the host with these ids.
size_t CountRequests(const Sim::CSimLumaro& instrument, uint32_t protocolId, uint32_t msgId)
{
    return std::ranges::count_if(instrument.GetWire(), [&](const Sim::WireFrame& frame) {
        return frame.direction == Sim::Direction::FromHost && frame.protocolId == protocolId &&
               frame.msgId == msgId;
    });
}

// Parameterized over kRows; each row runs a whole scripted update on a fresh host.
class SimScenarioTest : public ::testing::TestWithParam<Row> {};

TEST_P(SimScenarioTest, ShowsOnTheWire)
{
    const Row& row = GetParam();
    CScriptedHost host(ConfigOf(row.scenario));
    // RunUpdate returns where and why the update stopped, and SmallPackage keeps each run short.
    EXPECT_EQ(host.RunUpdate(SmallPackage()), row.stop);
    // After a completed update, the reopened device reports the new OS version and build.
    if (row.stop.Ok()) {
        const auto device = host.port.GetDeviceInfo();
        EXPECT_EQ(device.firmwareVersion, row.osAfter.version);
        EXPECT_EQ(device.firmwareBuild, row.osAfter.build);
    }
    if (row.requests) {
        EXPECT_EQ(CountRequests(host.instrument, row.requests->protocolId, row.requests->msgId),
                  row.requests->count);
    }
}

// Test names are scenario names with hyphens turned into underscores, since gtest parameter names
// allow only letters, digits and underscores; for example, no-reply-xfr-data becomes
// no_reply_xfr_data.
INSTANTIATE_TEST_SUITE_P(Named, SimScenarioTest, ::testing::ValuesIn(kRows), [](const auto& param) {
    std::string name = param.param.scenario;
    std::ranges::replace(name, '-', '_');
    return name;
});

TEST(SimScenarioNamesTest, AreUniqueFoundByNameAndAllOnTheWireTable)
{
    std::set<std::string_view> names;
    for (const Sim::NamedScenario& named : Sim::NamedScenarios()) {
        // The second member of insert's result is false when the name is already present.
        EXPECT_TRUE(names.insert(named.name).second) << "twice: " << named.name;
        // FindScenario must return the very entry in the list, not an equal one elsewhere.
        EXPECT_EQ(Sim::FindScenario(named.name), &named);
        const auto checked = [&](const Row& row) { return row.scenario == named.name; };
        // Every scenario the simulator knows must have a row in kRows, so none is left without a
        // wire check.
        EXPECT_TRUE(std::ranges::any_of(kRows, checked)) << "no wire check for " << named.name;
    }
    // An unknown name gives neither a scenario nor a configuration.
    EXPECT_EQ(Sim::FindScenario("no-such-scenario"), nullptr);
    EXPECT_EQ(Sim::ConfigForScenario("no-such-scenario"), std::nullopt);
}

// The body of every reply of this id, in order.
std::vector<std::vector<uint8_t>> Replies(const Sim::CSimLumaro& instrument, uint32_t protocolId,
                                          uint32_t msgId)
{
    // Each matching reply frame is split, and only its body is kept.
    std::vector<std::vector<uint8_t>> bodies;
    for (const Sim::WireFrame& frame : instrument.GetWire()) {
        if (frame.direction == Sim::Direction::ToHost && frame.protocolId == protocolId &&
            frame.msgId == msgId)
            bodies.push_back(Mirlo::Test::SplitFrame(frame.bytes).value().body);
    }
    return bodies;
}

TEST(SimScenarioEffectsTest, UnknownComponentAnswersResultThreeForItAlone)
{
    CScriptedHost host(ConfigOf("os-unknown"));
    ASSERT_EQ(host.Connect(), Outcome{});
    // The version queries ask OS, Boot, Update, TP: u8 result, u16 version, u16 build.
    const auto replies = Replies(host.instrument, kCtrl, Ctrl::CRpyVersionSpec::kId);
    // Only the first reply, for the OS, carries result 3 with 0xFF in version and build; the other
    // three answer result 0.
    ASSERT_EQ(replies.size(), 4u);
    EXPECT_EQ(replies[0], (std::vector<uint8_t>{3, 0xFF, 0xFF, 0xFF, 0xFF}));
    // Result 0, then version bytes 0, 101 and build bytes 0, 12, which read big-endian as 101 and
    // 12.
    EXPECT_EQ(replies[1], (std::vector<uint8_t>{0, 0, 101, 0, 12}));
    EXPECT_EQ(replies[2], (std::vector<uint8_t>{0, 0, 52, 0, 108}));
    EXPECT_EQ(replies[3], (std::vector<uint8_t>{0, 0, 120, 0, 45}));
}

TEST(SimScenarioEffectsTest, DisplayShowsWhatItOffers)
{
    struct Case {
        const char* scenario;
        bool offered;
        std::string lastText;
    };
    // Three configurations: a display with text, a display without text, and no display at all.
    for (const Case& c : {Case{"normal", true, "Receiving..."}, Case{"display-no-text", true, ""},
                          Case{"no-display", false, ""}}) {
        SCOPED_TRACE(c.scenario);
        CScriptedHost host(ConfigOf(c.scenario));
        ASSERT_EQ(host.PrepareTransfer(), Outcome{});
        // The host keeps a UI endpoint only when the instrument offers that protocol.
        EXPECT_EQ(host.ui != nullptr, c.offered);
        // Erase, transfer and EndDisplay take the display through a whole update, so an offered
        // display ends with progress 100.
        ASSERT_EQ(host.Erase(1), Outcome{});
        ASSERT_EQ(host.Transfer(std::vector<uint8_t>(100, 0x5A)), Outcome{});
        ASSERT_EQ(host.EndDisplay(), Outcome{});
        const Sim::DisplayModel& display = host.instrument.GetDisplay();
        EXPECT_EQ(display.begun, c.offered);
        EXPECT_EQ(display.ended, c.offered);
        EXPECT_EQ(display.lastText, c.lastText);
        // Without a display, no progress is ever recorded.
        EXPECT_EQ(display.lastProgress, c.offered ? std::optional<uint8_t>(100) : std::nullopt);
    }
}

// Ten elements: the info reply says so and carries the first 8, all that the message holds.
TEST(SimScenarioEffectsTest, DisplayOfTenElementsSendsItsCountWithEightElements)
{
    CScriptedHost host(ConfigOf("display-ten-elements"));
    ASSERT_EQ(host.PrepareTransfer(), Outcome{});
    EXPECT_TRUE(host.displayHasText);
    const auto replies = Replies(host.instrument, kUI, UI::CRpyInfo::kId);
    ASSERT_EQ(replies.size(), 1u);
    const std::vector<uint8_t> lamp = {2, 1, 1};
    // The reply holds four zero result bytes, count byte 10, and two distinct elements (0, 2, 32)
    // and (1, 2, 100). Six copies of lamp fill the remaining slots, for eight elements and 4 + 1 +
    // 24 = 29 bytes.
    std::vector<uint8_t> expected = {0, 0, 0, 0, 10, 0, 2, 32, 1, 2, 100};
    for (int i = 0; i < 6; ++i)
        expected.insert(expected.end(), lamp.begin(), lamp.end());
    EXPECT_EQ(replies[0], expected);
}

TEST(SimScenarioEffectsTest, LargeMessageSizeIsWhatVendorRequestEightAnswers)
{
    // In this scenario vendor request 8 answers 65,535, and both the device record and the port
    // take that as the message size.
    CScriptedHost host(ConfigOf("message-size-65535"));
    ASSERT_EQ(host.Connect(), Outcome{});
    EXPECT_EQ(host.port.GetDeviceInfo().maxMessageSize, 65'535u);
    EXPECT_EQ(host.port.GetMaxMessageSize(), 65'535u);
}

TEST(SimScenarioEffectsTest, MemoryDescriptionCarriesExtraFieldsFromVersionThree)
{
    // Each IT version from 0 through 4 runs on a fresh host.
    for (uint8_t version = 0; version <= 4; ++version) {
        SCOPED_TRACE(version);
        Sim::Config config;
        config.scenario.itVersion = version;
        CScriptedHost host(config);
        ASSERT_EQ(host.PrepareTransfer(), Outcome{});
        EXPECT_EQ(host.it->GetVersion(), version);
        // Every version describes the same flash: 64 sectors of 65,536 bytes starting at
        // 0x00100000.
        EXPECT_EQ(host.flash.start, 0x00100000u);
        EXPECT_EQ(host.flash.sectorCount, 64u);
        EXPECT_EQ(host.flash.sectorSize, 65536u);

        const auto& wire = host.instrument.GetWire();
        const auto info = std::ranges::find_if(wire, [](const Sim::WireFrame& frame) {
            return frame.protocolId == kIT && frame.msgId == IT::CRpyInfo::kId;
        });
        ASSERT_NE(info, wire.end());
        EXPECT_EQ(info->version, version);
        // Three lists: one region of 12 bytes, or 24 with the extra fields; two empty lists.
        const size_t region = version >= 3 ? 24 : 12;
        EXPECT_EQ(Mirlo::Test::SplitFrame(info->bytes).value().body.size(), 2 + region + 2 + 2);
    }
}

}  // namespace
