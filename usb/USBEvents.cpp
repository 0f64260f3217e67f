/*
 * Implements the USB layer's event classes: copying a CIOEvent deep-copies its bytes, so each
 * queued clone owns its data. The event types are defined here.
 */
#include "usb/USBEvents.h"

#include <algorithm>
#include <utility>

namespace Mirlo::USB {

namespace {

// Gives the event its own heap buffer of count bytes, so a clone and its original never share
// memory.
std::unique_ptr<uint8_t[]> CopyOf(const uint8_t* bytes, uint64_t count)
{
    std::unique_ptr<uint8_t[]> copy(new uint8_t[count]);
    std::copy_n(bytes, count, copy.get());
    return copy;
}

}  // namespace

CEvent::CEvent(wxEventType type, int32_t slot, int id, std::string text)
    : wxEvent(id, type)
    , m_slot(slot)
    , m_text(std::move(text))
{
}

// Copies m_size bytes from the source, so a buffer given to TakeData must hold at least count
// bytes or a clone reads past it.
CIOEvent::CIOEvent(const CIOEvent& other)
    : CResultEvent(other)
    , m_data(other.m_data ? CopyOf(other.m_data.get(), other.m_size) : nullptr)
    , m_size(other.m_size)
    , m_tag(other.m_tag)
    , m_sequence(other.m_sequence)
{
}

void CIOEvent::SetData(const uint8_t* bytes, uint64_t count)
{
    // Copy before letting go of the old bytes: the caller may be handing back this event's own.
    m_data = bytes != nullptr && count > 0 ? CopyOf(bytes, count) : nullptr;
    m_size = count;
}

void CIOEvent::TakeData(std::unique_ptr<uint8_t[]> buffer, uint64_t count)
{
    m_data = std::move(buffer);
    m_size = count;
}

wxDEFINE_EVENT(EVT_USB_DEVICE_ARRIVED, CEvent);
wxDEFINE_EVENT(EVT_USB_DEVICE_REMOVED, CEvent);
wxDEFINE_EVENT(EVT_USB_DEVICE_BUSY, CEvent);
wxDEFINE_EVENT(EVT_USB_FACTORY_ERROR, CEvent);
wxDEFINE_EVENT(EVT_USB_STREAM_OPENED, CEvent);
wxDEFINE_EVENT(EVT_USB_STREAM_CLOSED, CEvent);
wxDEFINE_EVENT(EVT_USB_STREAM_ERROR, CResultEvent);
wxDEFINE_EVENT(EVT_USB_STREAM_DATA, CIOEvent);
wxDEFINE_EVENT(EVT_USB_STREAM_INTERRUPT, CIOEvent);
wxDEFINE_EVENT(EVT_USB_STREAM_WRITTEN, CIOEvent);

}  // namespace Mirlo::USB
