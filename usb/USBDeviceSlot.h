#pragma once

#include "usb/instrumentport/USBDeviceInfo.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Mirlo::USB {

class CDeviceSession;

// One entry of the manager's fixed slot table. A slot is free while its path is empty, occupied
// once a scan gave it a device, and open while it holds a session (between OpenPort and
// ClosePort). Its index never changes. Belongs to the GUI thread; the session shares what it
// must with its workers.
struct USBDeviceSlot {
    // Every read asks for this much; no write may be longer.
    static constexpr uint32_t kBufferSize = 49'152;
    static constexpr uint32_t kInterruptBufferSize = 16;

    explicit USBDeviceSlot(uint8_t slotIndex);
    ~USBDeviceSlot();

    USBDeviceSlot(const USBDeviceSlot&) = delete;
    USBDeviceSlot& operator=(const USBDeviceSlot&) = delete;

    // The device went away: the slot is free again. Its device must be closed already.
    void Reset();

    std::string devicePath;
    const uint8_t index;
    // Copied from the device's record after its query: its driver signals the slot's event.
    bool usesDriverEvents = false;
    std::unique_ptr<CUSBDeviceInfo> deviceInfo;
    std::unique_ptr<CDeviceSession> session;  // the open device, on whichever path; or null
};

}  // namespace Mirlo::USB
