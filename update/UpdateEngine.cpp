#include "update/UpdateEngine.h"

#include "package/BinFile.h"
#include "package/CabFile.h"
#include "system/Sha256.h"
#include "update/ITProtocol.h"
#include "update/Identity.h"
#include "update/StatusFormats.h"
#include "update/Transmit.h"

#include <algorithm>

using namespace Kesta::Protocol::Ctrl;
using Kesta::Port::CMsgBase;
using Kesta::Port::PortError;
using Mirlo::USB::CUSBDeviceInfo;

namespace {

// What a port reports for a transfer that failed because the instrument left the bus: a bulk
// read (19) and an interrupt read (21). Expected while the instrument reboots.
constexpr uint32_t kBulkReadFailed = 19;
constexpr uint32_t kInterruptReadFailed = 21;

// Entry 0 of a valid container, the OS image, where it lies in the package; null when the entry
// is at offset 0 or not wholly inside the package, so that nothing outside it is ever read.
const uint8_t* FindOSImage(const CCabFile& package)
{
    return package.GetOffset(0) != 0 ? package.GetEntryData(0) : nullptr;
}

CBinFile ReadOSImage(const CCabFile& package)
{
    return CBinFile(FindOSImage(package), static_cast<int>(package.GetSize(0)));
}

// Why the OS image of a valid container cannot be sent; null when it can.
const char* FindOSImageFault(const CCabFile& package)
{
    if (FindOSImage(package) == nullptr)
        return wxTRANSLATE("ERROR: Resource CAB-file parse error.");
    if (!ReadOSImage(package).IsValid())
        return wxTRANSLATE("ERROR: OS BinFile seems broken. Checksum does not match.");
    return nullptr;
}

}  // namespace

CUpdateEngine::CUpdateEngine(IProgress& progress, Mirlo::Port::CInstrumentPort& port,
                             IUpdateDoneSink& updateDone)
    : CCtrlBase(&port)
    , m_progress(progress)
    , m_port(port)
    , m_updateDone(updateDone)
{
    // Last: on an open port this starts the version queries at once.
    m_port.RegisterProtocol(this);
}

CUpdateEngine::~CUpdateEngine()
{
    m_port.UnregisterProtocol(this);
    m_transfer.reset();
}

wxString CUpdateEngine::ComponentName(int component)
{
    switch (component) {
    case kFirmwareOS: return "OS";
    case kFirmwareTP: return "TP";
    case kFirmwareReserved1: return "Reserved1";
    case kFirmwareReserved2: return "Reserved2";
    case kFirmwareUpdate: return "Update";
    case kFirmwareBoot: return "Boot";
    default: return "Unknown";
    }
}

wxString CUpdateEngine::FormatVersion(int version, int build)
{
    const wxString buildText =
        version % 2 != 0 ? wxString::Format(", build %d", build) : wxString();
    return wxString::Format("v%.2f%s", version / 100.0, buildText);
}

bool CUpdateEngine::IsBusy() const
{
    return m_state != kIdle && m_state != kFailed;
}

// --- the window's calls ---

bool CUpdateEngine::ValidatePackage(const uint8_t* data, int size)
{
    const CCabFile package(data, size);
    if (!package.IsValid()) {
        m_progress.SetStatusText(wxTRANSLATE("ERROR: Resource CAB-file does not validate."));
        m_progress.ShowMessage(wxTRANSLATE("ERROR: Resource CAB-file does note validate."));
        return false;
    }
    if (const char* fault = FindOSImageFault(package))
        return Refuse(fault);

    const CBinFile os = ReadOSImage(package);
    m_expectedVersion = os.GetVersion();
    m_expectedBuild = os.GetBuild();
    m_progress.SetOSText(FormatVersion(m_expectedVersion, m_expectedBuild));
    return true;
}

bool CUpdateEngine::StartUpdate(const uint8_t* data, int size)
{
    m_packageData = data;
    m_packageSize = size;
    if (!Prepare())
        return false;

    // The OS image is checked again: a package refused at start-up must never reach the flash.
    const CCabFile package(data, size);
    const char* fault =
        package.IsValid() ? FindOSImageFault(package) : "ERROR: CAB-file header is invalid.";
    if (fault != nullptr)
        return Refuse(fault);

    m_rebootAttempts = 0;
    RequestMode();
    return true;
}

