/*
 * Wraps a system transfer record so each read or write is handed to the pending transfer before it
 * starts, with the start's return value after, and each collected result is handed to it as the
 * completion.
 */
#include "usb/capture/CapturingTransfer.h"

namespace Mirlo::USB::Capture {

CCapturingTransfer::CCapturingTransfer(std::unique_ptr<Platform::ITransfer> system,
                                       std::shared_ptr<CCapturedDevice> device)
    : m_system(std::move(system))
    , m_pending(std::move(device))
{
}

int32_t CCapturingTransfer::Read(uint8_t pipeId, std::span<uint8_t> buffer)
{
    m_pending.Request(pipeId, buffer);
    return m_pending.Started(m_system->Read(pipeId, buffer));
}

int32_t CCapturingTransfer::Write(uint8_t pipeId, std::span<const uint8_t> data)
{
    m_pending.Request(pipeId, data);
    return m_pending.Started(m_system->Write(pipeId, data));
}

Platform::TransferResult CCapturingTransfer::GetResult()
{
    const Platform::TransferResult result = m_system->GetResult();
    m_pending.Complete(result);
    return result;
}

}  // namespace Mirlo::USB::Capture
