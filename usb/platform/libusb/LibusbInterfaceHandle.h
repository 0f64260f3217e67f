#pragma once

#include "usb/platform/InterfaceHandle.h"

#include <memory>

namespace Mirlo::USB::Platform::LibusbDetail {

class CClaimedInterface;
class CLibusbContext;

// An interface claimed through libusb (OpenInterface). Releasing the handle ends its transfers,
// gives up the claim and closes the device; its transfer records fail from then on.
class CLibusbInterfaceHandle final : public IInterfaceHandle {
public:
    CLibusbInterfaceHandle(std::shared_ptr<CLibusbContext> context,
                           std::shared_ptr<CClaimedInterface> device);
    ~CLibusbInterfaceHandle() override;

    PipeQuery QueryPipes() override;
    int32_t SetShortPacketTerminate(uint8_t pipeId, bool enabled) override;
    int32_t SetTransferTimeLimit(uint8_t pipeId, std::chrono::milliseconds limit) override;
    std::unique_ptr<ITransfer> CreateTransfer(CEventObject& completion) override;
    TransferResult WritePipe(uint8_t pipeId, std::span<const uint8_t> data) override;
    int32_t AbortPipe(uint8_t pipeId) override;
    TransferResult GetDescriptor(uint8_t type, uint8_t index, uint16_t language,
                                 std::span<uint8_t> buffer) override;
    TransferResult ControlTransfer(const SetupPacket& setup, std::span<uint8_t> data) override;

private:
    std::shared_ptr<CLibusbContext> m_context;  // its event thread completes our transfers
    std::shared_ptr<CClaimedInterface> m_device;
};

}  // namespace Mirlo::USB::Platform::LibusbDetail
