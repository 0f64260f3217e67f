// The manager's driver path: opening and closing a device of the older drivers, the event listener
// that reads their event records, and the completion thread that collects their transfers.
#include "usb/USBCallbacks.h"
#include "usb/USBException.h"
#include "usb/USBMan.h"
#include "usb/ids/DriverCodes.h"
#include "usb/platform/TimedOutError.h"
#include "usb/platform/USBServices.h"

#include <array>
#include <chrono>
#include <thread>
#include <vector>

namespace Mirlo::USB {

namespace {

using namespace std::chrono_literals;
using Platform::TransferResult;
namespace Codes = Ids::DriverCodes;

// Records left by an earlier session are drained before the event is registered, up to this many:
// a driver that never runs dry must not hold the window.
constexpr int kMaxStaleRecords = 1024;
// How long after the first read a failed read is the driver settling rather than the device gone.
constexpr auto kFirstReadWindow = 50ms;
constexpr auto kTransferEndPoll = 1ms;

[[noreturn]] void Throw(USBResultCode code, int32_t systemError = 0)
{
    throw XUSBException({code, systemError});
}

}  // namespace

void CUSBMan::OpenDriver(USBDeviceSlot& slot, bool startReading)
{
    Platform::DriverOpenResult opened =
        m_services.OpenDriverDevice(slot.devicePath, Platform::DriverAccess::ReadWrite);
    switch (opened.status) {
    case Platform::DriverOpenStatus::Busy: RefuseBusy(slot.index, opened.systemError);
    case Platform::DriverOpenStatus::Failed: Throw(USBResultCode::OpenFailed, opened.systemError);
    case Platform::DriverOpenStatus::Opened: break;
    }
    // Until the slot holds it, a failure lets the device go with this: nothing is in flight yet.
    auto device = std::make_unique<DriverInterface>();
    device->handle = std::move(opened.handle);
    Platform::IDriverHandle& handle = *device->handle;
    device->readTransfer = handle.CreateTransfer();
    device->writeTransfer = handle.CreateTransfer();

    Platform::CEventObject& event = m_slotEvents[slot.index];
    if (slot.usesDriverEvents) {
        // Records of an earlier session mean nothing to this one.
        for (int drained = 0; drained < kMaxStaleRecords; ++drained) {
            std::array<uint8_t, Codes::kEventRecordSize> record{};
            const TransferResult got = handle.IoControl(Codes::kGetEventRecord, {}, record);
            if (!got.Succeeded())
                Throw(USBResultCode::InterruptReadFailed, got.systemError);
            if (got.bytes == 0)
                break;
        }
        const TransferResult registered = handle.IoControlWithEvent(Codes::kRegisterEvent, event);
        if (!registered.Succeeded())
            Throw(USBResultCode::RegisterEventFailed, registered.systemError);
    }
    // Attached whether or not reading starts now: writes complete through the queue as well.
    if (const int32_t error = handle.AttachTo(*m_completions, slot.index)) {
        if (slot.usesDriverEvents)
            static_cast<void>(handle.IoControlWithEvent(Codes::kUnregisterEvent, event));
        Throw(USBResultCode::CompletionPortFailed, error);
    }
    {
        const std::lock_guard guard(slot.driverLock);
        slot.driver = std::move(device);
    }

    slot.opened = true;
    slot.closing = false;
    slot.writePending = false;
    slot.readPending = false;
    slot.refusesData = false;
    if (!startReading)
        return;
    // An older driver may fail the first read while it settles: a failure within the window is
    // tried again, one after it ends reading.
    slot.firstReadWindow = true;
    try {
        ReadAsync(slot.index);
    } catch (const XUSBException&) {
        slot.firstReadWindow = false;
        try {
            ClosePort(slot.index);
        } catch (const XUSBException&) {
            // The read's failure is the one that counts.
        }
        throw;
    }
    std::this_thread::sleep_for(kFirstReadWindow);
    slot.firstReadWindow = false;
}

void CUSBMan::CloseDriver(USBDeviceSlot& slot)
{
    DriverInterface& device = *slot.driver;
    // Whatever the wake frame did not end is cancelled. The records and the buffers stay the
    // device's until the completion queue has seen each of its transfers end, so no completion of
    // this session arrives after it has closed: the records are gone then, and the next session's
    // reads and writes are not taken for this one's.
    if (slot.readPending || slot.writePending)
        static_cast<void>(device.handle->CancelIo());
    AwaitDriverTransfers(slot);

    TransferResult unregistered;
    if (slot.usesDriverEvents)
        unregistered =
            device.handle->IoControlWithEvent(Codes::kUnregisterEvent, m_slotEvents[slot.index]);
    {
        const std::lock_guard guard(slot.driverLock);
        slot.driver.reset();
    }
    if (!unregistered.Succeeded())
        Throw(USBResultCode::UnregisterEventFailed, unregistered.systemError);
}

void CUSBMan::AwaitDriverTransfers(USBDeviceSlot& slot)
{
    // Cancelled transfers complete, also those of a device that has gone: the wait ends.
    while (slot.readPending || slot.writePending)
        std::this_thread::sleep_for(kTransferEndPoll);
}

uint32_t CUSBMan::WriteSyncToDriver(USBDeviceSlot& slot, const uint8_t* data, uint32_t size)
{
    // The write record carries this write too: it is taken until the completion queue has seen the
    // write end, which also tells the stream (with tag 0).
    slot.writePending = true;
    DriverInterface& device = *slot.driver;
    if (const int32_t error = device.writeTransfer->Write(std::span(data, size))) {
        slot.writePending = false;
        Throw(USBResultCode::BulkWriteFailed, error);
    }
    const auto deadline = std::chrono::steady_clock::now() + m_limits.driverBlockingWrite;
    for (;;) {
        if (const auto result = device.writeTransfer->Poll()) {
            if (!result->Succeeded())
                Throw(USBResultCode::BulkWriteFailed, result->systemError);
            return result->bytes;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            // A device that does not take a frame in that time takes nothing: closing writes
            // nothing more to it.
            slot.refusesData = true;
            Throw(USBResultCode::BulkWriteFailed, Platform::TimedOutError());
        }
        std::this_thread::sleep_for(10ms);
    }
}

// --- the workers ---

void CUSBMan::EventListenerThread()
{
    std::vector<Platform::CEventObject*> events{&m_stopEvent};
    for (Platform::CEventObject& event : m_slotEvents)
        events.push_back(&event);
    for (;;) {
        const Platform::WaitResult wait = Platform::WaitForAny(events);
        if (wait.status != Platform::WaitStatus::Signalled) {
            m_factoryCallback.OnUSBError({USBResultCode::WaitFailed, wait.systemError});
            return;
        }
        if (wait.index == 0)
            return;
        ReadDriverEvents(m_slots[wait.index - 1]);
    }
}

void CUSBMan::ReadDriverEvents(USBDeviceSlot& slot)
{
    // The slot keeps its driver while its records are read: closing waits for this.
    const std::lock_guard guard(slot.driverLock);
    if (!slot.driver || slot.streamCallback == nullptr)
        return;
    for (;;) {
        std::array<uint8_t, Codes::kEventRecordSize> record{};
        const TransferResult got =
            slot.driver->handle->IoControl(Codes::kGetEventRecord, {}, record);
        if (!got.Succeeded()) {
            slot.streamCallback->OnInterruptData(
                {USBResultCode::InterruptReadFailed, got.systemError}, nullptr, 0);
            return;
        }
        if (got.bytes == 0)
            return;
        slot.streamCallback->OnInterruptData({USBResultCode::Success, 0}, record.data(),
                                             Codes::kEventRecordSize);
    }
}

void CUSBMan::IOCompletionThread()
{
    for (;;) {
        const std::optional<Platform::Completion> completion = m_completions->Dequeue();
        if (!completion)
            continue;
        // The wake-up that the destruction queues: it comes between two dispatches, never during
        // one.
        if (completion->record == nullptr)
            return;
        OnCompletion(*completion);
    }
}

void CUSBMan::OnCompletion(const Platform::Completion& completion)
{
    if (completion.key >= m_slots.size())
        return;
    USBDeviceSlot& slot = m_slots[completion.key];
    const void* read = nullptr;
    const void* write = nullptr;
    IStreamCallback* stream = nullptr;
    {
        const std::lock_guard guard(slot.driverLock);
        if (slot.driver) {
            read = slot.driver->readTransfer->Record();
            write = slot.driver->writeTransfer->Record();
            stream = slot.streamCallback;
        }
    }
    if (completion.record == read)
        OnDriverReadComplete(slot, completion.result);
    else if (completion.record == write)
        FinishWrite(slot, completion.result);
    else if (stream != nullptr)
        stream->OnStreamError({USBResultCode::NoMatchingOverlapped, 0});
    // A completion for a slot with no device open has nobody to tell.
}

void CUSBMan::OnDriverReadComplete(USBDeviceSlot& slot, const TransferResult& result)
{
    if (slot.closing) {
        SwallowWhileClosing(slot, result);
        return;
    }
    // Inside the first-read window a failure counts as a read that brought nothing: the next read
    // is started. After it, a failed read ends reading on the slot without a word.
    USBResult outcome{USBResultCode::Success, 0};
    if (!result.Succeeded() && !slot.firstReadWindow)
        outcome = {USBResultCode::BulkReadFailed, result.systemError};
    if (result.bytes > 0 && result.bytes <= slot.readBuffer.size())
        slot.streamCallback->OnReadData(outcome, slot.readBuffer.data(), result.bytes);
    if (outcome.code != USBResultCode::Success) {
        slot.readPending = false;
        return;
    }
    RequestNextRead(slot);
}

}  // namespace Mirlo::USB
