#include "usb/capture/CapturingTransfer.h"

#include "usb/capture/CapturedDevice.h"

#include <utility>

namespace Mirlo::USB::Capture {

CCapturingTransfer::CCapturingTransfer(std::unique_ptr<Platform::ITransfer> system,
                                       std::shared_ptr<CCapturedDevice> device)
    : m_system(std::move(system))
    , m_device(std::move(device))
{
}

int32_t CCapturingTransfer::Read(uint8_t pipeId, std::span<uint8_t> buffer)
{
    Starting(m_device->PipeRequest(pipeId, {}), pipeId, buffer);
    return Started(m_system->Read(pipeId, buffer));
}

int32_t CCapturingTransfer::Write(uint8_t pipeId, std::span<const uint8_t> data)
{
    Starting(m_device->PipeRequest(pipeId, data), pipeId, {});
    return Started(m_system->Write(pipeId, data));
}

void CCapturingTransfer::Starting(uint64_t requestId, uint8_t pipeId,
                                  std::span<const uint8_t> buffer)
{
    // Before the system's call: a transfer that completes within it may be collected on another
    // thread before the call returns.
    m_requestId = requestId;
    m_pipeId = pipeId;
    m_received = buffer;
    m_pending = true;
}

int32_t CCapturingTransfer::Started(int32_t error)
{
    // A transfer that never started completes in the capture at once, with the reason.
    if (error != 0 && m_pending.exchange(false))
        m_device->PipeCompletion(m_requestId, m_pipeId, {0, error}, {});
    return error;
}

Platform::TransferResult CCapturingTransfer::GetResult()
{
    const Platform::TransferResult result = m_system->GetResult();
    if (m_pending.exchange(false))
        m_device->PipeCompletion(m_requestId, m_pipeId, result, m_received);
    return result;
}

}  // namespace Mirlo::USB::Capture
