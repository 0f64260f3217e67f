#pragma once

#include <array>
#include <cstdint>

// One 44-byte section record of an image header. Offsets count from the image's first byte.
struct CBinSection {
    std::array<uint8_t, 4> tag{};  // four printable ASCII characters, not terminated
    uint32_t offset = 0;
    uint32_t size = 0;            // size once loaded; stored bytes too unless compressed
    uint32_t address = 0;         // load address on the instrument
    uint32_t checksum = 0;        // complemented sum of the stored bytes, when not compressed
    uint32_t packedSize = 0;      // stored bytes of a compressed section, 0 otherwise
    uint32_t packedChecksum = 0;  // complemented sum of the stored bytes, when compressed
    std::array<uint8_t, 16> reserved{};

    bool IsCompressed() const { return packedSize != 0; }
    bool IsCode() const { return tag == std::array<uint8_t, 4>{'C', 'O', 'D', 'E'}; }
    bool HasPrintableTag() const;

    // The bytes the image really holds for this section, and the checksum that covers them.
    uint32_t GetStoredSize() const { return IsCompressed() ? packedSize : size; }
    uint32_t GetStoredChecksum() const { return IsCompressed() ? packedChecksum : checksum; }
};
