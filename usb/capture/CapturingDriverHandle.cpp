/*
 * Passes every driver request straight to the system handle, with two changes. A transfer it
 * creates is wrapped so its reads and writes are recorded for this device. Attaching to a
 * capturing completion queue attaches to the system queue inside it instead.
 */
#include "usb/capture/CapturingDriverHandle.h"

#include "usb/capture/CapturingCompletionQueue.h"
#include "usb/capture/CapturingFileTransfer.h"

namespace Mirlo::USB::Capture {

CCapturingDriverHandle::CCapturingDriverHandle(std::unique_ptr<Platform::IDriverHandle> system,
                                               std::shared_ptr<CCapturedDevice> device,
                                               std::shared_ptr<CDriverTransferRegistry> registry)
    : m_system(std::move(system))
    , m_device(std::move(device))
    , m_registry(std::move(registry))
{
}

Platform::TransferResult CCapturingDriverHandle::IoControl(uint32_t code,
                                                           std::span<const uint8_t> in,
                                                           std::span<uint8_t> out)
{
    return m_system->IoControl(code, in, out);
}

Platform::TransferResult CCapturingDriverHandle::IoControlWithEvent(uint32_t code,
                                                                    Platform::CEventObject& event)
{
    return m_system->IoControlWithEvent(code, event);
}

int32_t CCapturingDriverHandle::AttachTo(Platform::ICompletionQueue& queue, uintptr_t key)
{
    // The system handle attaches to the real queue underneath; a queue that is not a capturing one
    // is used as given.
    return m_system->AttachTo(CCapturingCompletionQueue::SystemQueue(queue), key);
}

std::unique_ptr<Platform::IFileTransfer> CCapturingDriverHandle::CreateTransfer()
{
    std::unique_ptr<Platform::IFileTransfer> transfer = m_system->CreateTransfer();
    // A failed creation stays null rather than wrapping nothing.
    if (!transfer)
        return nullptr;
    return std::make_unique<CCapturingFileTransfer>(std::move(transfer), m_device, m_registry);
}

int32_t CCapturingDriverHandle::CancelIo()
{
    return m_system->CancelIo();
}

}  // namespace Mirlo::USB::Capture
