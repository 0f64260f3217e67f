#pragma once

#include "usb/platform/DriverDevice.h"

#include <windows.h>

namespace Mirlo::USB::Platform::Win32Detail {

// The system's I/O completion port as the one queue of the older drivers' transfers: each
// completion names the file's key and the address of the transfer's overlapped record.
class CIoCompletionPort final : public ICompletionQueue {
public:
    // A port with no file attached yet, or the system's error.
    static CompletionQueueResult Create();
    ~CIoCompletionPort() override;

    CIoCompletionPort(const CIoCompletionPort&) = delete;
    CIoCompletionPort& operator=(const CIoCompletionPort&) = delete;

    std::optional<Completion> Dequeue() override;
    int32_t Wake() override;

    HANDLE Handle() const { return m_port; }

private:
    explicit CIoCompletionPort(HANDLE port);

    const HANDLE m_port;
};

}  // namespace Mirlo::USB::Platform::Win32Detail
