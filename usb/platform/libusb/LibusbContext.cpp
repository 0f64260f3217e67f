/*
 * Owns one libusb context and runs libusb_handle_events on its own thread until the destructor
 * sets m_stopping and interrupts it. Hotplug notices for one vendor id are forwarded from that
 * thread to a single stored callback.
 */
#include "usb/platform/libusb/LibusbContext.h"

#include "usb/platform/libusb/LibusbErrors.h"

namespace Mirlo::USB::Platform::LibusbDetail {

CLibusbContext::CLibusbContext()
{
    // On failure no thread is started, so the destructor's early return never leaves a joinable
    // thread behind.
    if (const int error = libusb_init(&m_context)) {
        m_context = nullptr;
        m_startError = ErrorNumber(error);
        return;
    }
    m_events = std::thread([this] {
        while (!m_stopping)
            libusb_handle_events(m_context);
    });
}

CLibusbContext::~CLibusbContext()
{
    if (m_context == nullptr)
        return;
    // Deregistered first, so no notice can call m_onChange while the thread is being stopped.
    if (m_watching)
        libusb_hotplug_deregister_callback(m_context, m_hotplug);
    // The interruption stays pending until the thread next handles events, so it cannot be missed.
    m_stopping = true;
    libusb_interrupt_event_handler(m_context);
    m_events.join();
    libusb_exit(m_context);
}

void CLibusbContext::WatchDeviceChanges(uint16_t vendorId, std::function<void()> onChange)
{
    if (m_context == nullptr || m_watching || !libusb_has_capability(LIBUSB_CAP_HAS_HOTPLUG))
        return;
    // Stored before registering, since the event thread may call it as soon as registration
    // succeeds.
    m_onChange = std::move(onChange);
    const auto events = static_cast<libusb_hotplug_event>(LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED |
                                                          LIBUSB_HOTPLUG_EVENT_DEVICE_LEFT);
    m_watching = libusb_hotplug_register_callback(
                     m_context, events, LIBUSB_HOTPLUG_NO_FLAGS, vendorId, LIBUSB_HOTPLUG_MATCH_ANY,
                     LIBUSB_HOTPLUG_MATCH_ANY, OnHotplug, this, &m_hotplug) == LIBUSB_SUCCESS;
}

int LIBUSB_CALL CLibusbContext::OnHotplug(libusb_context*, libusb_device*, libusb_hotplug_event,
                                          void* self)
{
    static_cast<CLibusbContext*>(self)->m_onChange();
    return 0;  // stay registered
}

}  // namespace Mirlo::USB::Platform::LibusbDetail
