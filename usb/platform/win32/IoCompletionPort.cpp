#include "usb/platform/win32/IoCompletionPort.h"

#include "usb/platform/win32/LastError.h"

namespace Mirlo::USB::Platform::Win32Detail {

CompletionQueueResult CIoCompletionPort::Create()
{
    const HANDLE port = CreateIoCompletionPort(INVALID_HANDLE_VALUE, nullptr, 0, 0);
    if (port == nullptr)
        return {LastError(), nullptr};
    return {0, std::unique_ptr<CIoCompletionPort>(new CIoCompletionPort(port))};
}

CIoCompletionPort::CIoCompletionPort(HANDLE port) : m_port(port) {}

CIoCompletionPort::~CIoCompletionPort()
{
    CloseHandle(m_port);
}

std::optional<Completion> CIoCompletionPort::Dequeue()
{
    DWORD bytes = 0;
    ULONG_PTR key = 0;
    OVERLAPPED* record = nullptr;
    const bool transferred = GetQueuedCompletionStatus(m_port, &bytes, &key, &record, INFINITE);
    // A failure without a record handed out no packet; a failed transfer still has its record.
    if (!transferred && record == nullptr)
        return std::nullopt;
    return Completion{key, record, {bytes, transferred ? 0 : LastError()}};
}

int32_t CIoCompletionPort::Wake()
{
    // A packet without a record is ours alone: no transfer completes without one.
    return PostQueuedCompletionStatus(m_port, 0, 0, nullptr) ? 0 : LastError();
}

}  // namespace Mirlo::USB::Platform::Win32Detail
