// The manager's data path: bulk reads and their re-arming, asynchronous and blocking bulk writes,
// the worker that collects an open WinUSB device's completions, and the flushing of pending
// transfers before a slot closes.
#include "usb/USBCallbacks.h"
#include "usb/USBException.h"
#include "usb/USBMan.h"
#include "usb/WakeFrame.h"
#include "usb/WriteSequence.h"
#include "usb/platform/TimedOutError.h"

#include <array>
#include <chrono>
#include <cstring>
#include <span>
#include <thread>

namespace Mirlo::USB {

namespace {

using namespace std::chrono_literals;
using Platform::TransferResult;

// How the blocking write waits for an asynchronous one to finish first.
constexpr auto kSyncWritePoll = 1ms;
constexpr int kSyncWritePolls = 100;
// How long closing waits for the device's answer to the wake frame.
constexpr auto kWakePoll = 5ms;
constexpr int kWakePolls = 100;

// One counter for the whole process, shared by every slot.
int32_t NextWriteSequence()
{
    static CWriteSequence sequence;
    return sequence.Next();
}

// The pipe's time limit ended the transfer: the device took no data in time.
bool RanOutOfTime(const TransferResult& result)
{
    return result.systemError == Platform::TimedOutError();
}

}  // namespace

// --- reads ---

void CUSBMan::ReadAsync(uint8_t slotIndex)
{
    USBDeviceSlot& slot = OpenSlot(slotIndex, USBResultCode::BulkReadFailed);
    if (slot.readPending.exchange(true))
        throw XUSBException({USBResultCode::ReadAlreadyPending, 0});
    if (const int32_t error = StartRead(slot))
        throw XUSBException({USBResultCode::BulkReadFailed, error});
}

int32_t CUSBMan::StartRead(USBDeviceSlot& slot)
{
    int32_t error = 0;
    if (slot.driver) {
        error = slot.driver->readTransfer->Read(slot.readBuffer);
    } else {
        WinUSBInterface& device = *slot.winusb;
        device.readEvent.Reset();
        error = device.readTransfer->Read(device.bulkInPipe, slot.readBuffer);
    }
    if (error != 0)
        slot.readPending = false;
    return error;
}

void CUSBMan::OnReadComplete(USBDeviceSlot& slot)
{
    // The read stays pending until its buffer and transfer are done with: a closing slot may
    // start the next read from another thread as soon as it is not.
    const TransferResult result = slot.winusb->readTransfer->GetResult();
    if (slot.closing) {
        SwallowWhileClosing(slot, result);
        return;
    }
    // A failed read ends reading on the slot without a word: the device has gone, as a rule, and
    // the next scan says so.
    if (!result.Succeeded()) {
        slot.readPending = false;
        return;
    }
    if (result.bytes > 0)
        slot.streamCallback->OnReadData({USBResultCode::Success, 0}, slot.readBuffer.data(),
                                        result.bytes);
    RequestNextRead(slot);
}

void CUSBMan::SwallowWhileClosing(USBDeviceSlot& slot, const TransferResult& result)
{
    // Closing reads until the wake frame's answer has come.
    slot.wakeAnswered = result.Succeeded() && result.bytes <= slot.readBuffer.size() &&
                        WakeFrame::IsAnswer(std::span(slot.readBuffer.data(), result.bytes));
    slot.readPending = false;
}

void CUSBMan::RequestNextRead(USBDeviceSlot& slot)
{
    slot.readPending = false;
    // The next read starts on the GUI thread, after this one's data has been taken.
    if (const int32_t error = m_window->Post(kRearmReadMessage, slot.index))
        slot.streamCallback->OnStreamError({USBResultCode::PostMessageFailed, error});
}

// --- writes ---

int32_t CUSBMan::WriteAsync(uint8_t slotIndex, const uint8_t* data, uint32_t size, uint64_t tag)
{
    if (size > USBDeviceSlot::kBufferSize)
        throw XUSBException({USBResultCode::BulkWriteFailed, 0});
    USBDeviceSlot& slot = OpenSlot(slotIndex, USBResultCode::BulkWriteFailed);
    if (!TakeWritePipe(slot)) {
        slot.refusesData = true;
        throw XUSBException({USBResultCode::BulkWriteFailed, Platform::TimedOutError()});
    }
    slot.writeTag = tag;
    const int32_t sequence = NextWriteSequence();
    slot.writeSequence = sequence;
    std::memcpy(slot.writeBuffer.data(), data, size);

    const std::span<const uint8_t> frame(slot.writeBuffer.data(), size);
    int32_t error = 0;
    if (slot.driver) {
        error = slot.driver->writeTransfer->Write(frame);
    } else {
        WinUSBInterface& device = *slot.winusb;
        device.writeEvent.Reset();
        error = device.writeTransfer->Write(device.bulkOutPipe, frame);
    }
    if (error != 0) {
        slot.writePending = false;
        throw XUSBException({USBResultCode::BulkWriteFailed, error});
    }
    return sequence;
}

bool CUSBMan::TakeWritePipe(USBDeviceSlot& slot) const
{
    // One asynchronous write at a time: the write buffer is that write's. A frame often follows
    // the previous one at once (a display update, then the next data block), so the wait ends
    // when the worker says that the write has ended rather than at the next tick of a polling
    // sleep. The previous write ends within the write limit, unless the system fails to end it;
    // the window must not hang on that either.
    const auto deadline = std::chrono::steady_clock::now() + m_limits.write;
    Platform::CEventObject* const ended[] = {&slot.writeEnded};
    while (slot.writePending.exchange(true)) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left <= 0ms ||
            Platform::WaitForAny(ended, left).status != Platform::WaitStatus::Signalled)
            return false;
    }
    return true;
}

