#pragma once

#include "usb/DeviceSession.h"
#include "usb/platform/DriverDevice.h"

#include <atomic>
#include <chrono>
#include <memory>

namespace Mirlo::USB {

class CDriverCompletions;
class CDriverEvents;
class CParkedTransfers;

// An open device of the older drivers: its handle, attached to the completion queue with the
// slot's index as key, the records of its one read and its one write at a time, and the slot's
// event registered with the driver when the device signals through it. Its completions reach it
// through the IOCompletionThread, its driver's event records through the EventListenerThread.
class CDriverSession final : public CDeviceSession {
public:
    // How long after opening a failed read is the driver settling rather than the device gone.
    static constexpr std::chrono::milliseconds kFirstReadWindow{50};

    struct Workers {
        CDriverCompletions& completions;
        CDriverEvents& events;
    };

    // Sets the device up: stale event records drained and the slot's event registered (when the
    // device signals through it), attached to the completion queue. Throws InterruptReadFailed,
    // RegisterEventFailed or CompletionPortFailed, having let go of what it set up.
    CDriverSession(uint8_t slot, IStreamCallback& stream, Platform::IMessageWindow& window,
                   TransferLimits limits, std::unique_ptr<Platform::IDriverHandle> handle,
                   bool usesDriverEvents, Workers workers);
    ~CDriverSession() override;

    // The first read, with the window in which a failed read is tried again.
    void StartReading() override;

    // On the IOCompletionThread: a completion with the slot's key, one of the session's transfers
    // as a rule.
    void OnCompletion(const Platform::Completion& completion);
    // On the EventListenerThread: the driver signalled the slot's event.
    void ReadDriverEvents();
    // Under the completion thread's lock, as the session leaves it: the transfers still in flight
    // are parked with their records and buffers.
    void ParkUnended(CParkedTransfers& parked);

private:
    int32_t StartRead(std::span<uint8_t> buffer) override;
    int32_t StartWrite(std::span<const uint8_t> frame) override;
    uint32_t WriteBlocking(std::span<const uint8_t> data) override;
    void AbortWrite() override;
    void Release() override;

    void DrainStaleRecords();
    void OnReadComplete(const Platform::TransferResult& result);
    bool InFirstReadWindow() const;

    std::unique_ptr<Platform::IDriverHandle> m_handle;
    const bool m_usesDriverEvents;
    Workers m_workers;
    std::shared_ptr<Platform::IFileTransfer> m_readRecord;
    std::shared_ptr<Platform::IFileTransfer> m_writeRecord;
    // When the first-read window closes; the clock's start while there is none.
    std::atomic<std::chrono::steady_clock::time_point> m_firstReadEnds{};
    bool m_released = false;
};

}  // namespace Mirlo::USB
