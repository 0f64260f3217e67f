#include "usb/StreamDuplex.h"

#include "usb/Factory.h"
#include "usb/USBEvents.h"
#include "usb/USBException.h"
#include "usb/USBMan.h"

#include <atomic>
#include <cstring>
#include <utility>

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
    SendIO(EVT_USB_STREAM_WRITTEN, result, nullptr, bytesWritten, tag, sequence);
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

// --- the way to the port ---

namespace {

// A copy of an event queued with the toolkit that counts itself out when the toolkit is done with
// it: delivered, or dropped with the handler it was queued on. Copies made of it are plain events.
template <typename Event>
class CCountedCopy final : public Event {
public:
    CCountedCopy(const Event& event, std::shared_ptr<std::atomic<int>> count)
        : Event(event)
        , m_count(std::move(count))
    {
        ++*m_count;
    }
    ~CCountedCopy() override { --*m_count; }

    CCountedCopy(const CCountedCopy&) = delete;
    CCountedCopy& operator=(const CCountedCopy&) = delete;

    wxEvent* Clone() const override { return new Event(*this); }

private:
    std::shared_ptr<std::atomic<int>> m_count;
};

}  // namespace

// A transfer's outcome takes the stream's own queue, which allocates nothing for it, unless earlier
// events are still queued with the toolkit.
void CStreamDuplex::SendIO(wxEventType type, USBResult result, const uint8_t* bytes, uint64_t count,
                           uint64_t tag, int32_t sequence)
{
    {
        const std::lock_guard route(m_routeLock);
        if (m_ownQueued == 0 && *m_toolkitQueued > 0) {
            CIOEvent event(type, m_slot, GetId());
            event.SetResult(result);
            event.SetData(bytes, count);
            event.SetTag(tag);
            event.SetSequence(sequence);
            QueueWithToolkit(event);
            return;
        }
        ++m_ownQueued;
        PutNews(type, result, bytes, count, tag, sequence);
    }
    m_news.Wake();
}

void CStreamDuplex::PutNews(wxEventType type, USBResult result, const uint8_t* bytes,
                            uint64_t count, uint64_t tag, int32_t sequence)
{
    m_news.Put([&](News& news) {
        news.event.reset();
        news.type = type;
        news.slot = m_slot;
        news.result = result;
        news.size = count;
        news.tag = tag;
        news.sequence = sequence;
        news.hasData = bytes != nullptr && count > 0;
        if (!news.hasData)
            return;
        if (news.capacity < count) {
            news.bytes = std::make_unique_for_overwrite<uint8_t[]>(count);
            news.capacity = count;
        }
        std::memcpy(news.bytes.get(), bytes, count);
    });
}

void CStreamDuplex::SendError(USBResult result)
{
    CResultEvent event(EVT_USB_STREAM_ERROR, m_slot, GetId());
    event.SetResult(result);
    SendOther(event);
}

void CStreamDuplex::SendState(wxEventType type)
{
    CEvent event(type, m_slot, GetId());
    SendOther(event);
}

// Any other event takes the toolkit's queue, with all that the toolkit's loop delivers in the same
// turn (the port's own news for the window among them), unless a transfer's outcome is still
// waiting in the stream's queue.
template <typename Event>
void CStreamDuplex::SendOther(Event& event)
{
    {
        const std::lock_guard route(m_routeLock);
        if (m_ownQueued == 0) {
            QueueWithToolkit(event);
            return;
        }
        ++m_ownQueued;
        event.SetSource(this, m_generation);
        m_news.Put([&](News& news) { news.event.reset(event.Clone()); });
    }
    m_news.Wake();
}

template <typename Event>
void CStreamDuplex::QueueWithToolkit(Event& event)
{
    event.SetSource(this, m_generation);
    SendOwned(std::make_unique<CCountedCopy<Event>>(event, m_toolkitQueued));
}

void CStreamDuplex::DeliverNews(News& news)
{
    {
        const std::lock_guard route(m_routeLock);
        --m_ownQueued;
    }
    if (news.event) {
        Deliver(*news.event);
        news.event.reset();
        return;
    }
    CIOEvent event(news.type, news.slot, GetId());
    event.SetSource(this, m_generation);
    event.SetResult(news.result);
    const uint8_t* const lent = news.bytes.get();
    if (news.hasData)
        event.TakeData(std::move(news.bytes), news.size);
    else
        event.SetData(nullptr, news.size);
    event.SetTag(news.tag);
    event.SetSequence(news.sequence);
    Deliver(event);
    if (!news.hasData)
        return;
    // A handler that gave the event other data has its own buffer back, not the queue's.
    news.bytes = event.ReleaseData();
    if (news.bytes.get() != lent)
        news.capacity = 0;
}

}  // namespace Mirlo::USB
