#pragma once

#include "usb/platform/Transfer.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <span>

namespace Mirlo::USB::Capture {

class CCapturedDevice;

// The transfer of one transfer record whose completion the capture waits for: recorded as a
// request before the system starts it, and as a completion once, when the outcome is known.
class CPendingTransfer {
public:
    explicit CPendingTransfer(std::shared_ptr<CCapturedDevice> device);

    // Before the system's call: a transfer that completes within it may be collected on another
    // thread before the call returns. The buffer: the data of an OUT transfer, the room of an IN
    // one.
    void Request(uint8_t pipeId, std::span<const uint8_t> buffer);
    // The system's answer to the start: a transfer that never started completes at once, with the
    // reason. Returns the error.
    int32_t Started(int32_t error);
    void Complete(const Platform::TransferResult& result);

private:
    std::shared_ptr<CCapturedDevice> m_device;
    std::atomic<bool> m_pending{false};
    uint64_t m_requestId = 0;
    uint8_t m_pipeId = 0;
    std::span<const uint8_t> m_received;
};

}  // namespace Mirlo::USB::Capture
