/*
 * Builds port events with id 0 and allocates the four event types with which the USB port reports
 * to its window.
 */
#include "usb/PortUSBEvents.h"

#include <utility>

namespace Mirlo::Port {

CPortUSBEvent::CPortUSBEvent(wxEventType type, std::string text)
    : wxEvent(0, type)
    , m_text(std::move(text))
{
}

wxDEFINE_EVENT(EVT_PORT_ERROR, CPortUSBEvent);
wxDEFINE_EVENT(EVT_PORT_OPENED, CPortUSBEvent);
wxDEFINE_EVENT(EVT_PORT_CLOSED, CPortUSBEvent);
wxDEFINE_EVENT(EVT_PORT_ACCESS_DENIED, CPortUSBEventEx);

}  // namespace Mirlo::Port
