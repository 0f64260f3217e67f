#pragma once

#include "usb/TransferLimits.h"
#include "usb/USBDeviceSlot.h"
#include "usb/USBResult.h"
#include "usb/platform/EventObject.h"
#include "usb/platform/Transfer.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <span>
#include <vector>

namespace Mirlo::USB {

namespace Platform {
class IMessageWindow;
}  // namespace Platform

class IStreamCallback;

// One open device, from OpenPort to ClosePort: what the manager's transfer calls reach, whichever
// path serves the device. The bookkeeping that both paths share lives here: one bulk read and one
// asynchronous write at a time, their buffers, the flushing before close; each path starts the
// transfers and collects their completions its own way.
//
// The GUI thread calls the public methods; the path's workers report through the protected ones.
// The pending flags, the closing flag and the refusal are shared with those workers; the buffers,
// the write tag and the sequence under the rules of the flags (a worker touches them only while
// the matching transfer is pending).
class CDeviceSession {
public:
    // How long closing waits for the device's answer to the wake frame.
    static constexpr std::chrono::milliseconds kWakeAnswerWait{500};
    // How long a blocking write waits for the asynchronous one before it.
    static constexpr std::chrono::milliseconds kPreviousWriteWait{100};
    // How long closing waits for the transfers that it cancelled to end.
    static constexpr std::chrono::milliseconds kCancelWait{100};

    CDeviceSession(uint8_t slot, IStreamCallback& stream, Platform::IMessageWindow& window,
                   TransferLimits limits);
    virtual ~CDeviceSession() = default;

    CDeviceSession(const CDeviceSession&) = delete;
    CDeviceSession& operator=(const CDeviceSession&) = delete;

    IStreamCallback& Stream() const { return m_stream; }
    bool IsClosing() const { return m_closing; }

    // Throws ReadAlreadyPending or BulkReadFailed.
    void ReadAsync();
    // The first read after opening, as ReadAsync.
    virtual void StartReading() { ReadAsync(); }
    // Throws BulkWriteFailed.
    int32_t WriteAsync(const uint8_t* data, uint32_t size, uint64_t tag);
    uint32_t WriteSync(const uint8_t* data, uint32_t size);
    // Ends what is pending on a closing session (see CUSBMan::CancelTransfers).
    void CancelTransfers();
    // Marks the session closing, flushes it and lets the device go, within a bounded time;
    // transfers that the system does not end are parked. Throws UnregisterEventFailed when an
    // older driver keeps the slot's event; the device is let go all the same.
    void Close();

protected:
    // Start one transfer from or into the session's buffers; 0 or the system's error.
    virtual int32_t StartRead(std::span<uint8_t> buffer) = 0;
    virtual int32_t StartWrite(std::span<const uint8_t> frame) = 0;
    // Writes and waits for the device to take it; throws BulkWriteFailed.
    virtual uint32_t WriteBlocking(std::span<const uint8_t> data) = 0;
    // Ends the pending asynchronous write; a failure is ignored.
    virtual void AbortWrite() = 0;
    // Lets the device go once the session has been flushed.
    virtual void Release() = 0;

    // --- for the path's workers ---

    // A read that completed on a closing session: noted for the wake frame, and nothing more.
    void SwallowWhileClosing(const Platform::TransferResult& result);
    // After a read's data has been taken: the next read, started from the GUI thread.
    void RequestNextRead();
    // The read has ended and will not be started again by this worker.
    void EndRead();
    void FinishWrite(const Platform::TransferResult& result);

    // Wait until neither a read nor a write is pending (no write is pending), or the time is up;
    // false then.
    bool AwaitTransfersEnded(std::chrono::milliseconds limit);
    bool AwaitWriteEnded(std::chrono::milliseconds limit);

    const uint8_t m_slot;
    IStreamCallback& m_stream;
    const TransferLimits m_limits;
    std::atomic<bool> m_readPending{false};
    std::atomic<bool> m_writePending{false};
    // The device let a write run out of its time limit: it takes nothing, so closing writes
    // nothing to it.
    std::atomic<bool> m_refusesData{false};
    std::atomic<bool> m_closing{false};
    // Fresh for every session: a read that outlives its session keeps its own.
    std::vector<uint8_t> m_readBuffer = std::vector<uint8_t>(USBDeviceSlot::kBufferSize);
    std::vector<uint8_t> m_writeBuffer = std::vector<uint8_t>(USBDeviceSlot::kBufferSize);
    uint64_t m_writeTag = 0;
    int32_t m_writeSequence = -1;

private:
    // Marks the write as pending once the previous one has ended; false when that took longer
    // than the limit.
    bool TakeWritePipe(std::chrono::milliseconds limit);
    // Starts one more bulk read on a closing session, which is swallowed; false if it cannot
    // start.
    bool ReadWhileClosing();

    Platform::IMessageWindow& m_window;
    // While closing: the last read brought the answer to the wake frame.
    std::atomic<bool> m_wakeAnswered{false};
    // Set by the workers whenever they have cleared the matching pending flag.
    Platform::CEventObject m_readEnded{Platform::CEventObject::ResetMode::Auto};
    Platform::CEventObject m_writeEnded{Platform::CEventObject::ResetMode::Auto};
};

}  // namespace Mirlo::USB
