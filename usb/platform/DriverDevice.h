#pragma once

#include "usb/platform/Transfer.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>

namespace Mirlo::USB::Platform {

class CEventObject;

// One finished transfer of a device of the older drivers, as the completion queue hands it out:
// the key that the device was attached with, and which of its transfer records it was.
struct Completion {
    uintptr_t key = 0;
    const void* record = nullptr;  // null: a wake-up (ICompletionQueue::Wake), not a transfer
    TransferResult result;
};

// The one queue on which the transfers of every device of the older drivers complete (the
// system's I/O completion port).
class ICompletionQueue {
public:
    virtual ~ICompletionQueue() = default;

    // Waits without limit for the next completion. None when the queue failed without handing
    // out a packet.
    virtual std::optional<Completion> Dequeue() = 0;
    // Queues a completion without a record, for whoever waits in Dequeue. 0, or the error.
    virtual int32_t Wake() = 0;
};

struct CompletionQueueResult {
    int32_t systemError = 0;
    std::unique_ptr<ICompletionQueue> queue;  // null when it could not be made
};

// One asynchronous file transfer record of a device of the older drivers (the overlapped record of
// the system's file reads and writes). It carries one transfer at a time; its completion goes to
// the queue the device is attached to, naming the record by Record().
class IFileTransfer {
public:
    virtual ~IFileTransfer() = default;

    // 0 when the transfer has started, also when it finished within the call: its completion is
    // queued all the same. Otherwise the error, and nothing was started. The buffer stays the
    // device's until the completion.
    virtual int32_t Read(std::span<uint8_t> buffer) = 0;
    virtual int32_t Write(std::span<const uint8_t> data) = 0;
    // The outcome of the last transfer started, without waiting: none while it is in flight.
    virtual std::optional<TransferResult> Poll() = 0;
    // What the completions of this record carry as their record.
    virtual const void* Record() const = 0;
};

// An exclusively opened device of the older drivers. Every call may come from any thread.
class IDriverHandle {
public:
    // Lets the device go, so that it can be opened again. The owner cancels the transfers first;
    // one that the driver does not end still completes on the queue later, and its record and
    // buffer must outlive it. The records start nothing afterwards.
    virtual ~IDriverHandle() = default;

    // A synchronous request to the driver with buffered input and output; bytes counts the output.
    virtual TransferResult IoControl(uint32_t code, std::span<const uint8_t> in,
                                     std::span<uint8_t> out) = 0;
    // The same, with the system's handle of the event as the only input: how a driver is told
    // which event to signal.
    virtual TransferResult IoControlWithEvent(uint32_t code, CEventObject& event) = 0;
    // The device's transfers complete on the queue from now on, with this key.
    virtual int32_t AttachTo(ICompletionQueue& queue, uintptr_t key) = 0;
    virtual std::unique_ptr<IFileTransfer> CreateTransfer() = 0;
    // Ends every transfer of this handle in flight; each still completes, with an error.
    virtual int32_t CancelIo() = 0;
};

enum class DriverAccess {
    ReadOnly,  // enough for the questions of a query
    ReadWrite,
};

enum class DriverOpenStatus {
    Opened,
    Busy,  // another application holds the device
    Failed,
};

struct DriverOpenResult {
    DriverOpenStatus status = DriverOpenStatus::Failed;
    int32_t systemError = 0;
    std::unique_ptr<IDriverHandle> handle;  // Opened only
};

}  // namespace Mirlo::USB::Platform
