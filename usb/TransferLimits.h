#pragma once

#include <chrono>

namespace Mirlo::USB {

// How long the USB manager lets a device take to accept data. Tests scale it down; the product
// uses the default.
struct TransferLimits {
    // A write that the device has not taken by then has failed, and no wait of the GUI thread for
    // a write lasts longer: a device that stops taking data holds the window no longer than this.
    // Far more than any frame needs on the wire, and well below the time after which a window that
    // does not answer looks hung.
    std::chrono::milliseconds write{2000};
    // How long a blocking write on the driver path waits for the older driver to finish it.
    std::chrono::milliseconds driverBlockingWrite{5000};
};

}  // namespace Mirlo::USB
