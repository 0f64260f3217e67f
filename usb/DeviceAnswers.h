#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

// What a device's answers to the arrival queries mean: the standard device and string
// descriptors and the maker's vendor requests. An answer of the wrong shape means nothing.
namespace Mirlo::USB::Answers {

struct DeviceDescriptor {
    uint16_t vendorId = 0;
    uint16_t productId = 0;
    uint8_t manufacturerIndex = 0;  // string descriptor indices; 0 = the device has no such string
    uint8_t productIndex = 0;
    uint8_t serialNumberIndex = 0;
};

// Exactly 18 bytes.
std::optional<DeviceDescriptor> ParseDeviceDescriptor(std::span<const uint8_t> answer);

// At least 3 bytes, as many as its first byte says, and an even count; the UTF-16LE text after
// the 2-byte header, as UTF-8 that may be shown (ShownDeviceText).
std::optional<std::string> ParseStringDescriptor(std::span<const uint8_t> answer);

// Vendor requests answer exactly 2 or exactly 4 bytes, little-endian.
std::optional<uint16_t> ParseU16(std::span<const uint8_t> answer);
std::optional<uint32_t> ParseU32(std::span<const uint8_t> answer);

}  // namespace Mirlo::USB::Answers
