#pragma once

#include <windows.h>

#include <cstdint>

namespace Mirlo::Test::StandIn {

// When Windows gives the error: as the call that starts an operation fails, or as an operation in
// flight completes.
enum class Moment {
    Call,
    Completion
};

// What Windows reports for a condition that the simulated bus reports with the build's own error
// numbers: as WinUSB, SetupAPI and CreateFileW answer.
DWORD WindowsError(int32_t simulatedError, Moment moment);

// An overlapped record's status for the error (0: success), in the form from which the system
// takes the error back for GetOverlappedResult; and that error again.
ULONG_PTR OverlappedStatus(DWORD error);
DWORD ErrorOfStatus(ULONG_PTR status);

}  // namespace Mirlo::Test::StandIn
