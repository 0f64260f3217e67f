#include "usb/USBDeviceSlot.h"

namespace Mirlo::USB {

void USBDeviceSlot::Reset()
{
    devicePath.clear();
    winusb.reset();
    {
        const std::lock_guard guard(driverLock);
        driver.reset();
        streamCallback = nullptr;
    }
    usesDriverEvents = false;
    firstReadWindow = false;
    opened = false;
    deviceInfo.reset();
    readPending = false;
    writePending = false;
    refusesData = false;
    closing = false;
    writeTag = 0;
    writeSequence = -1;
}

}  // namespace Mirlo::USB
