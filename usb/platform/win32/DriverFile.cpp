#include "usb/platform/win32/DriverFile.h"

#include "usb/platform/win32/DriverFileTransfer.h"
#include "usb/platform/win32/EventHandle.h"
#include "usb/platform/win32/IoCompletionPort.h"
#include "usb/platform/win32/LastError.h"

#include <limits>

namespace Mirlo::USB::Platform::Win32Detail {

CDriverFile::CDriverFile(const DeviceInterfaceFunctions& files, HANDLE file)
    : m_files(files)
    , m_file(file)
{
}

CDriverFile::~CDriverFile()
{
    Close();
}

void CDriverFile::Close()
{
    // A device that has gone may refuse this; nothing is left to do about it then.
    if (!m_closed.exchange(true))
        m_files.closeHandle(m_file);
}

CDriverFileHandle::CDriverFileHandle(std::shared_ptr<CDriverFile> file) : m_file(std::move(file)) {}

CDriverFileHandle::~CDriverFileHandle()
{
    m_file->Close();
}

TransferResult CDriverFileHandle::IoControl(uint32_t code, std::span<const uint8_t> in,
                                            std::span<uint8_t> out)
{
    constexpr std::size_t kMaxBuffer = std::numeric_limits<DWORD>::max();
    if (in.size() > kMaxBuffer || out.size() > kMaxBuffer)
        return {0, ERROR_INVALID_PARAMETER};
    // The file is overlapped, so a request needs a record of its own; it may come from any
    // thread, so each has its own event. The low bit of the event keeps the request's completion
    // off the completion port, whose thread would take it for a stranger.
    CEventObject answered(CEventObject::ResetMode::Manual);
    OVERLAPPED overlapped{};
    overlapped.hEvent =
        reinterpret_cast<HANDLE>(reinterpret_cast<uintptr_t>(SystemHandle(answered)) | 1);
    DWORD bytes = 0;
    // The system takes the input through a pointer to writable bytes; it only reads them.
    if (m_file->Files().deviceIoControl(m_file->Handle(), code, const_cast<uint8_t*>(in.data()),
                                        static_cast<DWORD>(in.size()), out.data(),
                                        static_cast<DWORD>(out.size()), &bytes, &overlapped))
        return {bytes, 0};
    if (GetLastError() != ERROR_IO_PENDING)
        return {0, LastError()};
    if (!GetOverlappedResult(m_file->Handle(), &overlapped, &bytes, TRUE))
        return {bytes, LastError()};
    return {bytes, 0};
}

TransferResult CDriverFileHandle::IoControlWithEvent(uint32_t code, CEventObject& event)
{
    // The driver signals the event through the system's handle of it, which is what it is given.
    const HANDLE handle = SystemHandle(event);
    return IoControl(code, {reinterpret_cast<const uint8_t*>(&handle), sizeof handle}, {});
}

int32_t CDriverFileHandle::AttachTo(ICompletionQueue& queue, uintptr_t key)
{
    auto* port = dynamic_cast<CIoCompletionPort*>(&queue);
    if (port == nullptr)
        return ERROR_INVALID_PARAMETER;
    if (CreateIoCompletionPort(m_file->Handle(), port->Handle(), key, 0) == nullptr)
        return LastError();
    return 0;
}

std::unique_ptr<IFileTransfer> CDriverFileHandle::CreateTransfer()
{
    return std::make_unique<CDriverFileTransfer>(m_file);
}

int32_t CDriverFileHandle::CancelIo()
{
    // CancelIo ends what the calling thread started: every transfer of the driver path is started
    // on the GUI thread, which is also the one that cancels them.
    return m_file->Files().cancelIo(m_file->Handle()) ? 0 : LastError();
}

}  // namespace Mirlo::USB::Platform::Win32Detail
