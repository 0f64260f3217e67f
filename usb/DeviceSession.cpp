#include "usb/DeviceSession.h"

#include "usb/USBCallbacks.h"
#include "usb/USBException.h"
#include "usb/USBMan.h"
#include "usb/WakeFrame.h"
#include "usb/WriteSequence.h"
#include "usb/platform/MessageWindow.h"
#include "usb/platform/TimedOutError.h"

#include <array>
#include <cstring>

namespace Mirlo::USB {

namespace {

using namespace std::chrono_literals;
using Platform::TransferResult;
using Clock = std::chrono::steady_clock;

// One counter for the whole process, shared by every slot.
int32_t NextWriteSequence()
{
    static CWriteSequence sequence;
    return sequence.Next();
}

// Waits for one of the events until the deadline; false once it has passed.
bool WaitUntil(std::span<Platform::CEventObject* const> events, Clock::time_point deadline)
{
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    return left > 0ms &&
           Platform::WaitForAny(events, left).status == Platform::WaitStatus::Signalled;
}

}  // namespace

CDeviceSession::CDeviceSession(uint8_t slot, IStreamCallback& stream,
                               Platform::IMessageWindow& window, TransferLimits limits)
    : m_slot(slot)
    , m_stream(stream)
    , m_limits(limits)
    , m_window(window)
{
}

// --- reads ---

void CDeviceSession::ReadAsync()
{
    if (m_readPending.exchange(true))
        ThrowUSBError(USBResultCode::ReadAlreadyPending);
    if (const int32_t error = StartRead(m_readBuffer)) {
        m_readPending = false;
        ThrowUSBError(USBResultCode::BulkReadFailed, error);
    }
}

bool CDeviceSession::ReadWhileClosing()
{
    m_readPending = true;
    if (StartRead(m_readBuffer) == 0)
        return true;
    m_readPending = false;
    return false;
}

void CDeviceSession::SwallowWhileClosing(const TransferResult& result)
{
    // Closing reads until the wake frame's answer has come.
    m_wakeAnswered = result.Succeeded() && result.bytes <= m_readBuffer.size() &&
                     WakeFrame::IsAnswer(std::span(m_readBuffer.data(), result.bytes));
    EndRead();
}

void CDeviceSession::RequestNextRead()
{
    EndRead();
    // The next read starts on the GUI thread, after this one's data has been taken.
    if (const int32_t error = m_window.Post(CUSBMan::kRearmReadMessage, m_slot))
        m_stream.OnStreamError({USBResultCode::PostMessageFailed, error});
}

void CDeviceSession::EndRead()
{
    m_readPending = false;
    m_readEnded.Set();
}

// --- writes ---

int32_t CDeviceSession::WriteAsync(const uint8_t* data, uint32_t size, uint64_t tag)
{
    if (size > USBDeviceSlot::kBufferSize)
        ThrowUSBError(USBResultCode::BulkWriteFailed);
    if (!TakeWritePipe(m_limits.write)) {
        m_refusesData = true;
        ThrowUSBError(USBResultCode::BulkWriteFailed, Platform::TimedOutError());
    }
    m_writeTag = tag;
    const int32_t sequence = NextWriteSequence();
    m_writeSequence = sequence;
    std::memcpy(m_writeBuffer.data(), data, size);
    if (const int32_t error = StartWrite(std::span(m_writeBuffer.data(), size))) {
        m_writePending = false;
        ThrowUSBError(USBResultCode::BulkWriteFailed, error);
    }
    return sequence;
}

bool CDeviceSession::TakeWritePipe(std::chrono::milliseconds limit)
{
    // One write at a time: a frame often follows the previous one at once (a display update, then
    // the next data block), so the wait ends when the worker says that the write has ended.
    const auto deadline = Clock::now() + limit;
    Platform::CEventObject* const ended[] = {&m_writeEnded};
    while (m_writePending.exchange(true)) {
        if (!WaitUntil(ended, deadline))
            return false;
    }
    return true;
}

uint32_t CDeviceSession::WriteSync(const uint8_t* data, uint32_t size)
{
    if (!TakeWritePipe(kPreviousWriteWait))
        ThrowUSBError(USBResultCode::BulkWriteFailed);
    m_writeTag = 0;
    return WriteBlocking(std::span(data, size));
}

void CDeviceSession::FinishWrite(const TransferResult& result)
{
    // Known before anyone hears of the failure, so that closing does not wait for the device again.
    if (result.systemError == Platform::TimedOutError())
        m_refusesData = true;
    if (!m_closing) {
        const USBResult outcome =
            result.Succeeded() ? USBResult{USBResultCode::Success, 0}
                               : USBResult{USBResultCode::BulkWriteFailed, result.systemError};
        m_stream.OnWriteDone(outcome, result.bytes, m_writeTag, m_writeSequence);
    }
    m_writePending = false;
    m_writeEnded.Set();
}

// --- closing ---

void CDeviceSession::CancelTransfers()
{
    // A device that has gone cannot be aborted or cancelled.
    if (m_writePending)
        AbortWrite();
    // A device that let a write run out of time takes nothing: it would only hold the closing
    // for another time limit. Its pending read ends when the device is let go.
    if (m_refusesData)
        return;

    // The device may still owe answers to requests in hand (an erase, a data block), whether or
    // not a read waits for them; the next session must not find them and take them for answers to
    // its own questions. So the device is asked something that it answers after all it owes, and
    // the closing session reads, swallowing what comes, until that answer has come. This also ends
    // a pending bulk read, which cannot be taken back on every system.
    try {
        m_wakeAnswered = false;
        if (!m_readPending && !ReadWhileClosing())
            return;
        const WakeFrame wake;
        if (WriteSync(wake.Data(), wake.Size()) != wake.Size())
            return;
        const auto deadline = Clock::now() + kWakeAnswerWait;
        Platform::CEventObject* const ended[] = {&m_readEnded};
        for (;;) {
            if (!m_readPending && (m_wakeAnswered || !ReadWhileClosing()))
                return;
            if (!WaitUntil(ended, deadline))
                return;
        }
    } catch (const XUSBException&) {
        // The device has gone: nothing will answer, and nothing is waiting for it.
    }
}

void CDeviceSession::Close()
{
    m_closing = true;
    CancelTransfers();
    Release();
}

bool CDeviceSession::AwaitWriteEnded(std::chrono::milliseconds limit)
{
    const auto deadline = Clock::now() + limit;
    Platform::CEventObject* const ended[] = {&m_writeEnded};
    while (m_writePending) {
        if (!WaitUntil(ended, deadline))
            return false;
    }
    return true;
}

bool CDeviceSession::AwaitTransfersEnded(std::chrono::milliseconds limit)
{
    const auto deadline = Clock::now() + limit;
    Platform::CEventObject* const ended[] = {&m_readEnded, &m_writeEnded};
    while (m_readPending || m_writePending) {
        if (!WaitUntil(ended, deadline))
            return false;
    }
    return true;
}

}  // namespace Mirlo::USB
