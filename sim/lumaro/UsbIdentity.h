#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Sim {

// The largest frame the instrument takes or sends, in bytes (vendor request 8).
inline constexpr uint32_t kMaxMessageSize = 49'152;

// The answers of vendor requests 0 to 5 and 8.
struct VendorValues {
    uint16_t vendorValue0 = 0;
    uint16_t hardwareRevision = 0;
    uint16_t runMode = 0;
    uint16_t buildType = 0;
    uint16_t firmwareVersion = 0;  // of the firmware that runs
    uint16_t firmwareBuild = 0;
    uint32_t maxMessageSize = kMaxMessageSize;
};

// What the instrument shows the bus while it is attached: a snapshot, so that a bus may answer
// control transfers from it on any thread.
struct UsbIdentity {
    uint16_t vendorId = 0;
    uint16_t productId = 0;
    uint16_t deviceRelease = 0;  // bcdDevice
    std::string manufacturer;
    std::string product;
    std::string serialNumber;
    VendorValues vendor;
};

// String descriptor indexes of the device descriptor; index 0 lists the languages.
enum StringIndex : uint8_t {
    kStringLanguages = 0,
    kStringManufacturer = 1,
    kStringProduct = 2,
    kStringSerialNumber = 3,
};

inline constexpr uint16_t kLanguageEnglishUS = 0x0409;

// A control transfer's setup packet.
struct SetupPacket {
    uint8_t requestType = 0;
    uint8_t request = 0;
    uint16_t value = 0;
    uint16_t index = 0;
    uint16_t length = 0;
};

// The 18-byte USB 2.0 device descriptor, multi-byte fields little-endian.
std::array<uint8_t, 18> DeviceDescriptor(const UsbIdentity& identity);
// The descriptor of string index (UTF-16LE after the 2-byte header); none for an unknown index.
std::optional<std::vector<uint8_t>> StringDescriptor(const UsbIdentity& identity, uint8_t index);
// Requests 0 to 5 answer 2 bytes and request 8 4 bytes, little-endian; none (a stall) otherwise.
std::optional<std::vector<uint8_t>> VendorRequest(const UsbIdentity& identity, uint8_t request);
// A control-IN transfer: the device descriptor, a string descriptor, or a device vendor request,
// cut to the setup's length. None for anything else, as a stall.
std::optional<std::vector<uint8_t>> ControlIn(const UsbIdentity& identity,
                                              const SetupPacket& setup);

}  // namespace Sim
