/*
 * Runs one overlapped WinUSB read or write at a time on a reused record, sharing the device so its
 * handles outlive the record. Start resets the record and points it at the event; InFlight looks
 * without waiting, GetResult waits for the outcome, and the destructor aborts and waits for a
 * transfer still under way.
 */
#include "usb/platform/win32/WinUsbTransfer.h"

#include "usb/platform/win32/EventHandle.h"
#include "usb/platform/win32/LastError.h"
#include "usb/platform/win32/WinUsbDevice.h"

#include <limits>

namespace Mirlo::USB::Platform::Win32Detail {

// Only the event's system handle is kept, so the event object must outlive the record.
CWinUsbTransfer::CWinUsbTransfer(std::shared_ptr<CWinUsbDevice> device, CEventObject& completion)
    : m_device(std::move(device))
    , m_event(SystemHandle(completion))
{
}

CWinUsbTransfer::~CWinUsbTransfer()
{
    // The system writes into the record and the buffer until the transfer has completed.
    if (InFlight()) {
        m_device->WinUsb().abortPipe(m_device->Handle(), m_pipe);
        GetResult();
    }
}

int32_t CWinUsbTransfer::Read(uint8_t pipeId, std::span<uint8_t> buffer)
{
    return Start(pipeId, buffer.size(), [&](ULONG length) {
        return m_device->WinUsb().readPipe(m_device->Handle(), pipeId, buffer.data(), length,
                                           nullptr, &m_overlapped);
    });
}

int32_t CWinUsbTransfer::Write(uint8_t pipeId, std::span<const uint8_t> data)
{
    return Start(pipeId, data.size(), [&](ULONG length) {
        // WinUSB takes the data through a pointer to writable bytes; it only reads them.
        return m_device->WinUsb().writePipe(m_device->Handle(), pipeId,
                                            const_cast<uint8_t*>(data.data()), length, nullptr,
                                            &m_overlapped);
    });
}

template <typename Call>
int32_t CWinUsbTransfer::Start(uint8_t pipeId, std::size_t length, const Call& call)
{
    if (const int32_t error = m_device->UsableError())
        return error;
    // One transfer at a time: the system still writes into the record of the one in flight.
    if (InFlight())
        return ERROR_BUSY;
    if (length > std::numeric_limits<ULONG>::max())
        return ERROR_INVALID_PARAMETER;

    m_overlapped = OVERLAPPED{};
    m_overlapped.hEvent = m_event;
    m_pipe = pipeId;
    // GetLastError is read only when the call returned FALSE; any error other than pending leaves
    // the record not started, so GetResult then returns an empty result.
    m_started = call(static_cast<ULONG>(length)) || GetLastError() == ERROR_IO_PENDING;
    return m_started ? 0 : LastError();
}

bool CWinUsbTransfer::InFlight()
{
    DWORD bytes = 0;
    // FALSE means no waiting; ERROR_IO_INCOMPLETE is the only answer that means still under way,
    // and any other failure counts as completed.
    return m_started &&
           !m_device->WinUsb().getOverlappedResult(m_device->Handle(), &m_overlapped, &bytes,
                                                   FALSE) &&
           GetLastError() == ERROR_IO_INCOMPLETE;
}

TransferResult CWinUsbTransfer::GetResult()
{
    // A record that never started reports no bytes and no error.
    if (!m_started)
        return {};
    DWORD bytes = 0;
    if (m_device->WinUsb().getOverlappedResult(m_device->Handle(), &m_overlapped, &bytes, TRUE))
        return {bytes, 0};
    return {bytes, LastError()};
}

}  // namespace Mirlo::USB::Platform::Win32Detail
