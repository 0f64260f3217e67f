#pragma once

#include "usb/platform/InterfaceHandle.h"

#include <memory>

namespace Mirlo::USB::Platform::Win32Detail {

class CWinUsbDevice;

// An interface opened through WinUSB (OpenInterface). Releasing the handle aborts every pipe and
// lets the device go: its transfer records start nothing more, and the system's handles are closed
// once the records have gone too.
class CWinUsbInterfaceHandle final : public IInterfaceHandle {
public:
    explicit CWinUsbInterfaceHandle(std::shared_ptr<CWinUsbDevice> device);
    ~CWinUsbInterfaceHandle() override;

    CWinUsbInterfaceHandle(const CWinUsbInterfaceHandle&) = delete;
    CWinUsbInterfaceHandle& operator=(const CWinUsbInterfaceHandle&) = delete;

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
    std::shared_ptr<CWinUsbDevice> m_device;
};

}  // namespace Mirlo::USB::Platform::Win32Detail
