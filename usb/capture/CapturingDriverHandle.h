#pragma once

#include "usb/platform/DriverDevice.h"

#include <memory>

namespace Mirlo::USB::Capture {

class CCapturedDevice;
class CDriverTransferRegistry;

// An older driver's device whose file transfers also go into the capture. Its requests to the
// driver are the driver's own business, not the wire's, and are not recorded.
class CCapturingDriverHandle final : public Platform::IDriverHandle {
public:
    CCapturingDriverHandle(std::unique_ptr<Platform::IDriverHandle> system,
                           std::shared_ptr<CCapturedDevice> device,
                           std::shared_ptr<CDriverTransferRegistry> registry);

    Platform::TransferResult IoControl(uint32_t code, std::span<const uint8_t> in,
                                       std::span<uint8_t> out) override;
    Platform::TransferResult IoControlWithEvent(uint32_t code,
                                                Platform::CEventObject& event) override;
    int32_t AttachTo(Platform::ICompletionQueue& queue, uintptr_t key) override;
    std::unique_ptr<Platform::IFileTransfer> CreateTransfer() override;
    int32_t CancelIo() override;

private:
    std::unique_ptr<Platform::IDriverHandle> m_system;
    std::shared_ptr<CCapturedDevice> m_device;
    std::shared_ptr<CDriverTransferRegistry> m_registry;
};

}  // namespace Mirlo::USB::Capture