void CUSBMan::OnWriteComplete(USBDeviceSlot& slot)
{
    FinishWrite(slot, slot.winusb->writeTransfer->GetResult());
}

void CUSBMan::FinishWrite(USBDeviceSlot& slot, const TransferResult& result)
{
    // Known before anyone hears of the failure, so that closing does not wait for the device again.
    if (RanOutOfTime(result))
        slot.refusesData = true;
    if (!slot.closing) {
        const USBResult outcome =
            result.Succeeded() ? USBResult{USBResultCode::Success, 0}
                               : USBResult{USBResultCode::BulkWriteFailed, result.systemError};
        slot.streamCallback->OnWriteDone(outcome, result.bytes, slot.writeTag, slot.writeSequence);
    }
    slot.writePending = false;
    slot.writeEnded.Set();
}

uint32_t CUSBMan::WriteSync(uint8_t slotIndex, const uint8_t* data, uint32_t size)
{
    USBDeviceSlot& slot = OpenSlot(slotIndex, USBResultCode::BulkWriteFailed);
    for (int poll = 0; slot.writePending && poll < kSyncWritePolls; ++poll)
        std::this_thread::sleep_for(kSyncWritePoll);
    if (slot.writePending)
        throw XUSBException({USBResultCode::BulkWriteFailed, 0});
    slot.writeTag = 0;
    if (slot.driver)
        return WriteSyncToDriver(slot, data, size);

    WinUSBInterface& device = *slot.winusb;
    const TransferResult result =
        device.handle->WritePipe(device.bulkOutPipe, std::span(data, size));
    // A write cut short by the time limit has failed, whatever part of it the device took.
    if (RanOutOfTime(result)) {
        slot.refusesData = true;
        throw XUSBException({USBResultCode::BulkWriteFailed, result.systemError});
    }
    if (result.bytes == 0)
        throw XUSBException({USBResultCode::BulkWriteFailed, result.systemError});
    return result.bytes;
}

// --- closing ---

void CUSBMan::CancelTransfers(uint8_t slotIndex)
{
    USBDeviceSlot* slot = FindSlot(slotIndex);
    if (slot == nullptr || !IsSlotOpen(*slot))
        return;
    // A device that has gone cannot be aborted or cancelled.
    if (slot->writePending && slot->driver)
        static_cast<void>(slot->driver->handle->CancelIo());
    else if (slot->writePending)
        slot->winusb->handle->AbortPipe(slot->winusb->bulkOutPipe);
    // A device that let a write run out of time takes nothing: it would only hold the closing
    // for another time limit. Its pending read ends when the pipes are aborted.
    if (slot->refusesData)
        return;

    // The device may still owe answers to requests in hand (an erase, a data block), whether or
    // not a read waits for them; the next session must not find them and take them for answers to
    // its own questions. So the device is asked something that it answers after all it owes, and
    // the closing slot reads, swallowing what comes, until that answer has come. This also ends a
    // pending bulk read, which cannot be taken back on every system.
    try {
        slot->wakeAnswered = false;
        if (!slot->readPending && !ReadWhileClosing(*slot))
            return;
        const WakeFrame wake;
        if (WriteSync(slotIndex, wake.Data(), wake.Size()) != wake.Size())
            return;
        for (int poll = 0; poll < kWakePolls; ++poll) {
            if (!slot->readPending && (slot->wakeAnswered || !ReadWhileClosing(*slot)))
                return;
            std::this_thread::sleep_for(kWakePoll);
        }
    } catch (const XUSBException&) {
        // The device has gone: nothing will answer, and nothing is waiting for it.
    }
}

bool CUSBMan::ReadWhileClosing(USBDeviceSlot& slot)
{
    slot.readPending = true;
    return StartRead(slot) == 0;
}

// --- the worker ---

void CUSBMan::DevicePipeThread(USBDeviceSlot& slot)
{
    WinUSBInterface& device = *slot.winusb;
    ArmInterruptRead(slot);
    const std::array<Platform::CEventObject*, 4> events = {
        &device.stopEvent, &device.interruptEvent, &device.readEvent, &device.writeEvent};
    for (;;) {
        const Platform::WaitResult wait = Platform::WaitForAny(events);
        if (wait.status != Platform::WaitStatus::Signalled || wait.index == 0)
            return;
        events[wait.index]->Reset();
        switch (wait.index) {
        case 1: OnInterruptComplete(slot); break;
        case 2: OnReadComplete(slot); break;
        default: OnWriteComplete(slot); break;
        }
    }
}

void CUSBMan::ArmInterruptRead(USBDeviceSlot& slot)
{
    WinUSBInterface& device = *slot.winusb;
    device.interruptEvent.Reset();
    // A read that cannot start ends interrupt reading on this device; nobody is told.
    static_cast<void>(device.interruptTransfer->Read(device.interruptPipe, slot.interruptBuffer));
}

void CUSBMan::OnInterruptComplete(USBDeviceSlot& slot)
{
    const TransferResult result = slot.winusb->interruptTransfer->GetResult();
    if (result.bytes >= 1 && result.bytes <= USBDeviceSlot::kInterruptBufferSize)
        slot.streamCallback->OnInterruptData({USBResultCode::Success, 0},
                                             slot.interruptBuffer.data(), result.bytes);
    ArmInterruptRead(slot);
}

}  // namespace Mirlo::USB
