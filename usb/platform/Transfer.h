#pragma once

#include <cstdint>
#include <span>

namespace Mirlo::USB::Platform {

// What a finished transfer moved, and the system's error number when it failed (0 = success).
struct TransferResult {
    uint32_t bytes = 0;
    int32_t systemError = 0;

    bool Succeeded() const { return systemError == 0; }
};

// One asynchronous transfer record, bound for its whole life to the event object that its
// completions signal (the overlapped record of the system's pipe calls). It carries one transfer
// at a time. Made by IInterfaceHandle::CreateTransfer; the event must outlive it.
class ITransfer {
public:
    // Ends a transfer still in flight and waits until it has completed.
    virtual ~ITransfer() = default;

    // Starts one transfer on an IN or an OUT pipe; the caller resets the event beforehand and
    // keeps the buffer untouched until the completion. 0 when the transfer has started: its
    // completion signals the event, also when it finished within the call. Otherwise the error
    // number, and nothing was started.
    virtual int32_t Read(uint8_t pipeId, std::span<uint8_t> buffer) = 0;
    virtual int32_t Write(uint8_t pipeId, std::span<const uint8_t> data) = 0;

    // The outcome of the last transfer started; waits while it is still in flight.
    virtual TransferResult GetResult() = 0;
};

}  // namespace Mirlo::USB::Platform
