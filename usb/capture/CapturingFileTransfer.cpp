/*
 * Records a driver file transfer by telling its pending transfer of each read or write before the
 * system starts it. It also passes on each result, whether Poll finds one or the completion queue
 * reports it through the registry. The registry is keyed by the system record's address, so the
 * transfer is added in the constructor and removed in the destructor.
 */
#include "usb/capture/CapturingFileTransfer.h"

#include "usb/capture/DriverTransferRegistry.h"

namespace Mirlo::USB::Capture {

CCapturingFileTransfer::CCapturingFileTransfer(std::unique_ptr<Platform::IFileTransfer> system,
                                               std::shared_ptr<CCapturedDevice> device,
                                               std::shared_ptr<CDriverTransferRegistry> registry)
    : m_system(std::move(system))
    , m_registry(std::move(registry))
    , m_pending(std::move(device))
{
    m_registry->Add(m_system->Record(), *this);
}

CCapturingFileTransfer::~CCapturingFileTransfer()
{
    m_registry->Remove(m_system->Record());
}

int32_t CCapturingFileTransfer::Read(std::span<uint8_t> buffer)
{
    m_pending.Request(kReadPipe, buffer);
    return m_pending.Started(m_system->Read(buffer));
}

int32_t CCapturingFileTransfer::Write(std::span<const uint8_t> data)
{
    m_pending.Request(kWritePipe, data);
    return m_pending.Started(m_system->Write(data));
}

std::optional<Platform::TransferResult> CCapturingFileTransfer::Poll()
{
    const std::optional<Platform::TransferResult> result = m_system->Poll();
    // Nothing is completed while the transfer is still running.
    if (result)
        m_pending.Complete(*result);
    return result;
}

const void* CCapturingFileTransfer::Record() const
{
    return m_system->Record();
}

void CCapturingFileTransfer::Completed(const Platform::TransferResult& result)
{
    m_pending.Complete(result);
}

}  // namespace Mirlo::USB::Capture
