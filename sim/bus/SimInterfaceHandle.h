#pragma once

#include "sim/bus/SimBusState.h"
#include "usb/platform/CompletionQueue.h"
#include "usb/platform/InterfaceHandle.h"

#include <functional>
#include <memory>

namespace Mirlo::USB::Platform::SimDetail {

// What one open handle and its transfer records share: the stay it was opened in.
struct Session {
    std::shared_ptr<Port> port;
    std::shared_ptr<Attachment> attachment;
    bool released = false;
    // A device of the older drivers: where its file transfers complete, and under which key.
    CCompletionQueue* queue = nullptr;
    uintptr_t key = 0;
};

// An interface of a device on the simulated bus, opened by OpenInterface. Writes reach the device
// on the bus thread; reads complete on whichever thread the device sends from (the bus thread, as
// a rule), so completions always come from a thread of their own.
class CSimInterfaceHandle final : public IInterfaceHandle {
public:
    CSimInterfaceHandle(std::shared_ptr<CBusState> bus, std::shared_ptr<Port> port,
                        std::shared_ptr<Attachment> attachment);
    ~CSimInterfaceHandle() override;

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
    // A pipe's policy changed by change, as the bus allows it: on a live session, unless the
    // scenario fails the call.
    int32_t SetPipePolicy(const std::function<int32_t(Attachment&)>& change);

    std::shared_ptr<CBusState> m_bus;
    std::shared_ptr<Session> m_session;
};

}  // namespace Mirlo::USB::Platform::SimDetail
