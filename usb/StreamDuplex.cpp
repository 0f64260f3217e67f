#include "usb/StreamDuplex.h"

#include "usb/Factory.h"
#include "usb/USBEvents.h"
#include "usb/USBException.h"
#include "usb/USBMan.h"

namespace Mirlo::USB {

namespace {

uint64_t NextGeneration()
{
    static std::atomic<uint64_t> last{0};
    return ++last;
}

}  // namespace

CStreamDuplex::CStreamDuplex(CFactory& factory, uint8_t slot, const USBDeviceFilter& filter,
                             wxEvtHandler* port, int id)
    : CEventHandlerEx(id)
    , m_generation(NextGeneration())
    , m_factory(factory)
    , m_slot(slot)
    , m_manager(factory.GetManager())
    , m_filter(filter)
{
    SetTarget(port);
    Bind(EVT_USB_DEVICE_ARRIVED, &CStreamDuplex::OnDeviceArrived, this);
}

CStreamDuplex::CStreamDuplex(CFactory& factory, const USBDeviceFilter& filter, wxEvtHandler* port,
                             int id)
    : CStreamDuplex(factory, NoSlot, filter, port, id)
{
    m_factory.AddListener(this);
}

CStreamDuplex::CStreamDuplex(CFactory& factory, uint8_t slot, wxEvtHandler* port, int id)
    : CStreamDuplex(factory, slot, {}, port, id)
{
    try {
        Open();
        const CUSBDeviceInfo& device = *GetDeviceInfo();
        m_filter = {{device.productId}, device.portType};
    } catch (const XUSBException& failure) {
        SendError(failure.GetResult());
    }
    m_factory.AddListener(this);
}

CStreamDuplex::~CStreamDuplex()
{
    m_factory.RemoveListener(this);
    if (m_slot != NoSlot && m_manager.IsSlotUsed(m_slot))
        Close();
}

void CStreamDuplex::Close()
{
    m_manager.ClosePort(m_slot);
}

bool CStreamDuplex::IsOpen() const
{
    return m_slot != NoSlot && m_manager.IsOpen(m_slot);
}

bool CStreamDuplex::IsSourceOf(const CEvent& event) const
{
    return event.GetSourceGeneration() == m_generation;
}

const CUSBDeviceInfo* CStreamDuplex::GetDeviceInfo() const
{
    return m_slot != NoSlot ? m_manager.GetDeviceInfo(m_slot) : nullptr;
}

int32_t CStreamDuplex::WriteAsync(const uint8_t* data, uint32_t size, uint64_t tag)
{
    return m_manager.WriteAsync(m_slot, data, size, tag);
}

uint32_t CStreamDuplex::WriteSync(const uint8_t* data, uint32_t size)
{
    return m_manager.WriteSync(m_slot, data, size);
}

void CStreamDuplex::Open()
{
    m_manager.OpenPort(m_slot, *this, true);
    SendState(EVT_USB_STREAM_OPENED);
}

// The factory's chain brings arrivals to the newest listener first; what this stream does not
// take goes on to the next one.
void CStreamDuplex::OnDeviceArrived(CEvent& event)
{
    if (!m_enabled)
        return;
    const CUSBDeviceInfo* device = m_manager.GetDeviceInfo(static_cast<uint8_t>(event.GetSlot()));
    if (device == nullptr)
        return;
    if (m_slot != NoSlot || !m_filter.Matches(*device)) {
        event.Skip();
        return;
    }
    m_slot = static_cast<uint8_t>(event.GetSlot());
    try {
        Open();
    } catch (const XUSBException& failure) {
        m_slot = NoSlot;
        SendError(failure.GetResult());
    }
}

// --- the manager's calls ---

void CStreamDuplex::OnInterruptData(USBResult result, const uint8_t* bytes, uint32_t count)
{
    SendIO(EVT_USB_STREAM_INTERRUPT, result, bytes, count);
}

void CStreamDuplex::OnReadData(USBResult result, const uint8_t* bytes, uint32_t count)
{
    SendIO(EVT_USB_STREAM_DATA, result, bytes, count);
}

void CStreamDuplex::OnWriteDone(USBResult result, uint32_t bytesWritten, uint64_t tag,
                                int32_t sequence)
{
    CIOEvent event(EVT_USB_STREAM_WRITTEN, m_slot, GetId());
    event.SetSource(this, m_generation);
    event.SetResult(result);
    event.SetData(nullptr, bytesWritten);
    event.SetTag(tag);
    event.SetSequence(sequence);
    Send(event);
}

void CStreamDuplex::OnStreamError(USBResult result)
{
    if (m_enabled)
        SendError(result);
}

void CStreamDuplex::OnStreamClosed()
{
    SendState(EVT_USB_STREAM_CLOSED);
    m_slot = NoSlot;
}

void CStreamDuplex::SendIO(wxEventType type, USBResult result, const uint8_t* bytes, uint32_t count)
{
    CIOEvent event(type, m_slot, GetId());
    event.SetSource(this, m_generation);
    event.SetResult(result);
    event.SetData(bytes, count);
    Send(event);
}

void CStreamDuplex::SendError(USBResult result)
{
    CResultEvent event(EVT_USB_STREAM_ERROR, m_slot, GetId());
    event.SetSource(this, m_generation);
    event.SetResult(result);
    Send(event);
}

void CStreamDuplex::SendState(wxEventType type)
{
    CEvent event(type, m_slot, GetId());
    event.SetSource(this, m_generation);
    Send(event);
}

}  // namespace Mirlo::USB