bool CUpdateEngine::Prepare()
{
    if (m_state != kIdle) {
        m_progress.ShowMessage(wxTRANSLATE("Cannot process files if not idle."));
        return false;
    }
    if (!m_port.IsOpen()) {
        m_progress.ShowMessage(wxString::Format(StatusFormat::kNotConnected, kModelName));
        return false;
    }
    // The device's own figure, but never more than the transport can write (a longer frame
    // would be refused on its way out), nor more than the largest frame ever sent: the figure
    // comes from the instrument and must not decide how much memory is taken.
    const uint32_t size = std::min({m_port.GetMaxMessageSize(), m_port.GetLargestFrame(),
                                    CITProtocol::LargestFrameSize(m_port)});
    m_txBuffer = std::vector<uint8_t>(size);
    return true;
}

// --- the port ---

void CUpdateEngine::OnPortOpen()
{
    const CUSBDeviceInfo device = m_port.GetDeviceInfo();
    OnConnected(device.firmwareVersion, device.firmwareBuild);
}

void CUpdateEngine::OnPortClose()
{
    m_progress.SetInstrumentInfo(wxString());
    OnDisconnected();
}

void CUpdateEngine::OnError(const PortError& error)
{
    const bool droppingOff = error.code == kBulkReadFailed || error.code == kInterruptReadFailed;
    const bool mayDropOff = m_state == kIdle || m_state == kFailed || m_state == kRebootToUpdate ||
                            m_state == kRebootToOS;
    if (droppingOff && mayDropOff)
        return;
    Fail(wxString::Format("CtrlProtocol::OnError %u (%s)", error.code, GetErrorText(error)));
}

void CUpdateEngine::OnConnected(uint16_t version, uint16_t build)
{
    if (m_state == kFailed && m_failedByLeaving)
        m_state = kIdle;
    switch (m_state) {
    case kIdle:
        Prepare();
        QueryVersionSpec(kFirmwareOS, kQueryOSVersion);
        return;
    case kWaitUpdateMode:
        RequestMode();  // with the update's transmit buffer
        return;
    case kWaitOS:
        if (version == m_expectedVersion && build == m_expectedBuild) {
            OnUpdateVerified();
            return;
        }
        Fail(wxString::Format(StatusFormat::kUpdateFailed, ProductName(), version, build));
        return;
    default: Fail(wxString()); return;
    }
}

void CUpdateEngine::OnDisconnected()
{
    switch (m_state) {
    case kIdle:
        if (m_port.GetDeviceInfo() != CUSBDeviceInfo::Empty())
            m_progress.ShowMessage(wxString::Format(StatusFormat::kDisconnected, ProductName()));
        else
            m_progress.ShowMessage(wxString::Format(StatusFormat::kConnectPrompt, kModelName));
        m_progress.EnableUpdate(false);
        return;
    case kFailed: m_state = kIdle; return;
    case kRebootToUpdate:
        m_progress.ShowMessage(wxTRANSLATE("Rebooting to update mode..."));
        m_state = kWaitUpdateMode;
        return;
    case kRebootToOS:
        m_progress.ShowMessage(wxTRANSLATE("Waiting for reboot to complete..."));
        m_state = kWaitOS;
        return;
    default:
        if (m_port.GetDeviceInfo() != CUSBDeviceInfo::Empty())
            Fail(wxString::Format(StatusFormat::kLostContact, ProductName()));
        else
            Fail(wxTRANSLATE("ERROR: Lost contact with instrument"));
        m_failedByLeaving = true;
        return;
    }
}

// --- reading the versions ---

void CUpdateEngine::QueryVersionSpec(uint8_t component, State next)
{
    CQryVersionSpec query(*this);
    query.component = component;
    Request(query, next);
}

void CUpdateEngine::OnRpyVersionSpec(const CRpyVersionSpec& reply)
{
    switch (m_state) {
    case kQueryOSVersion:
        StoreVersionSpec(kFirmwareOS, reply);
        QueryVersionSpec(kFirmwareBoot, kQueryBootVersion);
        return;
    case kQueryBootVersion:
        StoreVersionSpec(kFirmwareBoot, reply);
        QueryVersionSpec(kFirmwareUpdate, kQueryUpdateVersion);
        return;
    case kQueryUpdateVersion:
        StoreVersionSpec(kFirmwareUpdate, reply);
        QueryVersionSpec(kFirmwareTP, kQueryTPVersion);
        return;
    case kQueryTPVersion:
        StoreVersionSpec(kFirmwareTP, reply);
        FinishVersionQueries();
        return;
    // Unasked for: ignored, and whatever the engine waits for, it waits for under the time-out
    // still, so an instrument that falls silent after it cannot hold the update for ever.
    default: return;
    }
}

