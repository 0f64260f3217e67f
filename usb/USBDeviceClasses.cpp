/*
 * Lists the interface classes that the manager searches, and answers by GUID text which entry
 * applies and whether its device signals driver events.
 */
#include "usb/USBDeviceClasses.h"

#include "usb/ids/DeviceIds.h"

#include <algorithm>

namespace Mirlo::USB {

namespace {

// The generic trace driver names no product before the device does.
constexpr int kNoProductId = 0xFFFF;

}  // namespace

const std::array<USBDeviceClass, 5> kDeviceClasses = {{
    {Ids::kWinUsbInterfaceClass, "WinUSB Driver", "Control", 3, IOPath::WinUSB, true},
    {Ids::kGenericDriverInterfaceClass, "Tevora Generic USB Driver", "Control", 3, IOPath::Driver,
     true},
    {Ids::kGenericTraceInterfaceClass, "Tevora Generic Trace USB Driver", "Trace", kNoProductId,
     IOPath::Driver, true},
    {Ids::kQuorraInterfaceClass, "Quorra", "Control", 2, IOPath::Driver, true},
    {Ids::kVessitInterfaceClass, "Vessit", "Control", 1, IOPath::Driver, false},
}};

const USBDeviceClass* FindDeviceClass(std::string_view interfaceClass)
{
    // The comparison is an exact string_view match, case included, and the first equal entry wins.
    const auto found =
        std::ranges::find(kDeviceClasses, interfaceClass, &USBDeviceClass::interfaceClass);
    return found != kDeviceClasses.end() ? &*found : nullptr;
}

bool UsesDriverEvents(const USBDeviceClass& deviceClass, int productId)
{
    // Products 3, 4 and 5 never signal, whatever the class: the WinUSB entry's default 3 gives
    // false, Quorra's default 2 gives true, and Vessit always gives false.
    return deviceClass.driverEventsByProductId && productId != 3 && productId != 4 &&
           productId != 5;
}

}  // namespace Mirlo::USB
