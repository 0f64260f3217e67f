/*
 * Records a transfer as a request before the system starts it, and as one completion afterwards,
 * whichever of a failed start or a later completion comes first.
 */
#include "usb/capture/PendingTransfer.h"

#include "usb/capture/CapturedDevice.h"

namespace Mirlo::USB::Capture {

CPendingTransfer::CPendingTransfer(std::shared_ptr<CCapturedDevice> device)
    : m_device(std::move(device))
{
}

void CPendingTransfer::Request(uint8_t pipeId, std::span<const uint8_t> buffer)
{
    // Bit 7 of the pipe id marks IN: an IN request carries no data, and its buffer is kept so that
    // the completion can record what arrived.
    const bool in = (pipeId & 0x80) != 0;
    m_requestId = m_device->PipeRequest(pipeId, in ? std::span<const uint8_t>() : buffer);
    m_pipeId = pipeId;
    m_received = in ? buffer : std::span<const uint8_t>();
    m_pending = true;
}

int32_t CPendingTransfer::Started(int32_t error)
{
    if (error != 0)
        Complete({0, error});
    return error;
}

void CPendingTransfer::Complete(const Platform::TransferResult& result)
{
    // Only the first Complete after a Request records; later calls, from a failed start and a
    // queued completion alike, do nothing.
    if (m_pending.exchange(false))
        m_device->PipeCompletion(m_requestId, m_pipeId, result, m_received);
}

}  // namespace Mirlo::USB::Capture
