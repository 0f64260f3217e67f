/*
 * Wraps the system's completion queue so that every dequeued completion naming a transfer record
 * is first handed to the registry, which lets the capture record it before the caller sees it.
 */
#include "usb/capture/CapturingCompletionQueue.h"

#include "usb/capture/DriverTransferRegistry.h"

namespace Mirlo::USB::Capture {

CCapturingCompletionQueue::CCapturingCompletionQueue(
    std::unique_ptr<Platform::ICompletionQueue> system,
    std::shared_ptr<CDriverTransferRegistry> registry)
    : m_system(std::move(system))
    , m_registry(std::move(registry))
{
}

std::optional<Platform::Completion> CCapturingCompletionQueue::Dequeue()
{
    std::optional<Platform::Completion> completion = m_system->Dequeue();
    if (completion && completion->record != nullptr)
        m_registry->Completed(completion->record, completion->result);
    return completion;
}

int32_t CCapturingCompletionQueue::Wake()
{
    return m_system->Wake();
}

Platform::ICompletionQueue&
CCapturingCompletionQueue::SystemQueue(Platform::ICompletionQueue& queue)
{
    // Unwraps a capturing queue to the system queue inside it; any other queue is returned as it
    // is.
    auto* capturing = dynamic_cast<CCapturingCompletionQueue*>(&queue);
    return capturing != nullptr ? *capturing->m_system : queue;
}

}  // namespace Mirlo::USB::Capture
