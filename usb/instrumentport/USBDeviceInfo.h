#pragma once

#include <cstdint>
#include <string>

namespace Mirlo::USB {

// What the USB manager learned about one device interface, kept by the slot that holds it.
// The manager writes 0xFFFF for a value the device did not give, and 0 when its request failed.
struct CUSBDeviceInfo {
    // A fresh record for the device interface that got this slot: nothing known yet.
    explicit CUSBDeviceInfo(uint8_t slotIndex) : slot(slotIndex) {}

    // The record that stands for "no device": every number 0, every string empty.
    static CUSBDeviceInfo Empty()
    {
        CUSBDeviceInfo none(0);
        none.portType = 0;
        none.productId = 0;
        return none;
    }

    bool operator==(const CUSBDeviceInfo&) const = default;

    int portType = -1;            // 0 "Main", 1 "Trace", 2 "DSP Monitor"
    uint16_t interfaceIndex = 0;  // interface number on the older drivers
    uint16_t vendorValue0 = 0;    // the answer to vendor request 0, kept as read
    uint16_t hardwareRevision = 0;
    uint16_t runMode = 0;     // 0 "OS", 1 "Test", 4 "Update"
    uint16_t buildType = 0;   // 0 "Release", 1 "Debug", 2 "Checked"
    std::string description;  // older drivers only
    uint16_t vendorId = 0;
    int productId = -1;            // a 16-bit id once known
    uint16_t firmwareVersion = 0;  // in hundredths: 312 is 3.12
    uint16_t firmwareBuild = 0;
    uint32_t maxMessageSize = 0;    // the largest frame the device accepts, in bytes
    bool usesDriverEvents = false;  // signals through the older drivers' event objects
    std::string interfaceName;
    std::string manufacturer;
    std::string productName;  // the instrument's name as messages show it
    std::string serialNumber;
    uint8_t slot;
    bool noDetails = false;  // the detail queries were skipped
    bool busy = false;       // opening found the device held by another application
};

}  // namespace Mirlo::USB
