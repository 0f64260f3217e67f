#pragma once

#include "usb/USBResult.h"
#include "usb/USBSlot.h"

#include <wx/event.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

namespace Mirlo::USB {

class CStreamDuplex;

// What the USB layer tells the GUI thread. Events are built on whatever thread notices something
// and queued as clones, so every class clones completely and holds nothing shared: the text is a
// std::string (deep copy) rather than a wxString, whose buffers may be shared between copies.
class CEvent : public wxEvent {
public:
    CEvent(wxEventType type, int32_t slot, int id, std::string text = {});

    wxEvent* Clone() const override { return new CEvent(*this); }

    // The slot as the sender gave it; "no slot" may read 255 or -1, HasSlot tells either way.
    int32_t GetSlot() const { return m_slot; }
    bool HasSlot() const { return IsSlot(m_slot); }
    // The stream that sent the event; none for the factory's events. Its address alone does not
    // tell it: a stream made after it may sit at the same address. Its generation does (0: none).
    CStreamDuplex* GetSource() const { return m_source; }
    uint64_t GetSourceGeneration() const { return m_sourceGeneration; }
    void SetSource(CStreamDuplex* source, uint64_t generation)
    {
        m_source = source;
        m_sourceGeneration = generation;
    }
    const std::string& GetText() const { return m_text; }

private:
    int32_t m_slot;
    CStreamDuplex* m_source = nullptr;
    uint64_t m_sourceGeneration = 0;
    std::string m_text;
};

class CResultEvent : public CEvent {
public:
    CResultEvent(wxEventType type, int32_t slot, int id) : CEvent(type, slot, id) {}

    wxEvent* Clone() const override { return new CResultEvent(*this); }

    const USBResult& GetResult() const { return m_result; }
    void SetResult(const USBResult& result) { m_result = result; }

private:
    USBResult m_result;
};

// A transfer's outcome with a private copy of its bytes. The size is reported separately from the
// bytes: a write completion carries a size and no data.
class CIOEvent : public CResultEvent {
public:
    CIOEvent(wxEventType type, int32_t slot, int id) : CResultEvent(type, slot, id) {}
    CIOEvent(const CIOEvent& other);
    CIOEvent& operator=(const CIOEvent&) = delete;

    wxEvent* Clone() const override { return new CIOEvent(*this); }

    // Null when the event carries no bytes.
    const uint8_t* GetData() const { return m_data.get(); }
    uint64_t GetSize() const { return m_size; }
    uint64_t GetTag() const { return m_tag; }
    int32_t GetSequence() const { return m_sequence; }

    // Replaces the data with a copy of count bytes; with no bytes (null or 0) the event keeps no
    // data but still reports count as its size.
    void SetData(const uint8_t* bytes, uint64_t count);
    // Replaces the data with the first count bytes of the buffer, which the event takes over
    // rather than copies; ReleaseData hands it back. For a sender that reuses its buffers.
    void TakeData(std::unique_ptr<uint8_t[]> buffer, uint64_t count);
    // The event keeps its size, and no data.
    std::unique_ptr<uint8_t[]> ReleaseData() { return std::move(m_data); }
    void SetTag(uint64_t tag) { m_tag = tag; }
    void SetSequence(int32_t sequence) { m_sequence = sequence; }

private:
    std::unique_ptr<uint8_t[]> m_data;
    uint64_t m_size = 0;
    uint64_t m_tag = 0;
    int32_t m_sequence = -1;
};

// Event types, allocated from the toolkit at start-up.
wxDECLARE_EVENT(EVT_USB_DEVICE_ARRIVED, CEvent);
wxDECLARE_EVENT(EVT_USB_DEVICE_REMOVED, CEvent);
wxDECLARE_EVENT(EVT_USB_DEVICE_BUSY, CEvent);
wxDECLARE_EVENT(EVT_USB_FACTORY_ERROR, CEvent);
wxDECLARE_EVENT(EVT_USB_STREAM_OPENED, CEvent);
wxDECLARE_EVENT(EVT_USB_STREAM_CLOSED, CEvent);
wxDECLARE_EVENT(EVT_USB_STREAM_ERROR, CResultEvent);
wxDECLARE_EVENT(EVT_USB_STREAM_DATA, CIOEvent);
wxDECLARE_EVENT(EVT_USB_STREAM_INTERRUPT, CIOEvent);
wxDECLARE_EVENT(EVT_USB_STREAM_WRITTEN, CIOEvent);

using CEventFunction = void (wxEvtHandler::*)(CEvent&);
using CResultEventFunction = void (wxEvtHandler::*)(CResultEvent&);
using CIOEventFunction = void (wxEvtHandler::*)(CIOEvent&);

}  // namespace Mirlo::USB

// Static event-table entries, one macro per event class, e.g.
//   EVT_MIRLO_USB_EVENT(Mirlo::USB::EVT_USB_FACTORY_ERROR, CMyFrame::OnFactoryError)
#define EVT_MIRLO_USB_EVENT(type, func)                                                            \
    wx__DECLARE_EVT0(type, wxEVENT_HANDLER_CAST(Mirlo::USB::CEventFunction, func))
#define EVT_MIRLO_USB_RESULT_EVENT(type, func)                                                     \
    wx__DECLARE_EVT0(type, wxEVENT_HANDLER_CAST(Mirlo::USB::CResultEventFunction, func))
#define EVT_MIRLO_USB_IO_EVENT(type, func)                                                         \
    wx__DECLARE_EVT0(type, wxEVENT_HANDLER_CAST(Mirlo::USB::CIOEventFunction, func))
