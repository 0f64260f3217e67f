#pragma once

#include <libusb.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <thread>

namespace Mirlo::USB::Platform::LibusbDetail {

// One libusb context with the one thread that handles its events: every transfer completion and
// every hotplug notice is delivered there. Open interfaces keep it alive, so it may outlive the
// services that made it.
class CLibusbContext {
public:
    // Starts libusb; when it cannot start, Get() is null and StartError() says why.
    CLibusbContext();
    // Stops the event thread and ends libusb. Nothing may use the context any more.
    ~CLibusbContext();

    CLibusbContext(const CLibusbContext&) = delete;
    CLibusbContext& operator=(const CLibusbContext&) = delete;

    libusb_context* Get() const { return m_context; }
    int32_t StartError() const { return m_startError; }

    // Calls onChange on the event thread whenever a device with the vendor id arrives or leaves,
    // for as long as the context lives. Once only.
    void WatchDeviceChanges(uint16_t vendorId, std::function<void()> onChange);

private:
    static int LIBUSB_CALL OnHotplug(libusb_context*, libusb_device*, libusb_hotplug_event,
                                     void* self);

    libusb_context* m_context = nullptr;
    int32_t m_startError = 0;
    std::function<void()> m_onChange;
    libusb_hotplug_callback_handle m_hotplug{};
    bool m_watching = false;
    std::atomic<bool> m_stopping{false};
    std::thread m_events;
};

}  // namespace Mirlo::USB::Platform::LibusbDetail
