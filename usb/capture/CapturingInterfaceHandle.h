#pragma once

#include "usb/platform/InterfaceHandle.h"

#include <memory>

namespace Mirlo::USB::Capture {

class CCapturedDevice;

// An opened interface of the system's whose every transfer also goes into the capture: those of
// its transfer records, its blocking writes, and its control transfers.
class CCapturingInterfaceHandle final : public Platform::IInterfaceHandle {
public:
    CCapturingInterfaceHandle(std::unique_ptr<Platform::IInterfaceHandle> system,
                              std::shared_ptr<CCapturedDevice> device);

    Platform::PipeQuery QueryPipes() override;
    int32_t SetShortPacketTerminate(uint8_t pipeId, bool enabled) override;
    int32_t SetTransferTimeLimit(uint8_t pipeId, std::chrono::milliseconds limit) override;
    std::unique_ptr<Platform::ITransfer>
    CreateTransfer(Platform::CEventObject& completion) override;
    Platform::TransferResult WritePipe(uint8_t pipeId, std::span<const uint8_t> data) override;
    int32_t AbortPipe(uint8_t pipeId) override;
    Platform::TransferResult GetDescriptor(uint8_t type, uint8_t index, uint16_t language,
                                           std::span<uint8_t> buffer) override;
    Platform::TransferResult ControlTransfer(const Platform::SetupPacket& setup,
                                             std::span<uint8_t> data) override;

private:
    std::unique_ptr<Platform::IInterfaceHandle> m_system;
    std::shared_ptr<CCapturedDevice> m_device;
};

}  // namespace Mirlo::USB::Capture
