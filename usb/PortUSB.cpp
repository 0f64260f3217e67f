/*
 * Adapts a USB stream to the frame port. The port listens on the factory's chain and owns the
 * stream that the factory makes for it. Handlers act only on events whose source is the current
 * stream, pass device news on by Skip, and turn results into port notifications and port events
 * sent along the port's own chain. A busy device starts a one-shot retry that recreates the
 * stream, unless noWait denies access at once.
 */
#include "usb/PortUSB.h"

#include "protocol/port/ProtocolBase.h"
#include "usb/Factory.h"
#include "usb/PortUSBEvents.h"
#include "usb/StreamDuplex.h"
#include "usb/USBDeviceSlot.h"
#include "usb/USBEvents.h"
#include "usb/USBException.h"
#include "usb/USBPortError.h"

namespace Mirlo::Port {

using namespace Mirlo::USB;
using Kesta::Port::CProtocolBase;
using Kesta::Port::PortError;

namespace {

constexpr int kPortId = -1;

}  // namespace

CPortUSB::CPortUSB(CFactory& factory, const USBDeviceFilter& filter, wxEvtHandler* target,
                   bool noWait)
    : CEventHandlerEx(kPortId)
    , m_factory(factory)
    , m_filter(filter)
    , m_noWait(noWait)
    , m_retryTimer(this, kRetryTimerId)
{
    Bind(EVT_USB_DEVICE_ARRIVED, &CPortUSB::OnDeviceEvent, this);
    Bind(EVT_USB_DEVICE_REMOVED, &CPortUSB::OnDeviceEvent, this);
    Bind(EVT_USB_FACTORY_ERROR, &CPortUSB::OnDeviceEvent, this);
    Bind(EVT_USB_DEVICE_BUSY, &CPortUSB::OnDeviceBusy, this);
    Bind(EVT_USB_STREAM_DATA, &CPortUSB::OnStreamData, this);
    Bind(EVT_USB_STREAM_WRITTEN, &CPortUSB::OnStreamWritten, this);
    Bind(EVT_USB_STREAM_INTERRUPT, &CPortUSB::OnStreamInterrupt, this);
    Bind(EVT_USB_STREAM_ERROR, &CPortUSB::OnStreamError, this);
    Bind(EVT_USB_STREAM_OPENED, &CPortUSB::OnStreamOpened, this);
    Bind(EVT_USB_STREAM_CLOSED, &CPortUSB::OnStreamClosed, this);
    Bind(wxEVT_TIMER, &CPortUSB::OnRetryTimer, this, kRetryTimerId);

    SetTarget(target);
    // Joining the factory's chain lets device news reach the port before the window.
    m_factory.AddListener(this);
    RecreateStream();
    // A stream that opened a device at once gives its message size here; otherwise it comes with
    // the opened event.
    if (IsOpen())
        TakeMaxMessageSize();
}

CPortUSB::~CPortUSB()
{
    NotifyClose();
    m_factory.RemoveListener(this);
    m_stream.reset();
}

// --- the frame port ---

uint32_t CPortUSB::RegisterProtocol(CProtocolBase* protocol)
{
    const uint32_t slot = CInstrumentPort::RegisterProtocol(protocol);
    // A protocol that registers while the port is open is told at once, except with noWait.
    if (slot != kNoSlot && IsOpen() && !m_noWait)
        protocol->OnPortOpen();
    return slot;
}

uint32_t CPortUSB::SendSync(CProtocolBase*, Kesta::CBitStreamO& stream)
{
    try {
        if (m_stream == nullptr)
            throw XUSBException({USBResultCode::BulkWriteFailed, 0});
        // Only whole bytes are sent: 80 bits written give 10 bytes. The method returns 0 on
        // success and 1 after the failure has been reported.
        m_stream->WriteSync(stream.GetBuffer(), stream.GetBitPos() / 8);
        return 0;
    } catch (const XUSBException& failure) {
        ReportUSBError(failure.GetResult());
        return 1;
    }
}

uint32_t CPortUSB::Send(CProtocolBase* protocol, Kesta::CBitStreamO& stream)
{
    try {
        if (m_stream == nullptr)
            throw XUSBException({USBResultCode::BulkWriteFailed, 0});
        // The sender's address rides along as the tag and comes back in the written event.
        const auto tag = reinterpret_cast<uintptr_t>(protocol);
        return static_cast<uint32_t>(
            m_stream->WriteAsync(stream.GetBuffer(), stream.GetBitPos() / 8, tag));
    } catch (const XUSBException& failure) {
        ReportUSBError(failure.GetResult());
        return kSendFailure;
    }
}

std::string CPortUSB::GetPortErrorText(const PortError& error) const
{
    return GetResultText(ToUSBResult(error));
}

// --- the queries ---

bool CPortUSB::IsOpen() const
{
    return m_stream != nullptr && m_stream->IsOpen();
}

CUSBDeviceInfo CPortUSB::GetDeviceInfo() const
{
    const CUSBDeviceInfo* device = m_stream != nullptr ? m_stream->GetDeviceInfo() : nullptr;
    return device != nullptr ? *device : CUSBDeviceInfo::Empty();
}

void CPortUSB::Close()
{
    NotifyClose();
    if (m_stream != nullptr)
        m_stream->Close();
}

uint32_t CPortUSB::GetLargestFrame() const
{
    return USB::USBDeviceSlot::kBufferSize;
}

// --- events ---

// News of devices that the stream did not take is the window's.
void CPortUSB::OnDeviceEvent(CEvent& event)
{
    event.Skip();
}

void CPortUSB::OnDeviceBusy(CEvent& event)
{
    // A busy report for another slot while the port is open is passed on. One without a slot, or
    // one for the open slot, is handled here.
    if (IsOpen() && event.HasSlot() && event.GetSlot() != m_stream->GetSlot()) {
        event.Skip();  // another device
        return;
    }
    // -1 stands for a report without a slot; the access-denied event carries it.
    m_accessDeniedSlot = event.HasSlot() ? event.GetSlot() : -1;
    if (m_noWait) {
        AnnounceAccessDenied();
        return;
    }
    // The stream would only take the held device again; it waits while the retry is due.
    if (m_stream != nullptr)
        m_stream->SetEnabled(false);
    m_retryTimer.StartOnce(kRetryDelayMs);
}

void CPortUSB::OnStreamData(CIOEvent& event)
{
    if (!CheckTransfer(event))
        return;
    // One transfer is exactly one frame: OnFrame checks the length field against the bytes.
    const uint32_t bytes = event.GetData() != nullptr ? static_cast<uint32_t>(event.GetSize()) : 0;
    Kesta::CBitStreamI frame(event.GetData(), bytes * 8);
    const PortError error{OnFrame(frame), 0};
    if (error.code != Kesta::Port::kPortOk) {
        NotifyError(error);
        Announce(CPortUSBEvent(EVT_PORT_ERROR, GetErrorText(error)));
    }
}

void CPortUSB::OnStreamWritten(CIOEvent& event)
{
    if (!CheckTransfer(event))
        return;
    // The tag names the sender; one unregistered since is not called.
    auto* const sender = reinterpret_cast<CProtocolBase*>(static_cast<uintptr_t>(event.GetTag()));
    if (IsRegistered(sender))
        sender->OnSent(static_cast<uint32_t>(event.GetSequence()));
}

void CPortUSB::OnStreamInterrupt(CIOEvent& event)
{
    // The result is still checked, so a failed interrupt read is reported.
    CheckTransfer(event);  // the interrupt pipe carries nothing for the port
}

void CPortUSB::OnStreamError(CResultEvent& event)
{
    if (IsFromStream(event))
        ReportUSBError(event.GetResult());
}

void CPortUSB::OnStreamOpened(CEvent& event)
{
    if (!IsFromStream(event))
        return;
    // An opened device makes any pending retry needless.
    m_retryTimer.Stop();
    TakeMaxMessageSize();
    NotifyOpen();
    const CUSBDeviceInfo* device = m_stream->GetDeviceInfo();
    Announce(CPortUSBEvent(EVT_PORT_OPENED, device != nullptr ? device->productName : ""));
}

void CPortUSB::OnStreamClosed(CEvent& event)
{
    if (!IsFromStream(event))
        return;
    m_retryTimer.Stop();
    NotifyClose();
    Announce(CPortUSBEvent(EVT_PORT_CLOSED));
}

void CPortUSB::OnRetryTimer(wxTimerEvent&)
{
    RetryOpen();
}

bool CPortUSB::IsFromStream(const CEvent& event) const
{
    return m_stream != nullptr && m_stream->IsSourceOf(event);
}

bool CPortUSB::CheckTransfer(const CResultEvent& event)
{
    if (!IsFromStream(event))
        return false;
    if (event.GetResult().code == USBResultCode::Success)
        return true;
    ReportUSBError(event.GetResult());
    return false;
}

// --- a device held by another application ---

void CPortUSB::RetryOpen()
{
    if (m_noWait || IsOpen())
        return;
    RecreateStream();
    if (IsOpen())
        TakeMaxMessageSize();
    else
        AnnounceAccessDenied();
}

void CPortUSB::RecreateStream()
{
    // The old stream is destroyed before the factory is asked for a new one.
    m_stream.reset();
    m_stream = m_factory.CreateStream(m_filter, this, kPortId, m_noWait);
}

void CPortUSB::TakeMaxMessageSize()
{
    // Callers reach this only with a stream. The size stays unchanged when the stream has no
    // device record.
    if (const CUSBDeviceInfo* device = m_stream->GetDeviceInfo())
        m_maxMessageSize = device->maxMessageSize;
}

// --- reporting ---

void CPortUSB::ReportUSBError(const USBResult& result)
{
    NotifyError(ToPortError(result));
    Announce(CPortUSBEvent(EVT_PORT_ERROR, GetResultText(result)));
}

void CPortUSB::Announce(CPortUSBEvent&& event)
{
    // Marks the port as the source; Send then stamps the port's id and queues a copy on the head
    // of the port's chain.
    event.SetEventObject(this);
    Send(event);
}

void CPortUSB::AnnounceAccessDenied()
{
    Announce(CPortUSBEventEx(EVT_PORT_ACCESS_DENIED, "Access denied", m_accessDeniedSlot));
}

}  // namespace Mirlo::Port
