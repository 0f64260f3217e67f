/*
 * Carries out the interface handle's calls on a WinUSB handle held by a shared CWinUsbDevice,
 * which it shares with every transfer record it creates. Pipe queries, pipe policies, descriptor
 * reads, control transfers and record-less writes each call WinUSB at once and return when it
 * does, with errors taken from the thread's last system error. On destruction the handle marks the
 * device released, then aborts each pipe it can still list.
 */
#include "usb/platform/win32/WinUsbInterfaceHandle.h"

#include "usb/platform/win32/LastError.h"
#include "usb/platform/win32/WinUsbDevice.h"
#include "usb/platform/win32/WinUsbTransfer.h"

#include <algorithm>
#include <limits>

namespace Mirlo::USB::Platform::Win32Detail {

namespace {

// What a WinUSB call that moves bytes gives back.
TransferResult Moved(BOOL succeeded, ULONG bytes)
{
    // The byte count is kept even on failure, so a transfer that stopped part way still reports
    // what it moved.
    return {bytes, succeeded ? 0 : LastError()};
}

// Sizes beyond ULONG's range are cut to its largest value, so one call never asks WinUSB for more
// than that many bytes.
ULONG Length(std::size_t size)
{
    return static_cast<ULONG>(std::min<std::size_t>(size, std::numeric_limits<ULONG>::max()));
}

}  // namespace

CWinUsbInterfaceHandle::CWinUsbInterfaceHandle(std::shared_ptr<CWinUsbDevice> device)
    : m_device(std::move(device))
{
}

CWinUsbInterfaceHandle::~CWinUsbInterfaceHandle()
{
    // Released first, so that no record starts a transfer on a pipe that is being aborted; the
    // aborts then end those in flight.
    m_device->Release();
    // A device that has gone lists no pipes; its transfers have failed already.
    for (const PipeInfo& pipe : QueryPipes().pipes)
        AbortPipe(pipe.id);
}

PipeQuery CWinUsbInterfaceHandle::QueryPipes()
{
    const WinUsbFunctions& winusb = m_device->WinUsb();
    USB_INTERFACE_DESCRIPTOR setting{};
    if (!winusb.queryInterfaceSettings(m_device->Handle(), 0, &setting))
        return {LastError(), {}};
    PipeQuery query;
    // Alternate setting 0 only: an interface with two endpoints asks for pipes 0 and 1, and a
    // failure on either drops the whole list.
    for (UCHAR index = 0; index < setting.bNumEndpoints; ++index) {
        WINUSB_PIPE_INFORMATION pipe{};
        if (!winusb.queryPipe(m_device->Handle(), 0, index, &pipe))
            return {LastError(), {}};
        // WinUSB numbers the pipe types as USB numbers the transfer types.
        query.pipes.push_back(
            {static_cast<PipeType>(pipe.PipeType), pipe.PipeId, pipe.MaximumPacketSize});
    }
    return query;
}

int32_t CWinUsbInterfaceHandle::SetShortPacketTerminate(uint8_t pipeId, bool enabled)
{
    UCHAR value = enabled ? TRUE : FALSE;
    if (!m_device->WinUsb().setPipePolicy(m_device->Handle(), pipeId, SHORT_PACKET_TERMINATE,
                                          sizeof value, &value))
        return LastError();
    return 0;
}

int32_t CWinUsbInterfaceHandle::SetTransferTimeLimit(uint8_t pipeId,
                                                     std::chrono::milliseconds limit)
{
    // A negative limit, or one above ULONG's range, is refused before WinUSB is asked; 5000
    // milliseconds goes through as 5000.
    if (limit.count() < 0 || limit.count() > std::numeric_limits<ULONG>::max())
        return ERROR_INVALID_PARAMETER;
    // In milliseconds; 0 is no time limit, as for the seam.
    ULONG value = static_cast<ULONG>(limit.count());
    if (!m_device->WinUsb().setPipePolicy(m_device->Handle(), pipeId, PIPE_TRANSFER_TIMEOUT,
                                          sizeof value, &value))
        return LastError();
    return 0;
}

std::unique_ptr<ITransfer> CWinUsbInterfaceHandle::CreateTransfer(CEventObject& completion)
{
    // The record shares the device, so its handles stay open while the record may still be waiting
    // on a transfer.
    return std::make_unique<CWinUsbTransfer>(m_device, completion);
}

TransferResult CWinUsbInterfaceHandle::WritePipe(uint8_t pipeId, std::span<const uint8_t> data)
{
    ULONG written = 0;
    // Without an overlapped record WinUSB returns once the transfer has ended.
    const BOOL succeeded =
        m_device->WinUsb().writePipe(m_device->Handle(), pipeId, const_cast<uint8_t*>(data.data()),
                                     Length(data.size()), &written, nullptr);
    return Moved(succeeded, written);
}

int32_t CWinUsbInterfaceHandle::AbortPipe(uint8_t pipeId)
{
    return m_device->WinUsb().abortPipe(m_device->Handle(), pipeId) ? 0 : LastError();
}

TransferResult CWinUsbInterfaceHandle::GetDescriptor(uint8_t type, uint8_t index, uint16_t language,
                                                     std::span<uint8_t> buffer)
{
    ULONG received = 0;
    const BOOL succeeded = m_device->WinUsb().getDescriptor(
        m_device->Handle(), type, index, language, buffer.data(), Length(buffer.size()), &received);
    return Moved(succeeded, received);
}

TransferResult CWinUsbInterfaceHandle::ControlTransfer(const SetupPacket& setup,
                                                       std::span<uint8_t> data)
{
    // Only setup.length bytes move: a 64-byte buffer for an 18-byte request passes 18, while an
    // 8-byte buffer is refused without sending anything.
    if (data.size() < setup.length)
        return {0, ERROR_INVALID_PARAMETER};
    const WINUSB_SETUP_PACKET packet{setup.requestType, setup.request, setup.value, setup.index,
                                     setup.length};
    ULONG moved = 0;
    const BOOL succeeded = m_device->WinUsb().controlTransfer(
        m_device->Handle(), packet, data.data(), setup.length, &moved, nullptr);
    return Moved(succeeded, moved);
}

}  // namespace Mirlo::USB::Platform::Win32Detail
