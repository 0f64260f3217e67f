/*
 * Holds the fixed table of named scenarios. Each entry sets only the fields it needs through
 * designated initializers, and every other field keeps the default of a plain instrument. The
 * small helpers below turn a message id into a RequestRef, so each fault names the request it hits
 * by protocol, message id and zero-based occurrence. Three entries use kResultRefused for their
 * refusals, and the failure records carry the sector or block they hit. NamedScenarios exposes the
 * whole table, and FindScenario looks up one entry by name. Both point into the same constexpr
 * array, which lives for the whole program.
 */
#include "sim/lumaro/Scenario.h"

#include "protocol/ctrl/CtrlBase.h"
#include "protocol/it/ITBase.h"
#include "protocol/ui/UIBase.h"
#include "sim/lumaro/Results.h"

#include <algorithm>
#include <array>

namespace Sim {

namespace {

namespace Ctrl = Kesta::Protocol::Ctrl;
namespace IT = Kesta::Protocol::IT;
namespace UI = Kesta::Protocol::UI;

// Declared constexpr so that the constexpr table can call it. The occurrence counts from 0, so the
// default picks the first such request. Passing 10 picks the 11th, as in unplug-in-erase, and 19
// picks the 20th, after which stops-taking-data hangs.
constexpr RequestRef CtrlRequest(uint32_t msgId, uint32_t occurrence = 0)
{
    return {Ctrl::CCtrlBase::kProtocolId, msgId, occurrence};
}

// The same for the IT protocol's id. The erase, transfer and IT CQryInfo faults use it, including
// the 6th data block picked by 5 in bad-crc.
constexpr RequestRef ITRequest(uint32_t msgId, uint32_t occurrence = 0)
{
    return {IT::CITBase::kProtocolId, msgId, occurrence};
}

// The same for the display's UI protocol; the table uses it only for the display's begin and end
// requests.
constexpr RequestRef UIRequest(uint32_t msgId, uint32_t occurrence = 0)
{
    return {UI::CUIBase::kProtocolId, msgId, occurrence};
}

// Occurrences are counted since power-on: the first CQryVersion is the one of the update's
// start, the first CQryVersionSpec the first of the version queries when the host connects.
constexpr std::array kScenarios = {
    NamedScenario{"normal", "answers everything; the update succeeds", {}},
    NamedScenario{"it-v0", "IT protocol version 0", {.itVersion = 0}},
    NamedScenario{"it-v4", "IT protocol version 4", {.itVersion = 4}},
    NamedScenario{
        "no-display", "update mode without the UI protocol", {.display = DisplayKind::Absent}},
    NamedScenario{"display-no-text",
                  "the display offers no text element",
                  {.display = DisplayKind::WithoutText}},
    NamedScenario{"display-silent",
                  "the UI protocol is offered but never answers, not even its CQryInfo",
                  {.display = DisplayKind::Silent}},
    NamedScenario{"display-ten-elements",
                  "the display has 10 elements: its CRpyInfo says 10 and carries the first 8",
                  {.display = DisplayKind::TenElements}},
    NamedScenario{"no-reply-version-spec",
                  "the first CQryVersionSpec is not answered",
                  {.noReplyTo = CtrlRequest(Ctrl::CQryVersionSpec::kId)}},
    NamedScenario{"no-reply-version",
                  "the first CQryVersion is not answered",
                  {.noReplyTo = CtrlRequest(Ctrl::CQryVersion::kId)}},
    NamedScenario{"no-reply-protocol",
                  "CQryProtocol is not answered",
                  {.noReplyTo = CtrlRequest(Ctrl::CQryProtocol::kId)}},
    NamedScenario{"no-reply-info",
                  "the IT CQryInfo is not answered",
                  {.noReplyTo = ITRequest(IT::CQryInfo::kId)}},
    NamedScenario{"no-reply-erase",
                  "the first CReqErase is not answered",
                  {.noReplyTo = ITRequest(IT::CReqErase::kId)}},
    NamedScenario{"no-reply-xfr-begin",
                  "CReqXfrBegin is not answered",
                  {.noReplyTo = ITRequest(IT::CReqXfrBegin::kId)}},
    NamedScenario{"no-reply-xfr-data",
                  "the first CReqXfrData is not answered",
                  {.noReplyTo = ITRequest(IT::CReqXfrData::kId)}},
    NamedScenario{"no-reply-xfr-end",
                  "CReqXfrEnd is not answered",
                  {.noReplyTo = ITRequest(IT::CReqXfrEnd::kId)}},
    NamedScenario{"no-reply-display-begin",
                  "the display's CReqBegin is not answered",
                  {.noReplyTo = UIRequest(UI::CReqBegin::kId)}},
    NamedScenario{"no-reply-display-end",
                  "the display's CReqEnd is not answered",
                  {.noReplyTo = UIRequest(UI::CReqEnd::kId)}},
    NamedScenario{"erase-fails",
                  "erasing sector 3 fails with result 7",
                  {.eraseFailure = SectorFailure{3, 7}}},
    NamedScenario{
        "xfr-begin-refused", "the transfer begin is refused", {.xfrBeginRefusal = kResultRefused}},
    NamedScenario{"xfr-data-refused",
                  "data block 10 is refused",
                  {.xfrDataRefusal = BlockFailure{10, kResultRefused}}},
    NamedScenario{
        "xfr-end-refused", "the transfer end is refused", {.xfrEndRefusal = kResultRefused}},
    NamedScenario{"checksum-mismatch",
                  "a byte arrives damaged; the transfer end fails its sum",
                  {.checksumMismatch = true}},
    NamedScenario{"stays-in-os",
                  "comes back from the reboot into update mode still in its OS",
                  {.staysInOs = true}},
    NamedScenario{"wrong-build", "reports build 2935 after the update", {.buildAfterReboot = 2935}},
    NamedScenario{"no-it", "update mode without the IT protocol", {.noIT = true}},
    NamedScenario{"os-unknown",
                  "cannot report its OS version (result 3)",
                  {.unknownComponent = Ctrl::kFirmwareOS}},
    NamedScenario{"unplug-in-erase",
                  "unplugged when the 11th erase request arrives",
                  {.unplugOn = ITRequest(IT::CReqErase::kId, 10)}},
    NamedScenario{"unplug-in-transfer",
                  "unplugged when the 21st data block arrives",
                  {.unplugOn = ITRequest(IT::CReqXfrData::kId, 20)}},
    NamedScenario{"stops-taking-data",
                  "takes no more data after the 20th data block, but stays on the bus",
                  {.stopTakingDataAfter = ITRequest(IT::CReqXfrData::kId, 19)}},
    NamedScenario{
        "bad-crc",
        "the answer to the 6th data block has a bad CRC",
        {.damagedReply = DamagedReply{ITRequest(IT::CReqXfrData::kId, 5), FrameDamage::BadCrc}}},
    NamedScenario{
        "bad-length",
        "the answer to the IT CQryInfo has a wrong length field",
        {.damagedReply = DamagedReply{ITRequest(IT::CQryInfo::kId), FrameDamage::BadLength}}},
    NamedScenario{"busy",
                  "held by another application: it cannot be opened",
                  {.heldByAnotherApplication = true}},
    NamedScenario{"message-size-65535",
                  "says it takes messages of up to 65,535 bytes (vendor request 8)",
                  {.maxMessageSize = 65'535}},
};

}  // namespace

// The span covers every entry in table order, so callers can list names and effects without
// copying them.
std::span<const NamedScenario> NamedScenarios()
{
    return kScenarios;
}

const NamedScenario* FindScenario(std::string_view name)
{
    // A linear search that compares each entry's name field as a string_view. That means an exact,
    // case-sensitive match of the whole name, and if a name appeared twice the first entry would
    // win.
    const auto found = std::ranges::find(kScenarios, name, &NamedScenario::name);
    // A found entry is returned as a pointer into the static array, which stays valid for the life
    // of the program; null tells the caller the name is unknown.
    return found != kScenarios.end() ? &*found : nullptr;
}

}  // namespace Sim