// The awaited reply of a version query: its wait is over.
void CUpdateEngine::StoreVersionSpec(uint8_t component, const CRpyVersionSpec& reply)
{
    StopTimeout();
    ComponentVersion& stored = m_components[component];
    if (reply.result == CRpyVersionSpec::kNotReported) {
        m_progress.SetStatusText(
            wxString::Format(StatusFormat::kNoVersion, ComponentName(component)));
        stored = ComponentVersion{};
        return;
    }
    stored = ComponentVersion{reply.version, reply.build};
}

void CUpdateEngine::FinishVersionQueries()
{
    m_state = kIdle;
    ReportInstrumentInfo();
    m_progress.EnableUpdate(true);
    const ComponentVersion& os = m_components[kFirmwareOS];
    if (os.version != kUnknown && os.build != kUnknown)
        m_progress.SetStatusText(
            wxString::Format(StatusFormat::kCurrentOS, FormatVersion(os.version, os.build)));
}

void CUpdateEngine::ReportInstrumentInfo()
{
    const CUSBDeviceInfo device = m_port.GetDeviceInfo();
    wxString text = wxString::Format("%s %s (HW %d): ", wxString::FromUTF8(device.productName),
                                     ComponentName(device.runMode), device.hardwareRevision);
    for (const Firmware component : {kFirmwareBoot, kFirmwareUpdate, kFirmwareOS, kFirmwareTP}) {
        const ComponentVersion& stored = m_components[component];
        text += wxString::Format(" %s ", ComponentName(component));
        if (stored.version == kUnknown && stored.build == kUnknown)
            text += "n/a";
        else
            text += wxString::Format("v%.02f b%d", stored.version / 100.0, stored.build);
        if (component != kFirmwareTP)
            text += ", ";
    }
    m_progress.SetInstrumentInfo(text);
}

// --- the update ---

void CUpdateEngine::RequestMode()
{
    CQryVersion query(*this);
    Request(query, kQueryMode);
}

void CUpdateEngine::OnRpyVersion(const CRpyVersion& reply)
{
    if (!Awaited(kQueryMode, "CRpyVersion message"))
        return;
    if (reply.mode == kFirmwareUpdate) {
        CQryProtocol query(*this);
        Request(query, kQueryProtocols);
        return;
    }
    if (m_rebootAttempts != 0) {
        Fail(wxTRANSLATE("ERROR: Synth is still not in update mode after reboot."));
        return;
    }
    ++m_rebootAttempts;
    Reboot(kFirmwareUpdate, kRebootToUpdate);
}

void CUpdateEngine::OnRpyProtocol(const CRpyProtocol& reply)
{
    if (!Awaited(kQueryProtocols, "CRpyProtocol message"))
        return;
    StartTransfer(reply);
}

void CUpdateEngine::StartTransfer(const CRpyProtocol& reply)
{
    constexpr uint32_t kITProtocol = Kesta::Protocol::IT::CITBase::kProtocolId;
    constexpr uint32_t kUIProtocol = Kesta::Protocol::UI::CUIBase::kProtocolId;
    constexpr uint32_t kDisplayVersion = Kesta::Protocol::UI::CUIBase::kVersion;

    if (!reply.present[kITProtocol]) {
        Fail(wxTRANSLATE("ERROR: Instrument does not support IT-protocol."));
        return;
    }
    m_itVersion = reply.version[kITProtocol];
    m_displaySupported =
        reply.present[kUIProtocol] && reply.version[kUIProtocol] == kDisplayVersion;

    const std::span<const uint8_t> package(
        m_packageData, m_packageSize > 0 ? static_cast<size_t>(m_packageSize) : 0);
    if (!m_packageDigest.empty() && Lumaro::Sha256Hex(package) != m_packageDigest) {
        Fail(kPackageDamaged);
        return;
    }

    m_state = kStartTransfer;
    m_rebootAttempts = 0;
    m_transfer.reset();
    m_transfer = std::make_unique<CITProtocol>(m_port, *this, m_progress, m_txBuffer.data(),
                                               static_cast<uint32_t>(m_txBuffer.size()),
                                               m_displaySupported, m_itVersion);
    m_transfer->SetJournal(m_journal);
    m_port.RegisterProtocol(m_transfer.get());

    m_state = kTransfer;
    m_transfer->StartImage(m_packageData,
                           m_packageSize > 0 ? static_cast<uint32_t>(m_packageSize) : 0);
}

