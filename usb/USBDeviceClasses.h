#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace Mirlo::USB {

// How the transport talks to a device behind an interface class.
enum class IOPath {
    WinUSB,  // the maker's WinUSB driver: pipes of one interface
    Driver,  // the maker's older kernel drivers: file I/O and I/O-control codes
};

// One device-interface class that the manager looks for, with what a device found under it is
// called before its own answers are known.
struct USBDeviceClass {
    std::string_view interfaceClass;  // the class GUID in its registry text form
    std::string_view driverName;      // the device's product name until it tells its own
    std::string_view interfaceName;
    int productId;  // until the device descriptor tells
    IOPath ioPath;
    bool driverEventsByProductId;  // false: the device never signals driver events
};

// In the order in which the scans enumerate them; the instrument of this system uses the first.
extern const std::array<USBDeviceClass, 5> kDeviceClasses;

// The class with that GUID text; null for a class that is not in the table.
const USBDeviceClass* FindDeviceClass(std::string_view interfaceClass);

// Whether a device of that class and product signals through the older drivers' event objects.
bool UsesDriverEvents(const USBDeviceClass& deviceClass, int productId);

}  // namespace Mirlo::USB
