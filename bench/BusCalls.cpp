/*
 * Wraps the simulated bus's services in decorators that hold a CBusCall for as long as each call
 * to the bus lasts. OpenInterface wraps each handle it returns, and each handle wraps the
 * transfers it creates, so calls made through those later objects are marked as well.
 * CreateMessageWindow alone passes its call through without a mark. The results of
 * OpenDriverDevice and CreateCompletionQueue are passed on unwrapped.
 */
#include "bench/BusCalls.h"

#include "testkit/AllocationCount.h"

#include <utility>

namespace Bench {

namespace {

using namespace Mirlo::USB::Platform;
using Mirlo::Test::CBusCall;

// Decorates one transfer: each method holds a CBusCall around the call that it forwards.
class CBusCallTransfer final : public ITransfer {
public:
    explicit CBusCallTransfer(std::unique_ptr<ITransfer> transfer) : m_transfer(std::move(transfer))
    {
    }
    ~CBusCallTransfer() override
    {
        // The wrapped transfer is destroyed inside the call's scope, so what its destructor does
        // on the bus is marked too. Left to the member's own destruction, it would run only after
        // call had already ended.
        const CBusCall call;
        m_transfer.reset();
    }

    int32_t Read(uint8_t pipeId, std::span<uint8_t> buffer) override
    {
        const CBusCall call;
        return m_transfer->Read(pipeId, buffer);
    }
    int32_t Write(uint8_t pipeId, std::span<const uint8_t> data) override
    {
        const CBusCall call;
        return m_transfer->Write(pipeId, data);
    }
    TransferResult GetResult() override
    {
        const CBusCall call;
        return m_transfer->GetResult();
    }

private:
    std::unique_ptr<ITransfer> m_transfer;
};

class CBusCallHandle final : public IInterfaceHandle {
public:
    explicit CBusCallHandle(std::unique_ptr<IInterfaceHandle> handle) : m_handle(std::move(handle))
    {
    }
    ~CBusCallHandle() override
    {
        const CBusCall call;
        // Reset here for the same reason as in the transfer's destructor: the handle's teardown
        // then falls inside the CBusCall.
        m_handle.reset();
    }

    PipeQuery QueryPipes() override
    {
        const CBusCall call;
        return m_handle->QueryPipes();
    }
    int32_t SetShortPacketTerminate(uint8_t pipeId, bool enabled) override
    {
        const CBusCall call;
        return m_handle->SetShortPacketTerminate(pipeId, enabled);
    }
    int32_t SetTransferTimeLimit(uint8_t pipeId, std::chrono::milliseconds limit) override
    {
        const CBusCall call;
        return m_handle->SetTransferTimeLimit(pipeId, limit);
    }
    std::unique_ptr<ITransfer> CreateTransfer(CEventObject& completion) override
    {
        const CBusCall call;
        // The new transfer is wrapped, so its reads, writes and results are marked as well.
        return std::make_unique<CBusCallTransfer>(m_handle->CreateTransfer(completion));
    }
    TransferResult WritePipe(uint8_t pipeId, std::span<const uint8_t> data) override
    {
        const CBusCall call;
        return m_handle->WritePipe(pipeId, data);
    }
    int32_t AbortPipe(uint8_t pipeId) override
    {
        const CBusCall call;
        return m_handle->AbortPipe(pipeId);
    }
    TransferResult GetDescriptor(uint8_t type, uint8_t index, uint16_t language,
                                 std::span<uint8_t> buffer) override
    {
        const CBusCall call;
        return m_handle->GetDescriptor(type, index, language, buffer);
    }
    TransferResult ControlTransfer(const SetupPacket& setup, std::span<uint8_t> data) override
    {
        const CBusCall call;
        return m_handle->ControlTransfer(setup, data);
    }

private:
    std::unique_ptr<IInterfaceHandle> m_handle;
};

}  // namespace

InterfaceList CBusCallServices::EnumerateInterfaces(std::string_view interfaceClass)
{
    const CBusCall call;
    return m_bus.EnumerateInterfaces(interfaceClass);
}

OpenResult CBusCallServices::OpenInterface(const std::string& path)
{
    const CBusCall call;
    OpenResult opened = m_bus.OpenInterface(path);
    // Only a handle that opened is wrapped. A failed open passes through unchanged, with its empty
    // handle and whatever else the result carries.
    if (opened.handle)
        opened.handle = std::make_unique<CBusCallHandle>(std::move(opened.handle));
    return opened;
}

// The window is the platform's hand-off to the GUI thread, the same on the bus as on a real
// system's back-end: what it costs is the host's.
std::unique_ptr<IMessageWindow> CBusCallServices::CreateMessageWindow(IMessageSink& sink)
{
    return m_bus.CreateMessageWindow(sink);
}

DriverOpenResult CBusCallServices::OpenDriverDevice(const std::string& path, DriverAccess access)
{
    const CBusCall call;
    // Only this opening call is marked; the driver device it returns is passed on unwrapped.
    return m_bus.OpenDriverDevice(path, access);
}

CompletionQueueResult CBusCallServices::CreateCompletionQueue()
{
    const CBusCall call;
    return m_bus.CreateCompletionQueue();
}

}  // namespace Bench
