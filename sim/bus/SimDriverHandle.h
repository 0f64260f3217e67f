#pragma once

#include "sim/bus/SimBusState.h"
#include "usb/platform/DriverDevice.h"

#include <memory>

namespace Mirlo::USB::Platform::SimDetail {

struct Session;

// A device of the older drivers on the simulated bus, opened by OpenDriverDevice. Its requests
// reach the device's OnIoControl on the bus thread; its file reads take what the device sends on
// its bulk IN pipe, its file writes reach the device's bulk OUT pipe as one transfer each. An event
// given with a request is known to the bus by a token, the input of that request, until the handle
// goes: the device signals it through its link.
class CSimDriverHandle final : public IDriverHandle {
public:
    CSimDriverHandle(std::shared_ptr<CBusState> bus, std::shared_ptr<Port> port,
                     std::shared_ptr<Attachment> attachment);
    ~CSimDriverHandle() override;

    TransferResult IoControl(uint32_t code, std::span<const uint8_t> in,
                             std::span<uint8_t> out) override;
    TransferResult IoControlWithEvent(uint32_t code, CEventObject& event) override;
    int32_t AttachTo(ICompletionQueue& queue, uintptr_t key) override;
    std::unique_ptr<IFileTransfer> CreateTransfer() override;
    int32_t CancelIo() override;

private:
    std::shared_ptr<CBusState> m_bus;
    std::shared_ptr<Session> m_session;
    std::vector<uint64_t> m_tokens;  // of the events given to the driver
};

}  // namespace Mirlo::USB::Platform::SimDetail
