#include "usb/DriverSession.h"

#include "usb/DriverCompletions.h"
#include "usb/DriverEvents.h"
#include "usb/ParkedTransfers.h"
#include "usb/USBCallbacks.h"
#include "usb/USBException.h"
#include "usb/ids/DriverCodes.h"
#include "usb/platform/TimedOutError.h"

#include <array>
#include <cstring>

namespace Mirlo::USB {

namespace {

using Platform::TransferResult;
using Clock = std::chrono::steady_clock;
namespace Codes = Ids::DriverCodes;

// Records left by an earlier session are drained before the event is registered, up to this many:
// a driver that never runs dry must not hold the window.
constexpr int kMaxStaleRecords = 1024;

// What a parked transfer takes along: its record, and the buffer that the system fills. The record
// goes first.
struct ParkedFileTransfer {
    std::vector<uint8_t> buffer;
    std::shared_ptr<Platform::IFileTransfer> record;
};

}  // namespace

CDriverSession::CDriverSession(uint8_t slot, IStreamCallback& stream,
                               Platform::IMessageWindow& window, TransferLimits limits,
                               std::unique_ptr<Platform::IDriverHandle> handle,
                               bool usesDriverEvents, Workers workers)
    : CDeviceSession(slot, stream, window, limits)
    , m_handle(std::move(handle))
    , m_usesDriverEvents(usesDriverEvents)
    , m_workers(workers)
    , m_readRecord(m_handle->CreateTransfer())
    , m_writeRecord(m_handle->CreateTransfer())
{
    Platform::CEventObject& event = m_workers.events.SlotEvent(slot);
    if (m_usesDriverEvents) {
        DrainStaleRecords();
        const TransferResult registered =
            m_handle->IoControlWithEvent(Codes::kRegisterEvent, event);
        if (!registered.Succeeded())
            ThrowUSBError(USBResultCode::RegisterEventFailed, registered.systemError);
    }
    // Attached whether or not reading starts now: writes complete through the queue as well.
    if (const int32_t error = m_handle->AttachTo(m_workers.completions.Queue(), slot)) {
        if (m_usesDriverEvents)
            static_cast<void>(m_handle->IoControlWithEvent(Codes::kUnregisterEvent, event));
        ThrowUSBError(USBResultCode::CompletionPortFailed, error);
    }
    m_workers.completions.Attach(slot, *this);
    m_workers.events.Attach(slot, *this);
}

CDriverSession::~CDriverSession()
{
    if (m_released)
        return;
    try {
        Release();
    } catch (const XUSBException&) {
        // Let go all the same.
    }
}

void CDriverSession::DrainStaleRecords()
{
    // Records of an earlier session mean nothing to this one.
    for (int drained = 0; drained < kMaxStaleRecords; ++drained) {
        std::array<uint8_t, Codes::kEventRecordSize> record{};
        const TransferResult got = m_handle->IoControl(Codes::kGetEventRecord, {}, record);
        if (!got.Succeeded())
            ThrowUSBError(USBResultCode::InterruptReadFailed, got.systemError);
        if (got.bytes == 0)
            return;
    }
}

void CDriverSession::StartReading()
{
    // An older driver may fail the first read while it settles: a failure within the window is
    // tried again, one after it ends reading. The completion thread compares with the window's
    // end; nobody waits for it.
    m_firstReadEnds = Clock::now() + kFirstReadWindow;
    ReadAsync();
}

bool CDriverSession::InFirstReadWindow() const
{
    return Clock::now() < m_firstReadEnds.load();
}

// --- transfers, on the GUI thread ---

int32_t CDriverSession::StartRead(std::span<uint8_t> buffer)
{
    return m_readRecord->Read(buffer);
}

int32_t CDriverSession::StartWrite(std::span<const uint8_t> frame)
{
    return m_writeRecord->Write(frame);
}

uint32_t CDriverSession::WriteBlocking(std::span<const uint8_t> data)
{
    // The write record carries this write too: it is taken until the completion queue has seen the
    // write end, which also tells the stream (with tag 0). The data goes through the write buffer,
    // free now, since the write may outlast the caller's buffer.
    if (data.size() > m_writeBuffer.size()) {
        m_writePending = false;
        ThrowUSBError(USBResultCode::BulkWriteFailed);
    }
    std::memcpy(m_writeBuffer.data(), data.data(), data.size());
    if (const int32_t error = m_writeRecord->Write(std::span(m_writeBuffer.data(), data.size()))) {
        m_writePending = false;
        ThrowUSBError(USBResultCode::BulkWriteFailed, error);
    }
    if (!AwaitWriteEnded(m_limits.driverBlockingWrite)) {
        // A device that does not take a frame in that time takes nothing: closing writes nothing
        // more to it.
        m_refusesData = true;
        ThrowUSBError(USBResultCode::BulkWriteFailed, Platform::TimedOutError());
    }
    const TransferResult result = m_writeRecord->Poll().value_or(TransferResult{});
    if (!result.Succeeded())
        ThrowUSBError(USBResultCode::BulkWriteFailed, result.systemError);
    return result.bytes;
}

void CDriverSession::AbortWrite()
{
    static_cast<void>(m_handle->CancelIo());
}

void CDriverSession::Release()
{
    m_released = true;
    // Whatever the wake frame did not end is cancelled, and waited for a short while; a transfer
    // that the driver does not end even then is parked, so that its completion finds its record.
    if (m_readPending || m_writePending) {
        static_cast<void>(m_handle->CancelIo());
        AwaitTransfersEnded(kCancelWait);
    }
    TransferResult unregistered;
    if (m_usesDriverEvents)
        unregistered = m_handle->IoControlWithEvent(Codes::kUnregisterEvent,
                                                    m_workers.events.SlotEvent(m_slot));
    m_workers.events.Detach(m_slot);
    m_workers.completions.Detach(m_slot);
    if (!unregistered.Succeeded())
        ThrowUSBError(USBResultCode::UnregisterEventFailed, unregistered.systemError);
}

void CDriverSession::ParkUnended(CParkedTransfers& parked)
{
    if (m_readPending) {
        const void* record = m_readRecord->Record();
        parked.ParkUntilCompletion(record, std::make_shared<ParkedFileTransfer>(ParkedFileTransfer{
                                               std::move(m_readBuffer), std::move(m_readRecord)}));
    }
    if (m_writePending) {
        const void* record = m_writeRecord->Record();
        parked.ParkUntilCompletion(
            record, std::make_shared<ParkedFileTransfer>(
                        ParkedFileTransfer{std::move(m_writeBuffer), std::move(m_writeRecord)}));
    }
}

// --- the workers ---

void CDriverSession::OnCompletion(const Platform::Completion& completion)
{
    if (m_readRecord && completion.record == m_readRecord->Record())
        OnReadComplete(completion.result);
    else if (m_writeRecord && completion.record == m_writeRecord->Record())
        FinishWrite(completion.result);
    else
        m_stream.OnStreamError({USBResultCode::NoMatchingOverlapped, 0});
}

void CDriverSession::OnReadComplete(const TransferResult& result)
{
    if (m_closing) {
        SwallowWhileClosing(result);
        return;
    }
    // Inside the first-read window a failure counts as a read that brought nothing: the next read
    // is started. After it, a failed read ends reading on the session without a word.
    USBResult outcome{USBResultCode::Success, 0};
    if (!result.Succeeded() && !InFirstReadWindow())
        outcome = {USBResultCode::BulkReadFailed, result.systemError};
    if (result.bytes > 0 && result.bytes <= m_readBuffer.size())
        m_stream.OnReadData(outcome, m_readBuffer.data(), result.bytes);
    if (outcome.code != USBResultCode::Success) {
        EndRead();
        return;
    }
    RequestNextRead();
}

void CDriverSession::ReadDriverEvents()
{
    for (;;) {
        std::array<uint8_t, Codes::kEventRecordSize> record{};
        const TransferResult got = m_handle->IoControl(Codes::kGetEventRecord, {}, record);
        if (!got.Succeeded()) {
            m_stream.OnInterruptData({USBResultCode::InterruptReadFailed, got.systemError}, nullptr,
                                     0);
            return;
        }
        if (got.bytes == 0)
            return;
        m_stream.OnInterruptData({USBResultCode::Success, 0}, record.data(),
                                 Codes::kEventRecordSize);
    }
}

}  // namespace Mirlo::USB
