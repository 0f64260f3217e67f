#pragma once

#include "usb/capture/PendingTransfer.h"
#include "usb/platform/Transfer.h"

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
    std::unique_ptr<Platform::ITransfer> m_system;
    CPendingTransfer m_pending;
};

}  // namespace Mirlo::USB::Capture
