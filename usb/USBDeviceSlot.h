#pragma once

#include "usb/instrumentport/USBDeviceInfo.h"
#include "usb/platform/DriverDevice.h"
#include "usb/platform/EventObject.h"
#include "usb/platform/InterfaceHandle.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace Mirlo::USB {

class IStreamCallback;

// An open device on the WinUSB path: its interface, the three pipes the transport uses, one
// transfer record and event per pipe, and the slot's DevicePipeThread that collects their
// completions. Torn down in reverse: the thread has ended and the pipes are aborted before the
// records, the events and the interface go.
struct WinUSBInterface {
    std::unique_ptr<Platform::IInterfaceHandle> handle;
    uint8_t interruptPipe = 0;
    uint8_t bulkInPipe = 0;
    uint8_t bulkOutPipe = 0;
    Platform::CEventObject interruptEvent{Platform::CEventObject::ResetMode::Manual};
    Platform::CEventObject readEvent{Platform::CEventObject::ResetMode::Manual};
    Platform::CEventObject writeEvent{Platform::CEventObject::ResetMode::Manual};
    Platform::CEventObject stopEvent{Platform::CEventObject::ResetMode::Auto};
    std::unique_ptr<Platform::ITransfer> interruptTransfer;
    std::unique_ptr<Platform::ITransfer> readTransfer;
    std::unique_ptr<Platform::ITransfer> writeTransfer;
    std::thread pipeThread;
};

// An open device on the driver path: its handle, attached to the manager's completion queue with
// the slot's index as key, and the records of its one read and its one write at a time. The
// records go only after every transfer on them has completed.
struct DriverInterface {
    std::unique_ptr<Platform::IDriverHandle> handle;
    std::unique_ptr<Platform::IFileTransfer> readTransfer;
    std::unique_ptr<Platform::IFileTransfer> writeTransfer;
};

// One entry of the manager's fixed slot table. A slot is free while its path is empty, occupied
// once a scan gave it a device, and open between OpenPort and ClosePort. Its index never changes.
//
// Shared with worker threads: the atomic flags and the write-ended event; the buffers, the write
// tag and sequence under the rules of the flags (a worker touches them only while the matching
// transfer is pending); the stream callback and the open interface, which do not change while the
// device is open. Everything else belongs to the GUI thread.
struct USBDeviceSlot {
    // Every read asks for this much; no write may be longer.
    static constexpr uint32_t kBufferSize = 49'152;
    static constexpr uint32_t kInterruptBufferSize = 16;

    explicit USBDeviceSlot(uint8_t slotIndex) : index(slotIndex) {}

    USBDeviceSlot(const USBDeviceSlot&) = delete;
    USBDeviceSlot& operator=(const USBDeviceSlot&) = delete;

    // The device went away: the slot is free again. Its device must be closed already.
    void Reset();

    std::string devicePath;
    const uint8_t index;
    std::unique_ptr<WinUSBInterface> winusb;  // the open device on the WinUSB path, or null
    std::unique_ptr<DriverInterface> driver;  // the open device on the driver path, or null
    // Held by the event listener while it asks the slot's driver for its records, and by closing
    // while it lets the driver go.
    std::mutex driverLock;
    // Copied from the device's record after its query: its driver signals the slot's event.
    bool usesDriverEvents = false;
    // Right after opening on the driver path: a read that fails now is tried again.
    std::atomic<bool> firstReadWindow{false};
    bool opened = false;
    std::unique_ptr<CUSBDeviceInfo> deviceInfo;
    IStreamCallback* streamCallback = nullptr;
    std::atomic<bool> readPending{false};
    std::atomic<bool> writePending{false};
    // Set by the worker whenever it has cleared writePending: what a write waits on for its turn.
    Platform::CEventObject writeEnded{Platform::CEventObject::ResetMode::Auto};
    // The device let a write run out of its time limit: it takes nothing, so closing writes
    // nothing to it. Until the slot is opened again.
    std::atomic<bool> refusesData{false};
    std::atomic<bool> closing{false};
    // While closing: the last read brought the answer to the wake frame.
    std::atomic<bool> wakeAnswered{false};
    std::array<uint8_t, kInterruptBufferSize> interruptBuffer{};
    std::vector<uint8_t> readBuffer = std::vector<uint8_t>(kBufferSize);
    std::vector<uint8_t> writeBuffer = std::vector<uint8_t>(kBufferSize);
    uint64_t writeTag = 0;
    int32_t writeSequence = -1;
};

}  // namespace Mirlo::USB
