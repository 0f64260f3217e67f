#pragma once

#include <cerrno>
#include <cstdint>

namespace Mirlo::USB::Platform::SimErrors {

// The error numbers that the simulated bus reports, as the system's own USB services report the
// same conditions, so that the transport above meets what it meets on real devices.
inline constexpr int32_t kDeviceGone = ENODEV;       // the device has left the bus
inline constexpr int32_t kCancelled = ECANCELED;     // the transfer was aborted
inline constexpr int32_t kBusy = EBUSY;              // held by another handle, or a record in use
inline constexpr int32_t kStalled = EPIPE;           // the device refused a control request
inline constexpr int32_t kNoSuchDevice = ENOENT;     // no present interface has the path
inline constexpr int32_t kInvalidArgument = EINVAL;  // no such pipe, or a pipe of another kind
inline constexpr int32_t kBadHandle = EBADF;         // the handle was closed
inline constexpr int32_t kPermissionDenied = EACCES;
// A failure of the system's input and output, for the faults that tests inject.
inline constexpr int32_t kIoError = EIO;

// What the simulated bus tells a user that it refuses a device.
inline constexpr char kPermissionExplanation[] =
    "The simulated bus gives this device to nobody: unplug it and plug it in without the fault";

}  // namespace Mirlo::USB::Platform::SimErrors
