#pragma once

#include "usb/USBResult.h"

#include <cstdint>

namespace Mirlo::USB {

// How the USB manager reports device-level news. Calls may come from worker threads; an
// implementation only builds an event and queues it for the GUI thread.
class IFactoryCallback {
public:
    virtual ~IFactoryCallback() = default;

    // A device of a supported kind got this slot and was queried successfully.
    virtual void OnDeviceArrived(uint8_t slot) = 0;
    virtual void OnDeviceRemoved(uint8_t slot) = 0;
    virtual void OnDeviceError(uint8_t slot, USBResult result) = 0;
    // An error that concerns no slot (enumeration, the driver-event wait).
    virtual void OnUSBError(USBResult result) = 0;
};

// How the USB manager reports what happens on one open slot. Calls 1 to 4 come from worker
// threads; byte pointers are the manager's buffers and are valid during the call only.
class IStreamCallback {
public:
    virtual ~IStreamCallback() = default;

    // 1 to 16 bytes from the interrupt pipe, one 16-byte old-driver event record, or a failure
    // with no bytes.
    virtual void OnInterruptData(USBResult result, const uint8_t* bytes, uint32_t count) = 0;
    // A bulk read completed with count > 0.
    virtual void OnReadData(USBResult result, const uint8_t* bytes, uint32_t count) = 0;
    // An asynchronous (or old-driver synchronous, then tag 0) write completed.
    virtual void OnWriteDone(USBResult result, uint32_t bytesWritten, uint64_t tag,
                             int32_t sequence) = 0;
    // An error outside a transfer: a failed re-arm request, an unknown completion.
    virtual void OnStreamError(USBResult result) = 0;
    // The slot's device went away while open (GUI thread).
    virtual void OnStreamClosed() = 0;
};

}  // namespace Mirlo::USB