void CUpdateEngine::ITProtocolFinished(bool success)
{
    if (m_state != kTransfer) {
        ShowUnexpected("ITProtocolFinished");
        return;
    }
    if (!success) {
        Fail(wxString());  // the client has said why
        return;
    }
    m_progress.ShowMessage(wxTRANSLATE("Restarting..."));
    Reboot(kFirmwareOS, kRebootToOS);
}

void CUpdateEngine::ITProtocolFinishedBoot(unsigned address)
{
    m_progress.ShowMessage(wxTRANSLATE("BIN-file code section started."));
    CReqBoot request(*this);
    request.address = address;
    Post(request, kIdle);
}

void CUpdateEngine::GetInstrumentInfo(int& productId, uint16_t& bootVersion, uint16_t& bootBuild)
{
    productId = m_port.GetDeviceInfo().productId;
    const ComponentVersion& boot = m_components[kFirmwareBoot];
    bootVersion = static_cast<uint16_t>(boot.version);
    bootBuild = static_cast<uint16_t>(boot.build);
}

void CUpdateEngine::Reboot(uint8_t mode, State next)
{
    CReqReboot request(*this);
    request.mode = mode;
    Post(request, next);
}

void CUpdateEngine::OnUpdateVerified()
{
    m_progress.ShowMessage(kUpdateCompleted);
    m_state = kIdle;
    m_updateDone.OnUpdateDone();
}

void CUpdateEngine::OnTimeout()
{
    Fail(wxTRANSLATE("ERROR: Timeout: No reply from synth"));
}

// --- sending and failing ---

// The state and the time-out are set before the frame leaves: a send that fails reaches
// OnError at once, and must find the engine already waiting, not set waiting afterwards.
void CUpdateEngine::Request(CMsgBase& message, State awaiting)
{
    m_state = awaiting;
    StartTimeout(kReplyTimeoutMs);
    Mirlo::Port::Transmit(message, m_txBuffer.data(), static_cast<uint32_t>(m_txBuffer.size()));
}

void CUpdateEngine::Post(CMsgBase& message, State next)
{
    m_state = next;
    Mirlo::Port::Transmit(message, m_txBuffer.data(), static_cast<uint32_t>(m_txBuffer.size()));
}

// A refused package: the status line and the message both say why.
bool CUpdateEngine::Refuse(const wxString& reason)
{
    m_progress.SetStatusText(reason);
    m_progress.ShowMessage(reason);
    return false;
}

// A failed exchange is over: its time-out must not fire later, over whatever the user does
// next (a reconnected instrument would find the engine failed again).
void CUpdateEngine::Fail(const wxString& message)
{
    StopTimeout();
    m_state = kFailed;
    m_failedByLeaving = false;
    if (!message.empty())
        m_progress.ShowMessage(message);
}

// The awaited reply stops the time-out; any other fails the engine.
bool CUpdateEngine::Awaited(State awaiting, const char* reply)
{
    if (m_state == awaiting) {
        StopTimeout();
        return true;
    }
    ShowUnexpected(reply);
    return false;
}

void CUpdateEngine::ShowUnexpected(const char* what)
{
    Fail(wxString::Format("Unexpected %s. State seems broken (%d).", what,
                          static_cast<int>(m_state)));
}

wxString CUpdateEngine::ProductName() const
{
    return wxString::FromUTF8(m_port.GetDeviceInfo().productName);
}

// Requests come from the computer, never to it; the one acknowledgement answers a request that
// this engine never makes.
void CUpdateEngine::OnReqSetSerial(const CReqSetSerial&) {}
void CUpdateEngine::OnQryVersionSpec(const CQryVersionSpec&) {}
void CUpdateEngine::OnReqBoot(const CReqBoot&) {}
void CUpdateEngine::OnReqReboot(const CReqReboot&) {}
void CUpdateEngine::OnQryProtocol(const CQryProtocol&) {}
void CUpdateEngine::OnQryVersion(const CQryVersion&) {}
void CUpdateEngine::OnAckSetSerial(const CAckSetSerial&) {}
