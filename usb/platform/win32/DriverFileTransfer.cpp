#include "usb/platform/win32/DriverFileTransfer.h"

#include "usb/platform/win32/DriverFile.h"
#include "usb/platform/win32/EventHandle.h"
#include "usb/platform/win32/LastError.h"

#include <limits>

namespace Mirlo::USB::Platform::Win32Detail {

CDriverFileTransfer::CDriverFileTransfer(std::shared_ptr<CDriverFile> file)
    : m_file(std::move(file))
{
}

CDriverFileTransfer::~CDriverFileTransfer()
{
    // The system writes into the record and the buffer until the transfer has completed. A record
    // outlives its file only while its owner keeps it for a transfer still in flight, until that
    // completes: then nothing is left to wait for, and the file's handle is no longer to be used.
    if (!m_file->IsOpen() || !m_started || HasOverlappedIoCompleted(&m_overlapped))
        return;
    CancelIoEx(m_file->Handle(), &m_overlapped);
    DWORD bytes = 0;
    GetOverlappedResult(m_file->Handle(), &m_overlapped, &bytes, TRUE);
}

int32_t CDriverFileTransfer::Read(std::span<uint8_t> buffer)
{
    return Start(buffer.size(), [&](DWORD length) {
        return ReadFile(m_file->Handle(), buffer.data(), length, nullptr, &m_overlapped);
    });
}

int32_t CDriverFileTransfer::Write(std::span<const uint8_t> data)
{
    return Start(data.size(), [&](DWORD length) {
        return WriteFile(m_file->Handle(), data.data(), length, nullptr, &m_overlapped);
    });
}

template <typename Call>
int32_t CDriverFileTransfer::Start(std::size_t length, const Call& call)
{
    if (!m_file->IsOpen())
        return ERROR_INVALID_HANDLE;
    // One transfer at a time: the system still writes into the record of the one in flight.
    if (!Poll())
        return ERROR_BUSY;
    if (length > std::numeric_limits<DWORD>::max())
        return ERROR_INVALID_PARAMETER;

    m_overlapped = OVERLAPPED{};
    m_overlapped.hEvent = SystemHandle(m_event);
    m_started = call(static_cast<DWORD>(length)) || GetLastError() == ERROR_IO_PENDING;
    return m_started ? 0 : LastError();
}

std::optional<TransferResult> CDriverFileTransfer::Poll()
{
    if (!m_started)
        return TransferResult{};
    DWORD bytes = 0;
    if (GetOverlappedResult(m_file->Handle(), &m_overlapped, &bytes, FALSE))
        return TransferResult{bytes, 0};
    if (GetLastError() == ERROR_IO_INCOMPLETE)
        return std::nullopt;
    return TransferResult{bytes, LastError()};
}

}  // namespace Mirlo::USB::Platform::Win32Detail
