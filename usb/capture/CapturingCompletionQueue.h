#pragma once

#include "usb/platform/DriverDevice.h"

#include <memory>

namespace Mirlo::USB::Capture {

class CDriverTransferRegistry;

// The system's completion queue, which tells the capture of each file transfer that completes.
// The devices attach to the system's queue behind it.
class CCapturingCompletionQueue final : public Platform::ICompletionQueue {
public:
    CCapturingCompletionQueue(std::unique_ptr<Platform::ICompletionQueue> system,
                              std::shared_ptr<CDriverTransferRegistry> registry);

    std::optional<Platform::Completion> Dequeue() override;
    int32_t Wake() override;

    // The queue that a device attaches to when it is told to attach to this one.
    static Platform::ICompletionQueue& SystemQueue(Platform::ICompletionQueue& queue);

private:
    std::unique_ptr<Platform::ICompletionQueue> m_system;
    std::shared_ptr<CDriverTransferRegistry> m_registry;
};

}  // namespace Mirlo::USB::Capture
