#pragma once

#include "usb/capture/PendingTransfer.h"
#include "usb/platform/DriverDevice.h"

#include <cstdint>
#include <memory>
#include <span>

namespace Mirlo::USB::Capture {

class CCapturedDevice;
class CDriverTransferRegistry;

// A file transfer record of an older driver's device that also records its transfers: the
// request when one starts, the completion when the queue hands it out (or Poll finds it). The
// drivers hide their pipes: reads go down as bulk IN endpoint 1, writes as bulk OUT endpoint 1.
class CCapturingFileTransfer final : public Platform::IFileTransfer {
public:
    static constexpr uint8_t kReadPipe = 0x81;
    static constexpr uint8_t kWritePipe = 0x01;

    CCapturingFileTransfer(std::unique_ptr<Platform::IFileTransfer> system,
                           std::shared_ptr<CCapturedDevice> device,
                           std::shared_ptr<CDriverTransferRegistry> registry);
    ~CCapturingFileTransfer() override;

    int32_t Read(std::span<uint8_t> buffer) override;
    int32_t Write(std::span<const uint8_t> data) override;
    std::optional<Platform::TransferResult> Poll() override;
    const void* Record() const override;

    // The transfer's completion, once.
    void Completed(const Platform::TransferResult& result);

private:
    std::unique_ptr<Platform::IFileTransfer> m_system;
    std::shared_ptr<CDriverTransferRegistry> m_registry;
    CPendingTransfer m_pending;
};

}  // namespace Mirlo::USB::Capture
