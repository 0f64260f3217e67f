// The stand-in's WinUSB functions: an interface handle over a device file of the stand-in, its
// pipes and policies, overlapped and blocking transfers, aborts, descriptors and control
// transfers, each answered by the simulated bus.
#include "tests/usbwin32/StandInErrors.h"
#include "tests/usbwin32/StandInFile.h"
#include "tests/usbwin32/StandInInterface.h"
#include "tests/usbwin32/WinUsbStandIn.h"

#include <atomic>
#include <span>

namespace Mirlo::Test {

namespace {

using namespace StandIn;
using Kind = CWinUsbStandIn::Kind;
using USB::Platform::TransferResult;

CStandInInterface* InterfaceOf(WINUSB_INTERFACE_HANDLE handle)
{
    return CWinUsbStandIn::Current().IsOut(Kind::WinUsbInterface, handle)
               ? static_cast<CStandInInterface*>(handle)
               : nullptr;
}

// A call that moved bytes: their count, and success or its error.
BOOL Moved(const TransferResult& result, PULONG transferred)
{
    // The count is stored even when the call fails, so a transfer cut short still reports what
    // moved.
    if (transferred != nullptr)
        *transferred = result.bytes;
    if (!result.Succeeded())
        return Fail(WindowsError(result.systemError, Moment::Call));
    return TRUE;
}

BOOL WINAPI Initialize(HANDLE file, PWINUSB_INTERFACE_HANDLE handle)
{
    // WinUSB's transfers are overlapped: it takes no file opened otherwise.
    if (!CWinUsbStandIn::Current().IsOut(Kind::File, file) ||
        !static_cast<DeviceFile*>(file)->overlapped || handle == nullptr)
        return Fail(ERROR_INVALID_HANDLE);
    // The interface is built on the bus interface that the device file opened; it is deleted by
    // Free, not by closing the file.
    auto* opened = new CStandInInterface(static_cast<DeviceFile*>(file)->device);
    CWinUsbStandIn::Current().Give(Kind::WinUsbInterface, opened);
    *handle = opened;
    return TRUE;
}

BOOL WINAPI Free(WINUSB_INTERFACE_HANDLE handle)
{
    if (!CWinUsbStandIn::Current().Take(Kind::WinUsbInterface, handle))
        return Fail(ERROR_INVALID_HANDLE);
    delete static_cast<CStandInInterface*>(handle);
    return TRUE;
}

BOOL WINAPI QueryInterfaceSettings(WINUSB_INTERFACE_HANDLE handle, UCHAR alternateSetting,
                                   PUSB_INTERFACE_DESCRIPTOR setting)
{
    CStandInInterface* opened = InterfaceOf(handle);
    if (opened == nullptr)
        return Fail(ERROR_INVALID_HANDLE);
    // Only alternate setting 0 exists; any other ends enumeration.
    if (alternateSetting != 0)
        return Fail(ERROR_NO_MORE_ITEMS);
    const USB::Platform::PipeQuery query = opened->Device().QueryPipes();
    if (query.systemError != 0)
        return Fail(WindowsError(query.systemError, Moment::Call));
    *setting = USB_INTERFACE_DESCRIPTOR{};
    setting->bLength = sizeof(USB_INTERFACE_DESCRIPTOR);
    setting->bDescriptorType = USB_INTERFACE_DESCRIPTOR_TYPE;
    setting->bNumEndpoints = static_cast<UCHAR>(query.pipes.size());
    setting->bInterfaceClass = 0xFF;  // vendor-specific
    return TRUE;
}

BOOL WINAPI QueryPipe(WINUSB_INTERFACE_HANDLE handle, UCHAR alternateSetting, UCHAR index,
                      PWINUSB_PIPE_INFORMATION pipe)
{
    CStandInInterface* opened = InterfaceOf(handle);
    if (opened == nullptr)
        return Fail(ERROR_INVALID_HANDLE);
    const USB::Platform::PipeQuery query = opened->Device().QueryPipes();
    if (query.systemError != 0)
        return Fail(WindowsError(query.systemError, Moment::Call));
    // Checked after the query, so a failing query is reported before a bad index.
    if (alternateSetting != 0 || index >= query.pipes.size())
        return Fail(ERROR_NO_MORE_ITEMS);
    // The bus's pipe type is cast to USBD_PIPE_TYPE as it stands, and the interval is left at 0.
    const USB::Platform::PipeInfo& found = query.pipes[index];
    *pipe = WINUSB_PIPE_INFORMATION{static_cast<USBD_PIPE_TYPE>(found.type), found.id,
                                    found.maximumPacketSize, 0};
    return TRUE;
}

BOOL WINAPI SetPipePolicy(WINUSB_INTERFACE_HANDLE handle, UCHAR pipeId, ULONG policy, ULONG length,
                          PVOID value)
{
    CStandInInterface* opened = InterfaceOf(handle);
    if (opened == nullptr)
        return Fail(ERROR_INVALID_HANDLE);
    int32_t error = 0;
    // Two policies are understood, each with its exact value size: SHORT_PACKET_TERMINATE as one
    // byte, any nonzero meaning on, and PIPE_TRANSFER_TIMEOUT as a ULONG of milliseconds; any
    // other policy, or a known one with another length, is ERROR_INVALID_PARAMETER.
    if (policy == SHORT_PACKET_TERMINATE && length == sizeof(UCHAR))
        error = opened->Device().SetShortPacketTerminate(pipeId, *static_cast<UCHAR*>(value) != 0);
    else if (policy == PIPE_TRANSFER_TIMEOUT && length == sizeof(ULONG))
        error = opened->Device().SetTransferTimeLimit(
            pipeId, std::chrono::milliseconds(*static_cast<ULONG*>(value)));
    else
        return Fail(ERROR_INVALID_PARAMETER);
    return error == 0 ? TRUE : Fail(WindowsError(error, Moment::Call));
}

BOOL WINAPI ReadPipe(WINUSB_INTERFACE_HANDLE handle, UCHAR pipeId, PUCHAR buffer, ULONG length,
                     PULONG, LPOVERLAPPED overlapped)
{
    CStandInInterface* opened = InterfaceOf(handle);
    if (opened == nullptr)
        return Fail(ERROR_INVALID_HANDLE);
    // The back-end reads with a record only.
    if (overlapped == nullptr)
        return Fail(ERROR_NOT_SUPPORTED);
    // Start's result goes through Fail like every other error, so a read under way returns FALSE
    // with ERROR_IO_PENDING, the way overlapped WinUSB calls report a transfer in flight.
    return Fail(opened->Start(*overlapped, pipeId, [&](USB::Platform::ITransfer& transfer) {
        return transfer.Read(pipeId, std::span(buffer, length));
    }));
}

BOOL WINAPI WritePipe(WINUSB_INTERFACE_HANDLE handle, UCHAR pipeId, PUCHAR data, ULONG length,
                      PULONG written, LPOVERLAPPED overlapped)
{
    CStandInInterface* opened = InterfaceOf(handle);
    if (opened == nullptr)
        return Fail(ERROR_INVALID_HANDLE);
    const std::span<const uint8_t> bytes(data, length);
    // Without a record the write blocks on the bus and reports its count at once.
    if (overlapped == nullptr)
        return Moved(opened->Device().WritePipe(pipeId, bytes), written);
    return Fail(opened->Start(*overlapped, pipeId, [&](USB::Platform::ITransfer& transfer) {
        return transfer.Write(pipeId, bytes);
    }));
}

BOOL WINAPI GetOverlappedResult(WINUSB_INTERFACE_HANDLE handle, LPOVERLAPPED overlapped,
                                LPDWORD transferred, BOOL wait)
{
    if (InterfaceOf(handle) == nullptr)
        return Fail(ERROR_INVALID_HANDLE);
    // As the system's GetOverlappedResult: the record's status says whether the transfer is still
    // in flight; the record's event, when it has completed.
    std::atomic_ref status(overlapped->Internal);
    // The status is loaded with acquire before the byte count in InternalHigh is read.
    if (status.load(std::memory_order_acquire) == STATUS_PENDING) {
        if (!wait)
            return Fail(ERROR_IO_INCOMPLETE);
        // With wait, blocks on the record's event until the completing thread sets it; the status
        // is then read again for the result.
        WaitForSingleObject(overlapped->hEvent, INFINITE);
    }
    // ErrorOfStatus turns the stored status into the Windows error the caller sees.
    const DWORD error = ErrorOfStatus(status.load(std::memory_order_acquire));
    *transferred = static_cast<DWORD>(
        std::atomic_ref(overlapped->InternalHigh).load(std::memory_order_relaxed));
    return error == ERROR_SUCCESS ? TRUE : Fail(error);
}

BOOL WINAPI AbortPipe(WINUSB_INTERFACE_HANDLE handle, UCHAR pipeId)
{
    CStandInInterface* opened = InterfaceOf(handle);
    if (opened == nullptr)
        return Fail(ERROR_INVALID_HANDLE);
    // A bus error ends the call before any wait, so a failed abort never blocks.
    if (const int32_t error = opened->Device().AbortPipe(pipeId))
        return Fail(WindowsError(error, Moment::Call));
    // Synchronous: the pipe's records have completed when it returns.
    opened->WaitForPipe(pipeId);
    return TRUE;
}

BOOL WINAPI GetDescriptor(WINUSB_INTERFACE_HANDLE handle, UCHAR type, UCHAR index, USHORT language,
                          PUCHAR buffer, ULONG length, PULONG received)
{
    CStandInInterface* opened = InterfaceOf(handle);
    if (opened == nullptr)
        return Fail(ERROR_INVALID_HANDLE);
    return Moved(opened->Device().GetDescriptor(type, index, language, std::span(buffer, length)),
                 received);
}

BOOL WINAPI ControlTransfer(WINUSB_INTERFACE_HANDLE handle, WINUSB_SETUP_PACKET setup,
                            PUCHAR buffer, ULONG length, PULONG moved, LPOVERLAPPED overlapped)
{
    CStandInInterface* opened = InterfaceOf(handle);
    if (opened == nullptr)
        return Fail(ERROR_INVALID_HANDLE);
    // The back-end's control transfers are blocking.
    if (overlapped != nullptr)
        return Fail(ERROR_NOT_SUPPORTED);
    // Field-by-field copy into the bus's setup packet, in the order WinUSB's packet has them.
    const USB::Platform::SetupPacket packet{setup.RequestType, setup.Request, setup.Value,
                                            setup.Index, setup.Length};
    return Moved(opened->Device().ControlTransfer(packet, std::span(buffer, length)), moved);
}

}  // namespace

// Built once and shared by every caller: the function table, then a trailing 0 for the member that
// follows it.
const USB::Platform::WinUsbLibrary& CWinUsbStandIn::WinUsb()
{
    static const USB::Platform::WinUsbLibrary library = {
        {Initialize, Free, QueryInterfaceSettings, QueryPipe, SetPipePolicy, ReadPipe, WritePipe,
         GetOverlappedResult, AbortPipe, GetDescriptor, ControlTransfer},
        0};
    return library;
}

}  // namespace Mirlo::Test
