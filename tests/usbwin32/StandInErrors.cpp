#include "tests/usbwin32/StandInErrors.h"

#include "sim/bus/SimErrors.h"
#include "usb/platform/TimedOutError.h"

namespace Mirlo::Test::StandIn {

namespace {

namespace SimErrors = USB::Platform::SimErrors;

// ERROR_NO_SUCH_DEVICE, which Windows 10 gives transfers that a pulled device leaves in flight;
// newer than the tool chain's headers.
constexpr DWORD kNoSuchDevice = 433;
// NTSTATUS's error severity with the facility of Win32 errors: a status that carries a Win32 error.
constexpr ULONG_PTR kStatusFromWin32 = 0xC0070000;

}  // namespace

DWORD WindowsError(int32_t simulatedError, Moment moment)
{
    // The pipes' time limit ends transfers with the system's own number already.
    if (simulatedError == USB::Platform::TimedOutError())
        return static_cast<DWORD>(simulatedError);
    switch (simulatedError) {
    case 0: return ERROR_SUCCESS;
    // A device that has gone fails what it had in flight, and every call after.
    case SimErrors::kDeviceGone:
        return moment == Moment::Completion ? kNoSuchDevice : ERROR_BAD_COMMAND;
    case SimErrors::kCancelled: return ERROR_OPERATION_ABORTED;
    case SimErrors::kBusy: return ERROR_BUSY;
    case SimErrors::kStalled: return ERROR_GEN_FAILURE;
    case SimErrors::kNoSuchDevice: return ERROR_FILE_NOT_FOUND;
    case SimErrors::kInvalidArgument: return ERROR_INVALID_PARAMETER;
    case SimErrors::kBadHandle: return ERROR_INVALID_HANDLE;
    // Windows tells no other application apart from a refusal: both are access denied.
    case SimErrors::kPermissionDenied: return ERROR_ACCESS_DENIED;
    case SimErrors::kIoError: return ERROR_IO_DEVICE;
    default: return ERROR_GEN_FAILURE;
    }
}

ULONG_PTR OverlappedStatus(DWORD error)
{
    return error == ERROR_SUCCESS ? 0 : kStatusFromWin32 | error;
}

DWORD ErrorOfStatus(ULONG_PTR status)
{
    return static_cast<DWORD>(status & 0xFFFF);
}

}  // namespace Mirlo::Test::StandIn
