#pragma once

#include <libusb.h>

#include <cstdint>

namespace Mirlo::USB::Platform::LibusbDetail {

// libusb's own error codes and transfer outcomes as the system's error numbers, which is what the
// seam carries: the numbers usbfs itself gives (ENODEV once a device has gone, EBUSY for an
// interface claimed elsewhere, EACCES for a device node we may not open, ECANCELED for an aborted
// transfer, EPIPE for a stall).
int32_t ErrorNumber(int libusbError);
int32_t ErrorNumber(libusb_transfer_status status);

}  // namespace Mirlo::USB::Platform::LibusbDetail
