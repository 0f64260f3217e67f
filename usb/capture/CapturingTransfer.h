#pragma once

#include "usb/platform/Transfer.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <span>

namespace Mirlo::USB::Capture {

class CCapturedDevice;

// A transfer record of the system's that also records its transfers: the request when one starts,
// the completion when its outcome is collected.
class CCapturingTransfer final : public Platform::ITransfer {
public:
    CCapturingTransfer(std::unique_ptr<Platform::ITransfer> system,
                       std::shared_ptr<CCapturedDevice> device);

    int32_t Read(uint8_t pipeId, std::span<uint8_t> buffer) override;
    int32_t Write(uint8_t pipeId, std::span<const uint8_t> data) override;
    Platform::TransferResult GetResult() override;

private:
    void Starting(uint64_t requestId, uint8_t pipeId, std::span<const uint8_t> buffer);
    int32_t Started(int32_t error);

    std::unique_ptr<Platform::ITransfer> m_system;
    std::shared_ptr<CCapturedDevice> m_device;
    // The transfer whose completion is still to be recorded.
    std::atomic<bool> m_pending{false};
    uint64_t m_requestId = 0;
    uint8_t m_pipeId = 0;
    std::span<const uint8_t> m_received;
};

}  // namespace Mirlo::USB::Capture
