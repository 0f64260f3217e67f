/*
 * Wraps an opened interface so that each transfer it carries is recorded on the shared
 * CCapturedDevice: blocking writes and control transfers here, asynchronous ones through
 * CCapturingTransfer. Pipe settings and aborts pass straight through.
 */
#include "usb/capture/CapturingInterfaceHandle.h"

#include "usb/capture/CapturedDevice.h"
#include "usb/capture/CapturingTransfer.h"

namespace Mirlo::USB::Capture {

namespace {

constexpr uint8_t kStandardDeviceToHost = 0x80;
constexpr uint8_t kGetDescriptor = 6;

}  // namespace

CCapturingInterfaceHandle::CCapturingInterfaceHandle(
    std::unique_ptr<Platform::IInterfaceHandle> system, std::shared_ptr<CCapturedDevice> device)
    : m_system(std::move(system))
    , m_device(std::move(device))
{
}

Platform::PipeQuery CCapturingInterfaceHandle::QueryPipes()
{
    Platform::PipeQuery query = m_system->QueryPipes();
    // Records made after this carry each pipe's interrupt or bulk kind.
    m_device->LearnPipes(query.pipes);
    return query;
}

int32_t CCapturingInterfaceHandle::SetShortPacketTerminate(uint8_t pipeId, bool enabled)
{
    return m_system->SetShortPacketTerminate(pipeId, enabled);
}

int32_t CCapturingInterfaceHandle::SetTransferTimeLimit(uint8_t pipeId,
                                                        std::chrono::milliseconds limit)
{
    return m_system->SetTransferTimeLimit(pipeId, limit);
}

std::unique_ptr<Platform::ITransfer>
CCapturingInterfaceHandle::CreateTransfer(Platform::CEventObject& completion)
{
    std::unique_ptr<Platform::ITransfer> transfer = m_system->CreateTransfer(completion);
    if (!transfer)
        return nullptr;
    return std::make_unique<CCapturingTransfer>(std::move(transfer), m_device);
}

Platform::TransferResult CCapturingInterfaceHandle::WritePipe(uint8_t pipeId,
                                                              std::span<const uint8_t> data)
{
    const uint64_t id = m_device->PipeRequest(pipeId, data);
    const Platform::TransferResult result = m_system->WritePipe(pipeId, data);
    // A write's completion carries no data, so no buffer is passed.
    m_device->PipeCompletion(id, pipeId, result, {});
    return result;
}

int32_t CCapturingInterfaceHandle::AbortPipe(uint8_t pipeId)
{
    return m_system->AbortPipe(pipeId);
}

Platform::TransferResult CCapturingInterfaceHandle::GetDescriptor(uint8_t type, uint8_t index,
                                                                  uint16_t language,
                                                                  std::span<uint8_t> buffer)
{
    // A standard IN request to the device. The value holds the type in the high byte and the index
    // in the low, so a configuration descriptor (type 2, index 0) gives 0x0200, and the length is
    // the buffer's size.
    const Platform::SetupPacket setup{kStandardDeviceToHost, kGetDescriptor,
                                      static_cast<uint16_t>(type << 8 | index), language,
                                      static_cast<uint16_t>(buffer.size())};
    // The request carries no data; the descriptor arrives with the completion.
    const uint64_t id = m_device->ControlRequest(setup, {});
    const Platform::TransferResult result = m_system->GetDescriptor(type, index, language, buffer);
    m_device->ControlCompletion(id, setup, result, buffer);
    return result;
}

Platform::TransferResult
CCapturingInterfaceHandle::ControlTransfer(const Platform::SetupPacket& setup,
                                           std::span<uint8_t> data)
{
    // The same span serves as the data to send for OUT and the buffer to fill for IN; the setup's
    // direction decides which one the records use.
    const uint64_t id = m_device->ControlRequest(setup, data);
    const Platform::TransferResult result = m_system->ControlTransfer(setup, data);
    m_device->ControlCompletion(id, setup, result, data);
    return result;
}

}  // namespace Mirlo::USB::Capture
