/*
 * Simulates the instrument from cable to flash. Host frames enter through ReceiveFrame, are logged
 * on m_wire and matched against the Scenario's fault triggers. Each is then handled at once, or
 * queued in m_inbox while an earlier answer is still pending. Handle feeds the bytes to m_port,
 * which dispatches them to m_ctrl, and in update mode to m_it and m_ui, and collects their answers
 * and spent time. A scheduled task sends those answers later and takes up the next request.
 * Reboots detach, boot and reattach through delayed tasks tied to m_stay, so leaving the bus
 * cancels them.
 */
#include "sim/lumaro/SimLumaro.h"

#include "protocol/ctrl/Firmware.h"
#include "protocol/port/BitStream.h"
#include "sim/lumaro/FlashPackage.h"
#include "usb/ids/DeviceIds.h"

#include <algorithm>

namespace Sim {

namespace {

namespace Ctrl = Kesta::Protocol::Ctrl;
namespace IT = Kesta::Protocol::IT;
namespace UI = Kesta::Protocol::UI;

constexpr uint16_t kDeviceRelease = 0x0100;

// Frames shorter than the minimum frame size are sent as they are.
void Damage(std::vector<uint8_t>& frame, FrameDamage damage)
{
    if (frame.size() < Kesta::Port::CPortUSBBase::kMinFrameSize)
        return;
    switch (damage) {
    case FrameDamage::BadCrc: frame.back() ^= 0xFF; break;
    case FrameDamage::BadLength:
        // The length field is big-endian; one more than the bytes there are.
        for (int i = 3; i >= 0 && ++frame[static_cast<size_t>(i)] == 0; --i) {
        }
        break;
    }
}

}  // namespace

// m_flash, m_os and m_serialNumber read m_config, which is declared first and so is already moved
// in; m_ctrl likewise relies on m_port being declared before it.
CSimLumaro::CSimLumaro(Config config, IScheduler& scheduler, IHostLink& host)
    : m_config(std::move(config))
    , m_scheduler(scheduler)
    , m_host(host)
    , m_flash(m_config.flash, FactoryPackage(m_config.os))
    , m_mode(Ctrl::kFirmwareOS)
    , m_os(m_config.os)
    , m_serialNumber(m_config.serialNumber)
{
}

CSimLumaro::~CSimLumaro() = default;

// Plugging in while already on the bus changes nothing. During a reboot's off-bus time it attaches
// at once in the new mode, and the reboot's own reattach then finds it on the bus.
void CSimLumaro::PlugIn()
{
    m_pluggedIn = true;
    if (!m_onBus)
        Attach();
}

void CSimLumaro::Unplug()
{
    m_pluggedIn = false;
    if (m_onBus)
        Detach();
}

void CSimLumaro::ReceiveFrame(std::vector<uint8_t> bytes)
{
    // Frames ignored here are not logged on the wire and do not count as occurrences.
    if (!m_onBus || !m_takingData)
        return;
    m_wire.push_back(DecodeWireFrame(Direction::FromHost, std::move(bytes)));
    const WireFrame& frame = m_wire.back();
    // Occurrences count from 0 per (protocol, message) pair over the instrument's whole life,
    // fault or not: the third such request has occurrence 2.
    const uint32_t occurrence = m_requestsSeen[{frame.protocolId, frame.msgId}]++;

    const Scenario& scenario = m_config.scenario;
    // Unplugging wins over every other trigger, and the request is never handled.
    if (IsRequest(scenario.unplugOn, frame, occurrence))
        return Unplug();
    // The triggering request is still handled unless noReplyTo also matches; only later frames are
    // dropped.
    if (IsRequest(scenario.stopTakingDataAfter, frame, occurrence)) {
        m_takingData = false;
        m_host.OnStopTakingData();
    }
    if (IsRequest(scenario.noReplyTo, frame, occurrence))
        return;
    // The chosen damage goes with the request and is applied to every frame of its answer.
    std::optional<FrameDamage> damage;
    if (scenario.damagedReply && IsRequest(scenario.damagedReply->request, frame, occurrence))
        damage = scenario.damagedReply->damage;
    // A request that finds the instrument idle is handled from the wire's record, uncopied: the
    // record's bytes stay where they are while the record is the last one.
    if (m_handling)
        m_inbox.push_back({frame.bytes, damage});
    else
        Handle(frame.bytes, damage);
}

// An empty reference never matches.
bool CSimLumaro::IsRequest(const std::optional<RequestRef>& ref, const WireFrame& frame,
                           uint32_t occurrence) const
{
    return ref && ref->protocolId == frame.protocolId && ref->msgId == frame.msgId &&
           ref->occurrence == occurrence;
}

void CSimLumaro::HandleNext()
{
    // Cleared first, so that with an empty inbox the next frame is handled directly; Handle sets
    // it again.
    m_handling = false;
    if (m_inbox.empty())
        return;
    // Moved out before the pop, so the bytes outlive the deque entry while Handle reads them.
    const Request request = std::move(m_inbox.front());
    m_inbox.pop_front();
    Handle(request.bytes, request.damage);
}

void CSimLumaro::Handle(std::span<const uint8_t> request, std::optional<FrameDamage> damage)
{
    m_handling = true;
    // The stream is sized in bits: a 20-byte frame is 160 bits.
    Kesta::CBitStreamI stream(request.data(), static_cast<uint32_t>(request.size() * 8));
    m_port.OnFrame(stream);  // a frame that fails its checks is dropped, as the firmware does
    CDevicePort::Work work = m_port.TakeWork();
    // The request's base time plus whatever its handlers spent: a replyMs of 5 with an erase
    // spending 40 gives 45.
    const uint32_t busyMs = m_config.timing.replyMs + work.ms;
    m_busy += std::chrono::milliseconds(busyMs);
    // m_handling stays true until this task runs HandleNext; if the task is cancelled by a detach,
    // Detach clears the flag instead.
    After(busyMs, [this, frames = std::move(work.frames), damage]() mutable {
        for (std::vector<uint8_t>& frame : frames) {
            // Checked per frame because the host may unplug while taking the previous one.
            if (!m_onBus)
                return;  // the host pulled the cable as it took the last one
            Transmit(std::move(frame), damage);
        }
        HandleNext();
    });
}

void CSimLumaro::Transmit(std::vector<uint8_t> frame, std::optional<FrameDamage> damage)
{
    // Damage is applied before logging, so the wire records exactly what the host received.
    if (damage)
        Damage(frame, *damage);
    m_wire.push_back(DecodeWireFrame(Direction::ToHost, frame));
    m_host.OnFrame(std::move(frame));
}

void CSimLumaro::After(uint32_t ms, std::function<void()> task)
{
    // The task holds a weak_ptr to the current m_stay; a detach replaces that bool, and destroying
    // the instrument releases it, so the task then does nothing.
    m_scheduler.Schedule(ms, [stay = std::weak_ptr<const bool>(m_stay), task = std::move(task)] {
        if (!stay.expired())
            task();
    });
}

void CSimLumaro::Attach()
{
    m_onBus = true;
    m_takingData = true;
    m_host.OnAttach(GetIdentity());
}

void CSimLumaro::Detach()
{
    m_onBus = false;
    // Expires every task scheduled so far, including pending answers. A reboot schedules its
    // reattach after calling this, so that task belongs to the new stay.
    m_stay = std::make_shared<const bool>(true);
    // Queued requests are dropped so that the next stay on the bus starts idle.
    m_inbox.clear();
    m_handling = false;
    m_host.OnDetach();
}

void CSimLumaro::Reboot(uint8_t mode)
{
    // The instrument has an OS and an update firmware; a request for any other firmware
    // starts the OS.
    const bool toUpdate = mode == Ctrl::kFirmwareUpdate && !m_config.scenario.staysInOs;
    const uint8_t target = toUpdate ? Ctrl::kFirmwareUpdate : Ctrl::kFirmwareOS;
    // From its request on, the reboot keeps the instrument busy until it is back; the request's
    // own time, counted with the request, runs inside that.
    const Timing& timing = m_config.timing;
    // Handle already counts replyMs, so only the rest of the reboot is added. With leaveBusMs 50,
    // replyMs 10 and offBusMs 200, this adds 240, for 250 in total. With leaveBusMs 5 it adds just
    // 200.
    m_busy += std::chrono::milliseconds(std::max(timing.leaveBusMs, timing.replyMs) -
                                        timing.replyMs + timing.offBusMs);
    // Runs only if the instrument is still on the bus after leaveBusMs; an unplug in the meantime
    // cancels the whole reboot.
    After(timing.leaveBusMs, [this, target] {
        Detach();
        ++m_reboots;
        Boot(target);
        After(m_config.timing.offBusMs, [this] {
            // Skipped if the cable is out, or if PlugIn already attached it during the off-bus
            // time.
            if (m_pluggedIn && !m_onBus)
                Attach();
        });
    });
}

void CSimLumaro::Boot(uint8_t mode)
{
    // Destroying the IT and UI objects unregisters them from the port, so the OS mode speaks Ctrl
    // only.
    m_it.reset();
    m_ui.reset();
    m_mode = mode;
    const Scenario& scenario = m_config.scenario;
    if (mode == Ctrl::kFirmwareOS) {
        // An image that does not validate is not started: the old OS stays.
        if (const auto found = FindOsImage(m_flash.GetBytes())) {
            m_os = *found;
            // The build override applies only when a valid image was found.
            if (scenario.buildAfterReboot)
                m_os.build = *scenario.buildAfterReboot;
        }
        return;
    }
    // The flash, scenario and timing passed in are members of this object, so they outlive the IT
    // object.
    if (!scenario.noIT)
        m_it = std::make_unique<CSimIT>(m_port, scenario.itVersion, m_flash, scenario,
                                        m_config.timing);
    if (scenario.display != DisplayKind::Absent)
        m_ui = std::make_unique<CSimUI>(m_port, scenario.display, m_display);
}

UsbIdentity CSimLumaro::GetIdentity() const
{
    // Update mode reports the update firmware's version; any other mode reports the current OS.
    const FirmwareVersion running = m_mode == Ctrl::kFirmwareUpdate ? m_config.update : m_os;
    UsbIdentity identity;
    identity.vendorId = Mirlo::USB::Ids::kVendorId;
    identity.productId = Mirlo::USB::Ids::kLumaroProductId;
    identity.deviceRelease = kDeviceRelease;
    identity.manufacturer = "Tevora";
    identity.product = "Lumaro";
    identity.serialNumber = m_serialNumber;
    identity.vendor = {m_config.vendorValue0,
                       m_config.hardwareRevision,
                       m_mode,
                       m_config.buildType,
                       running.version,
                       running.build,
                       m_config.scenario.maxMessageSize.value_or(kMaxMessageSize)};
    return identity;
}

std::optional<FirmwareVersion> CSimLumaro::GetComponentVersion(uint8_t component) const
{
    // An empty unknownComponent never equals a component, so no component is hidden then.
    if (m_config.scenario.unknownComponent == component)
        return std::nullopt;
    switch (component) {
    case Ctrl::kFirmwareOS: return m_os;
    case Ctrl::kFirmwareTP: return m_config.tp;
    case Ctrl::kFirmwareUpdate: return m_config.update;
    case Ctrl::kFirmwareBoot: return m_config.boot;
    default: return std::nullopt;
    }
}

std::vector<std::pair<uint8_t, uint8_t>> CSimLumaro::GetProtocols() const
{
    // Ctrl is always listed first; IT and UI appear only while they exist, that is after booting
    // into update mode with them enabled.
    std::vector<std::pair<uint8_t, uint8_t>> protocols{
        {Ctrl::CCtrlBase::kProtocolId, Ctrl::CCtrlBase::kVersion}};
    if (m_it)
        protocols.emplace_back(IT::CITBase::kProtocolId, m_it->GetVersion());
    if (m_ui)
        protocols.emplace_back(UI::CUIBase::kProtocolId, UI::CUIBase::kVersion);
    return protocols;
}

void CSimLumaro::SetSerialNumber(uint32_t serial)
{
    // Stored as decimal text, so 1234 becomes "1234"; the host sees it at the next attach.
    m_serialNumber = std::to_string(serial);
}

}  // namespace Sim
