#include "usb/WinUSBSession.h"

#include "usb/ParkedTransfers.h"
#include "usb/USBCallbacks.h"
#include "usb/USBException.h"
#include "usb/platform/TimedOutError.h"

#include <algorithm>
#include <array>
#include <chrono>

namespace Mirlo::USB {

namespace {

using Platform::TransferResult;

}  // namespace

CWinUSBSession::CWinUSBSession(uint8_t slot, IStreamCallback& stream,
                               Platform::IMessageWindow& window, TransferLimits limits,
                               std::unique_ptr<Platform::IInterfaceHandle> handle,
                               CParkedTransfers& parked)
    : CDeviceSession(slot, stream, window, limits)
    , m_handle(std::move(handle))
    , m_parked(parked)
    , m_interrupt(std::make_shared<PipeTransfer>())
    , m_read(std::make_shared<PipeTransfer>())
    , m_write(std::make_shared<PipeTransfer>())
{
    FindPipes();
    // Every frame must reach the device as one delimited transfer, also when its length is a
    // multiple of the packet size; and a device that stops taking data must not hold a write, nor
    // whoever waits for it, for ever. Set before the worker starts, so a failure leaves nothing to
    // end.
    if (const int32_t error = m_handle->SetShortPacketTerminate(m_bulkOutPipe, true))
        ThrowUSBError(USBResultCode::OpenFailed, error);
    if (const int32_t error = m_handle->SetTransferTimeLimit(m_bulkOutPipe, m_limits.write))
        ThrowUSBError(USBResultCode::OpenFailed, error);

    m_interrupt->buffer.resize(USBDeviceSlot::kInterruptBufferSize);
    for (PipeTransfer* transfer : {m_interrupt.get(), m_read.get(), m_write.get()})
        transfer->record = m_handle->CreateTransfer(transfer->done);
    m_pipeThread = std::thread([this] { DevicePipeThread(); });
}

CWinUSBSession::~CWinUSBSession()
{
    // Closed as a rule; a session that failed to open never started its worker.
    if (m_pipeThread.joinable())
        Release();
}

void CWinUSBSession::FindPipes()
{
    const Platform::PipeQuery query = m_handle->QueryPipes();
    if (query.systemError != 0 || query.pipes.empty())
        ThrowUSBError(USBResultCode::OpenFailed, query.systemError);
    bool interrupt = false;
    bool bulkIn = false;
    bool bulkOut = false;
    for (const Platform::PipeInfo& pipe : query.pipes) {
        if (pipe.type == Platform::PipeType::Interrupt) {
            m_interruptPipe = pipe.id;
            interrupt = true;
        } else if (pipe.type == Platform::PipeType::Bulk && pipe.IsIn()) {
            m_bulkInPipe = pipe.id;
            bulkIn = true;
        } else if (pipe.type == Platform::PipeType::Bulk) {
            m_bulkOutPipe = pipe.id;
            bulkOut = true;
        }
    }
    if (!interrupt || !bulkIn || !bulkOut)
        ThrowUSBError(USBResultCode::OpenFailed);
}

// --- transfers, on the GUI thread ---

int32_t CWinUSBSession::StartRead(std::span<uint8_t> buffer)
{
    m_read->done.Reset();
    m_read->inFlight = true;
    const int32_t error = m_read->record->Read(m_bulkInPipe, buffer);
    if (error != 0)
        m_read->inFlight = false;
    return error;
}

int32_t CWinUSBSession::StartWrite(std::span<const uint8_t> frame)
{
    m_write->done.Reset();
    m_write->inFlight = true;
    const int32_t error = m_write->record->Write(m_bulkOutPipe, frame);
    if (error != 0)
        m_write->inFlight = false;
    return error;
}

uint32_t CWinUSBSession::WriteBlocking(std::span<const uint8_t> data)
{
    // The write pipe is taken only for the wait: the blocking write has no record to carry.
    m_writePending = false;
    const TransferResult result = m_handle->WritePipe(m_bulkOutPipe, data);
    // A write cut short by the time limit has failed, whatever part of it the device took.
    if (result.systemError == Platform::TimedOutError()) {
        m_refusesData = true;
        ThrowUSBError(USBResultCode::BulkWriteFailed, result.systemError);
    }
    if (result.bytes == 0)
        ThrowUSBError(USBResultCode::BulkWriteFailed, result.systemError);
    return result.bytes;
}

void CWinUSBSession::AbortWrite()
{
    m_handle->AbortPipe(m_bulkOutPipe);
}

void CWinUSBSession::Release()
{
    m_stopEvent.Set();
    m_pipeThread.join();
    // A device that has gone fails these; there is nothing left to end then.
    m_handle->AbortPipe(m_interruptPipe);
    m_handle->AbortPipe(m_bulkInPipe);
    m_handle->AbortPipe(m_bulkOutPipe);
    ParkUnended();
    m_parked.DropEnded();
}

void CWinUSBSession::ParkUnended()
{
    const auto deadline = std::chrono::steady_clock::now() + kCancelWait;
    const auto park = [&](std::shared_ptr<PipeTransfer>& transfer, std::vector<uint8_t>* buffer) {
        if (!transfer->inFlight)
            return;
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        Platform::CEventObject* const done[] = {&transfer->done};
        if (Platform::WaitForAny(done, std::max(left, std::chrono::milliseconds{0})).status ==
            Platform::WaitStatus::Signalled)
            return;
        if (buffer != nullptr)
            transfer->buffer = std::move(*buffer);
        const Platform::CEventObject& ended = transfer->done;
        m_parked.ParkUntilSet(ended, std::move(transfer));
    };
    park(m_interrupt, nullptr);
    park(m_read, &m_readBuffer);
    park(m_write, &m_writeBuffer);
}

// --- the worker ---

void CWinUSBSession::DevicePipeThread()
{
    ArmInterruptRead();
    const std::array<Platform::CEventObject*, 4> events = {&m_stopEvent, &m_interrupt->done,
                                                           &m_read->done, &m_write->done};
    for (;;) {
        const Platform::WaitResult wait = Platform::WaitForAny(events);
        if (wait.status != Platform::WaitStatus::Signalled || wait.index == 0)
            return;
        events[wait.index]->Reset();
        switch (wait.index) {
        case 1: OnInterruptComplete(); break;
        case 2: OnReadComplete(); break;
        default: OnWriteComplete(); break;
        }
    }
}

void CWinUSBSession::ArmInterruptRead()
{
    m_interrupt->done.Reset();
    // A read that cannot start ends interrupt reading on this device; nobody is told.
    m_interrupt->inFlight = m_interrupt->record->Read(m_interruptPipe, m_interrupt->buffer) == 0;
}

void CWinUSBSession::OnInterruptComplete()
{
    m_interrupt->inFlight = false;
    const TransferResult result = m_interrupt->record->GetResult();
    if (result.bytes >= 1 && result.bytes <= USBDeviceSlot::kInterruptBufferSize)
        m_stream.OnInterruptData({USBResultCode::Success, 0}, m_interrupt->buffer.data(),
                                 result.bytes);
    ArmInterruptRead();
}

void CWinUSBSession::OnReadComplete()
{
    // The read stays pending until its buffer and transfer are done with: a closing session may
    // start the next read from another thread as soon as it is not.
    m_read->inFlight = false;
    const TransferResult result = m_read->record->GetResult();
    if (m_closing) {
        SwallowWhileClosing(result);
        return;
    }
    // A failed read ends reading without a word: the device has gone, as a rule, and the next scan
    // says so.
    if (!result.Succeeded()) {
        EndRead();
        return;
    }
    if (result.bytes > 0)
        m_stream.OnReadData({USBResultCode::Success, 0}, m_readBuffer.data(), result.bytes);
    RequestNextRead();
}

void CWinUSBSession::OnWriteComplete()
{
    m_write->inFlight = false;
    FinishWrite(m_write->record->GetResult());
}

}  // namespace Mirlo::USB
