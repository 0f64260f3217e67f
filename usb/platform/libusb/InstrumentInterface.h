#pragma once

#include "usb/platform/InterfaceHandle.h"

#include <libusb.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Mirlo::USB::Platform::LibusbDetail {

// What the instrument's interface class is on a system without device-interface classes: an
// interface of a device with the maker's vendor id whose first alternate setting is
// vendor-specific and has an interrupt IN, a bulk IN and a bulk OUT endpoint.
struct InstrumentInterface {
    uint8_t interfaceNumber;
    std::string path;
    std::vector<PipeInfo> pipes;  // the endpoints of its first alternate setting, in order
};

// The device's first such interface, from the descriptors the system keeps (the device is not
// opened). None when the device has none; a failure to read the descriptors gives its error number.
struct InterfaceLookup {
    std::optional<InstrumentInterface> found;
    int32_t systemError = 0;
};
InterfaceLookup FindInstrumentInterface(libusb_device* device);

// The path of an interface: the bus, the chain of hub ports the device hangs on and the interface
// number ("usb:1-4.2:0"). It stays the same while the device sits in the same port, across its
// reboots, as the system's own interface paths do.
std::string InterfacePath(libusb_device* device, uint8_t interfaceNumber);

}  // namespace Mirlo::USB::Platform::LibusbDetail
