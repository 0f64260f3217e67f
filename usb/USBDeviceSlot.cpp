#include "usb/USBDeviceSlot.h"

namespace Mirlo::USB {

void USBDeviceSlot::Reset()
{
    devicePath.clear();
    winusb.reset();
    opened = false;
    deviceInfo.reset();
    streamCallback = nullptr;
    readPending = false;
    writePending = false;
    refusesData = false;
    closing = false;
    writeTag = 0;
    writeSequence = -1;
}

}  // namespace Mirlo::USB
