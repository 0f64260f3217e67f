/*
 * Drives a simulated instrument through the steps of a firmware update, one exchange at a time.
 * Each request is written by a CHostEnd onto the test port, and the event loop is pumped until
 * idle. The frames, port errors and open/close counts that end collected then decide an Outcome.
 * Ask compares counts taken before the send with those after, so only what arrived during that
 * exchange counts, and Acknowledge reads the leading result of the reply Ask found. The steps
 * share state on CScriptedHost: EnterUpdateMode creates the it and ui ends and QueryFlash fills
 * flash, and Erase and Transfer need both, so the steps must run in RunUpdate's order.
 */
#include "tests/sim/ScriptedHost.h"

#include "package/ByteSum16.h"
#include "protocol/ctrl/CtrlBase.h"
#include "protocol/it/ITBase.h"
#include "protocol/ui/UIBase.h"
#include "testkit/EventLoop.h"
#include "tools/builder/PackageBuilder.h"

#include <algorithm>
#include <functional>
#include <initializer_list>

namespace SimTest {

namespace Ctrl = Kesta::Protocol::Ctrl;
namespace IT = Kesta::Protocol::IT;
namespace UI = Kesta::Protocol::UI;
using Why = Outcome::Why;

const std::vector<uint8_t>& UpdatePackage()
{
    // Built on the first call only; every later call returns the same cached vector.
    static const std::vector<uint8_t> package =
        PackageBuilder::Build(PackageBuilder::DefaultPlan());
    return package;
}

PackageBuilder::PackagePlan SmallPlan()
{
    PackageBuilder::PackagePlan plan = PackageBuilder::DefaultPlan();
    // Keeps only the first image of the default plan, then changes the size and packed size of
    // that image's section at index 1.
    plan.images.resize(1);
    PackageBuilder::SectionPlan& code = plan.images[0].sections[1];
    code.size = 1'600'000;
    code.packedSize = 1'100'001;
    return plan;
}

const std::vector<uint8_t>& SmallPackage()
{
    static const std::vector<uint8_t> package = PackageBuilder::Build(SmallPlan());
    return package;
}

// Shifts each byte in from the right, so bytes {0x01, 0x02} with bytes = 2 give 0x0102 = 258. The
// caller must keep offset + bytes within body; with more than 4 bytes, the leading ones are
// shifted out.
uint32_t ReadBE(std::span<const uint8_t> body, size_t offset, size_t bytes)
{
    uint32_t value = 0;
    for (size_t i = 0; i < bytes; ++i)
        value = (value << 8) | body[offset + i];
    return value;
}

// The transmit buffer holds Sim::kMaxMessageSize bytes, which caps every frame this end can send.
// Registering lets the port route frames for this protocol id to Dispatch.
CHostEnd::CHostEnd(Kesta::Port::CPortBase& port, uint32_t protocolId, uint32_t version)
    : CProtocolBase(&port, version)
    , m_protocolId(protocolId)
    , m_transmit(Sim::kMaxMessageSize)
{
    port.RegisterProtocol(this);
}

CHostEnd::~CHostEnd()
{
    GetPort()->UnregisterProtocol(this);
}

void CHostEnd::Dispatch(Kesta::CBitStreamI& stream, const Kesta::Port::MsgHeader& header)
{
    const uint8_t* body = stream.ReadBytes(header.bodyLength);
    // When ReadBytes yields null, the frame is still recorded with its message id but an empty
    // body.
    received.push_back({header.msgId, {body, body + (body != nullptr ? header.bodyLength : 0)}});
}

void CHostEnd::Send(Kesta::Port::CMsgBase& message)
{
    // The output stream takes its capacity in bits, hence the buffer size times 8.
    Kesta::CBitStreamO stream(m_transmit.data(), static_cast<uint32_t>(m_transmit.size() * 8));
    message.Write(stream);
    CProtocolBase::Send(stream);
}

// Members initialise in declaration order: port, then link on that port, then instrument from the
// link, then the Ctrl end registered on the same port.
CScriptedHost::CScriptedHost(Sim::Config config)
    : link(port, std::move(config))
    , instrument(link.Instrument())
    , ctrl(port, Ctrl::CCtrlBase::kProtocolId, Ctrl::CCtrlBase::kVersion)
{
}

uint32_t CScriptedHost::LastRequestId() const
{
    constexpr size_t kMsgIdOffset = 12;  // after the length, protocol id and version
    // Reads the big-endian message id from the most recent frame sent on the port. At least one
    // frame must have been sent, since back() on an empty list is undefined.
    return ReadBE(port.GetSentFrames().back().bytes, kMsgIdOffset, 4);
}

void CScriptedHost::Tell(CHostEnd& end, Kesta::Port::CMsgBase& request)
{
    end.Send(request);
    // Replies from the instrument arrive through the event loop, so pumping until idle collects
    // everything this request caused before the caller inspects the end.
    Mirlo::Test::PumpEventsUntilIdle();
}

CScriptedHost::Answer CScriptedHost::Ask(CHostEnd& end, Kesta::Port::CMsgBase& request,
                                         uint32_t replyId)
{
    // Snapshots of the counts before sending; afterwards, only entries past these marks belong to
    // this exchange.
    const size_t received = end.received.size();
    const size_t errors = end.errors.size();
    const int closes = ctrl.closes;
    Tell(end, request);

    const auto stop = [&](Why why, uint32_t detail = 0) {
        return Answer{{why, end.GetProtocolId(), LastRequestId(), detail}, {}};
    };
    // A port error wins over a lost connection, which wins over a missing reply. The stop lambda
    // tags each outcome with the id of the request just sent.
    if (end.errors.size() > errors)
        return stop(Why::PortError, end.errors[errors]);
    if (ctrl.closes > closes)
        return stop(Why::Lost);
    const auto isReply = [&](const CHostEnd::Frame& frame) { return frame.msgId == replyId; };
    // Searches only frames received during this exchange and takes the first with replyId;
    // unrelated frames are ignored.
    const auto reply = std::find_if(end.received.begin() + static_cast<ptrdiff_t>(received),
                                    end.received.end(), isReply);
    if (reply == end.received.end())
        return stop(Why::NoReply);
    return {{}, reply->body};
}

Outcome CScriptedHost::Acknowledge(CHostEnd& end, Kesta::Port::CMsgBase& request, uint32_t ackId)
{
    const Answer answer = Ask(end, request, ackId);
    if (!answer.outcome.Ok())
        return answer.outcome;
    // The result is a u32 for UI and a u16 for every other protocol. For example, an IT ack body
    // starting 0x00 0x05 gives result 5, which becomes Refused with detail 5.
    const size_t resultBytes = end.GetProtocolId() == UI::CUIBase::kProtocolId ? 4 : 2;
    const uint32_t result = ReadBE(answer.body, 0, resultBytes);
    if (result == 0)
        return {};
    return {Why::Refused, end.GetProtocolId(), LastRequestId(), result};
}

Outcome CScriptedHost::Connect()
{
    instrument.PlugIn();
    Mirlo::Test::PumpEventsUntilIdle();
    // If plugging in and pumping did not leave the port open, no version query is attempted.
    if (!port.IsOpen())
        return {Why::NeverOpened};
    for (uint8_t component :
         {Ctrl::kFirmwareOS, Ctrl::kFirmwareBoot, Ctrl::kFirmwareUpdate, Ctrl::kFirmwareTP}) {
        Ctrl::CQryVersionSpec query(ctrl);
        query.component = component;
        // Only the arrival of each reply is checked, not its contents; the first failing query
        // ends Connect.
        const Answer answer = Ask(ctrl, query, Ctrl::CRpyVersionSpec::kId);
        if (!answer.outcome.Ok())
            return answer.outcome;
    }
    return {};
}

CScriptedHost::Answer CScriptedHost::AskMode()
{
    Ctrl::CQryVersion query(ctrl);
    return Ask(ctrl, query, Ctrl::CRpyVersion::kId);
}

Outcome CScriptedHost::Reboot(uint8_t mode)
{
    const int opens = ctrl.opens;
    const int closes = ctrl.closes;
    Ctrl::CReqReboot reboot(ctrl);
    reboot.mode = mode;
    Tell(ctrl, reboot);
    // Success needs the Ctrl end to have seen at least one close and one open during the pump, and
    // the port open at the end. Anything else is reported as Lost at the reboot request, with
    // detail 0.
    if (ctrl.closes == closes || ctrl.opens == opens || !port.IsOpen())
        return {Why::Lost, Ctrl::CCtrlBase::kProtocolId, Ctrl::CReqReboot::kId};
    return {};
}

Outcome CScriptedHost::EnterUpdateMode()
{
    constexpr size_t kModeOffset = 4;  // after u8, u8, u16
    Answer mode = AskMode();
    if (!mode.outcome.Ok())
        return mode.outcome;
    // The mode is byte 4 of the version reply. When it is not update mode, the code reboots once
    // and asks again; a second mismatch returns NotInUpdateMode carrying the mode seen.
    if (mode.body[kModeOffset] != Ctrl::kFirmwareUpdate) {
        if (const Outcome rebooted = Reboot(Ctrl::kFirmwareUpdate); !rebooted.Ok())
            return rebooted;
        mode = AskMode();
        if (!mode.outcome.Ok())
            return mode.outcome;
        if (mode.body[kModeOffset] != Ctrl::kFirmwareUpdate)
            return {Why::NotInUpdateMode, Ctrl::CCtrlBase::kProtocolId, Ctrl::CQryVersion::kId,
                    mode.body[kModeOffset]};
    }

    Ctrl::CQryProtocol query(ctrl);
    const Answer protocols = Ask(ctrl, query, Ctrl::CRpyProtocol::kId);
    if (!protocols.outcome.Ok())
        return protocols.outcome;
    std::optional<uint32_t> itVersion;
    bool display = false;
    // Pair i sits at bytes 1 + 2i and 2 + 2i, so a count of 2 reads bytes 1 to 4. A later IT entry
    // overrides an earlier one, and UI counts only at exactly kVersion.
    for (size_t pair = 0; pair < protocols.body[0]; ++pair) {  // u8 count, then (id, version)
        const uint8_t id = protocols.body[1 + 2 * pair];
        const uint8_t version = protocols.body[2 + 2 * pair];
        if (id == IT::CITBase::kProtocolId)
            itVersion = version;
        display = display || (id == UI::CUIBase::kProtocolId && version == UI::CUIBase::kVersion);
    }
    if (!itVersion)
        return {Why::NoIT, Ctrl::CCtrlBase::kProtocolId, Ctrl::CQryProtocol::kId};
    // The IT end speaks the version the instrument announced, not a fixed one.
    it = std::make_unique<CHostEnd>(port, IT::CITBase::kProtocolId, *itVersion);
    // Without a matching UI protocol, ui is left as it was and no display exchange takes place.
    if (!display)
        return {};

    ui = std::make_unique<CHostEnd>(port, UI::CUIBase::kProtocolId, UI::CUIBase::kVersion);
    UI::CQryInfo info(*ui);
    const Answer elements = Ask(*ui, info, UI::CRpyInfo::kId);
    if (!elements.outcome.Ok())
        return elements.outcome;
    constexpr size_t kFirstElement = 5;  // after u32 result, u8 count
    // The count may be larger than the elements that the reply carries: at most 8 are there.
    const size_t count = std::min<size_t>(elements.body[4], UI::kMaxDisplayElements);
    for (size_t element = 0; element < count; ++element)
        displayHasText = displayHasText || elements.body[kFirstElement + 3 * element] == 0;
    UI::CReqBegin begin(*ui);
    return Acknowledge(*ui, begin, UI::CAckBegin::kId);
}

Outcome CScriptedHost::QueryFlash()
{
    IT::CQryInfo query(*it);
    const Answer info = Ask(*it, query, IT::CRpyInfo::kId);
    if (!info.outcome.Ok())
        return info.outcome;
    // List 0: u16 count, then region 0: u32 start, u32 sector count, u32 sector size.
    flash = {ReadBE(info.body, 2, 4), ReadBE(info.body, 6, 4), ReadBE(info.body, 10, 4)};
    return {};
}

void CScriptedHost::ShowText(const char* text)
{
    // Text is sent with Tell, so nothing checks whether the instrument accepted it.
    if (!ui || !displayHasText)
        return;
    UI::CReqText request(*ui);
    request.SetText(text);
    Tell(*ui, request);
}

void CScriptedHost::ShowProgress(uint32_t percent)
{
    if (!ui)
        return;
    UI::CReqProgress request(*ui);
    request.flag = 1;
    request.percent = static_cast<uint8_t>(percent);
    Tell(*ui, request);
}

Outcome CScriptedHost::Erase(uint32_t byteCount)
{
    // Ceiling division: 100,000 bytes with 65,536-byte sectors gives 2 sectors. This requires
    // QueryFlash to have set a non-zero sectorSize.
    const uint32_t sectors = (byteCount + flash.sectorSize - 1) / flash.sectorSize;
    ShowText("Erasing...");
    for (uint32_t sector = 0; sector < sectors; ++sector) {
        // Erasing covers 0 up to just under 30 percent; with 2 sectors, it shows 0 then 15.
        ShowProgress(30 * sector / sectors);
        IT::CReqErase erase(*it);
        erase.sector = sector;
        if (const Outcome erased = Acknowledge(*it, erase, IT::CAckErase::kId); !erased.Ok())
            return erased;
    }
    return {};
}

Outcome CScriptedHost::Transfer(std::span<const uint8_t> image, std::optional<uint16_t> checksum)
{
    const auto size = static_cast<uint32_t>(image.size());
    ShowText("Receiving...");
    IT::CReqXfrBegin begin(*it);
    begin.address = flash.start;
    begin.length = size;
    if (const Outcome begun = Acknowledge(*it, begin, IT::CAckXfrBegin::kId); !begun.Ok())
        return begun;

    // The largest block whose frame fits the instrument's message size and the host's buffer.
    const uint32_t blockSize = std::min(port.GetMaxMessageSize(), it->GetTransmitSize()) - 22;
    uint16_t sum = 0;
    for (uint32_t sent = 0; sent < size;) {
        IT::CReqXfrData data(*it);
        // Every block is full except possibly the last, which takes whatever remains.
        data.length = std::min(blockSize, size - sent);
        data.data = image.data() + sent;
        if (const Outcome written = Acknowledge(*it, data, IT::CAckXfrData::kId); !written.Ok())
            return written;
        // The running sum covers only blocks that were acknowledged, in the order they were sent.
        sum = ByteSum16(data.data, data.length, sum);
        sent += data.length;
        // The 64-bit product keeps 70 * sent from overflowing; halfway through, the progress is 30
        // + 35 = 65.
        ShowProgress(static_cast<uint32_t>(30 + 70 * uint64_t{sent} / size));
    }

    IT::CReqXfrEnd end(*it);
    // A caller-supplied checksum replaces the computed one, so a test can send a deliberately
    // different value.
    end.checksum = checksum.value_or(sum);
    return Acknowledge(*it, end, IT::CAckXfrEnd::kId);
}

Outcome CScriptedHost::EndDisplay()
{
    // Without a UI end there is no display session to close, so this counts as success.
    if (!ui)
        return {};
    UI::CReqEnd end(*ui);
    return Acknowledge(*ui, end, UI::CAckEnd::kId);
}

Outcome CScriptedHost::RebootToOs()
{
    return Reboot(Ctrl::kFirmwareOS);
}

Outcome CScriptedHost::PrepareTransfer()
{
    // Runs the steps in order and returns the first outcome that is not Ok. If none fails, it
    // returns WentThrough.
    for (const auto& step : std::initializer_list<std::function<Outcome()>>{
             [&] { return Connect(); },
             [&] { return EnterUpdateMode(); },
             [&] { return QueryFlash(); },
         }) {
        if (const Outcome outcome = step(); !outcome.Ok())
            return outcome;
    }
    return {};
}

Outcome CScriptedHost::RunUpdate(std::span<const uint8_t> package)
{
    // The whole package is erased for and transferred as one image starting at flash.start, with
    // the computed checksum.
    for (const auto& step : std::initializer_list<std::function<Outcome()>>{
             [&] { return PrepareTransfer(); },
             [&] { return Erase(static_cast<uint32_t>(package.size())); },
             [&] { return Transfer(package); },
             [&] { return EndDisplay(); },
             [&] { return RebootToOs(); },
         }) {
        if (const Outcome outcome = step(); !outcome.Ok())
            return outcome;
    }
    return {};
}

}  // namespace SimTest
