/*
 * Constructs a slot with its permanent index and frees it by clearing everything else it holds.
 */
#include "usb/USBDeviceSlot.h"

#include "usb/DeviceSession.h"

namespace Mirlo::USB {

USBDeviceSlot::USBDeviceSlot(uint8_t slotIndex) : index(slotIndex) {}

USBDeviceSlot::~USBDeviceSlot() = default;

void USBDeviceSlot::Reset()
{
    devicePath.clear();
    session.reset();
    usesDriverEvents = false;
    deviceInfo.reset();
}

}  // namespace Mirlo::USB
