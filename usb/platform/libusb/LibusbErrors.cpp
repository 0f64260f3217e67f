/*
 * Maps libusb error codes and transfer statuses onto errno values, with EIO for anything not
 * listed, so every caller sees zero for success and an error number otherwise.
 */
#include "usb/platform/libusb/LibusbErrors.h"

#include <cerrno>

namespace Mirlo::USB::Platform::LibusbDetail {

int32_t ErrorNumber(int libusbError)
{
    switch (libusbError) {
    case LIBUSB_SUCCESS: return 0;
    case LIBUSB_ERROR_IO: return EIO;
    case LIBUSB_ERROR_INVALID_PARAM: return EINVAL;
    case LIBUSB_ERROR_ACCESS: return EACCES;
    case LIBUSB_ERROR_NO_DEVICE: return ENODEV;
    case LIBUSB_ERROR_NOT_FOUND: return ENOENT;
    case LIBUSB_ERROR_BUSY: return EBUSY;
    case LIBUSB_ERROR_TIMEOUT: return ETIMEDOUT;
    case LIBUSB_ERROR_OVERFLOW: return EOVERFLOW;
    case LIBUSB_ERROR_PIPE: return EPIPE;
    case LIBUSB_ERROR_INTERRUPTED: return EINTR;
    case LIBUSB_ERROR_NO_MEM: return ENOMEM;
    case LIBUSB_ERROR_NOT_SUPPORTED: return ENOTSUP;
    // LIBUSB_ERROR_OTHER and any code not named above end here as EIO.
    default: return EIO;
    }
}

// A transfer cancelled by CLibusbTransfer's destructor completes with LIBUSB_TRANSFER_CANCELLED,
// which is reported as ECANCELED.
int32_t ErrorNumber(libusb_transfer_status status)
{
    switch (status) {
    case LIBUSB_TRANSFER_COMPLETED: return 0;
    case LIBUSB_TRANSFER_TIMED_OUT: return ETIMEDOUT;
    case LIBUSB_TRANSFER_CANCELLED: return ECANCELED;
    case LIBUSB_TRANSFER_STALL: return EPIPE;
    case LIBUSB_TRANSFER_NO_DEVICE: return ENODEV;
    case LIBUSB_TRANSFER_OVERFLOW: return EOVERFLOW;
    case LIBUSB_TRANSFER_ERROR: return EIO;
    }
    // Reached only by a status value that none of the cases names.
    return EIO;
}

}  // namespace Mirlo::USB::Platform::LibusbDetail
