#pragma once

#include "usb/EventHandlerEx.h"
#include "usb/USBCallbacks.h"
#include "usb/USBDeviceFilter.h"
#include "usb/USBSlot.h"
#include "usb/platform/GuiThreadQueue.h"

#include <wx/event.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

namespace Mirlo::USB {

class CEvent;
class CFactory;
class CUSBMan;
struct CUSBDeviceInfo;

// One two-way connection to one device slot of the manager, held by a port. It opens a matching
// device (at once, or when one arrives), forwards writes to the manager, and turns every call the
// manager makes for its slot, on whatever thread, into an event queued for the port.
//
// A transfer's outcome waits for the GUI thread in a queue of the stream's own, in storage that it
// reuses, so that the transfers of an update allocate nothing on their way; the stream's other
// events are queued with the toolkit, as copies. The port hears them all in the order in which
// they were sent: an event takes the other way only while none is waiting on the first. Outcomes
// still in the stream's queue when the stream goes are dropped; the port would take them for a
// replaced stream's late news anyway.
//
// The factory makes it; it is a listener of the factory's device events from its construction to
// its destruction, and closes its slot when destroyed.
class CStreamDuplex : public CEventHandlerEx, public IStreamCallback {
public:
    // A waiting stream: touches no device now and opens the first matching one that arrives.
    CStreamDuplex(CFactory& factory, const USBDeviceFilter& filter, wxEvtHandler* port, int id);
    // An opening stream: opens the slot's device now and from then on takes only its kind. If that
    // fails, the failure is the port's news and the stream stays on the slot, never open.
    CStreamDuplex(CFactory& factory, uint8_t slot, wxEvtHandler* port, int id);
    ~CStreamDuplex() override;

    CStreamDuplex(const CStreamDuplex&) = delete;
    CStreamDuplex& operator=(const CStreamDuplex&) = delete;

    // Closes the slot's device; the stream stays on the slot.
    void Close();
    bool IsOpen() const;
    // NoSlot while waiting.
    uint8_t GetSlot() const { return m_slot; }
    // The slot's record; null without a slot.
    const CUSBDeviceInfo* GetDeviceInfo() const;
    // Whether this stream sent the event, and not one of its predecessors at the same address.
    bool IsSourceOf(const CEvent& event) const;
    // A disabled stream takes no arriving device and keeps the manager's error news to itself.
    void SetEnabled(bool enabled) { m_enabled = enabled; }
    bool IsEnabled() const { return m_enabled; }

    // Both throw the manager's XUSBException. WriteAsync returns the write's sequence number,
    // WriteSync the bytes written.
    int32_t WriteAsync(const uint8_t* data, uint32_t size, uint64_t tag);
    uint32_t WriteSync(const uint8_t* data, uint32_t size);

    // IStreamCallback: each call becomes an event of this stream's slot for the port.
    void OnInterruptData(USBResult result, const uint8_t* bytes, uint32_t count) override;
    void OnReadData(USBResult result, const uint8_t* bytes, uint32_t count) override;
    void OnWriteDone(USBResult result, uint32_t bytesWritten, uint64_t tag,
                     int32_t sequence) override;
    void OnStreamError(USBResult result) override;
    void OnStreamClosed() override;

private:
    // An event on its way to the port: a transfer's outcome, or any other event as a clone.
    struct News {
        std::unique_ptr<wxEvent> event;
        wxEventType type = wxEVT_NULL;
        int32_t slot = NoSlot;
        USBResult result;
        uint64_t size = 0;
        uint64_t tag = 0;
        int32_t sequence = -1;
        std::unique_ptr<uint8_t[]> bytes;  // the first size bytes are the data, when it has data
        uint64_t capacity = 0;
        bool hasData = false;
    };

    CStreamDuplex(CFactory& factory, uint8_t slot, const USBDeviceFilter& filter,
                  wxEvtHandler* port, int id);

    void OnDeviceArrived(CEvent& event);
    // Opens the stream's slot and says so with EVT_USB_STREAM_OPENED; throws the manager's failure.
    void Open();
    // Queues a CIOEvent of this stream's slot: the result, a copy of the bytes (no data when there
    // are none), count as its size, the tag and the sequence.
    void SendIO(wxEventType type, USBResult result, const uint8_t* bytes, uint64_t count,
                uint64_t tag = 0, int32_t sequence = -1);
    // With m_routeLock held: the outcome into the stream's own queue, not yet woken.
    void PutNews(wxEventType type, USBResult result, const uint8_t* bytes, uint64_t count,
                 uint64_t tag, int32_t sequence);
    void SendError(USBResult result);
    void SendState(wxEventType type);
    template <typename Event>
    void SendOther(Event& event);
    // With m_routeLock held.
    template <typename Event>
    void QueueWithToolkit(Event& event);
    void DeliverNews(News& news);

    // Never the same for two streams of the process; the events it sends carry it.
    const uint64_t m_generation;
    CFactory& m_factory;
    // Read by the manager's workers when they report; changed on the GUI thread only.
    std::atomic<uint8_t> m_slot;
    CUSBMan& m_manager;
    USBDeviceFilter m_filter;
    std::atomic<bool> m_enabled{true};
    // Which way the next event takes; both counts are of events not yet delivered. The toolkit's
    // count is kept by the copies, which may outlive the stream.
    std::mutex m_routeLock;
    uint32_t m_ownQueued = 0;
    std::shared_ptr<std::atomic<int>> m_toolkitQueued = std::make_shared<std::atomic<int>>(0);
    Platform::CGuiThreadQueue<News> m_news{[this](News& news) { DeliverNews(news); }};
};

}  // namespace Mirlo::USB
