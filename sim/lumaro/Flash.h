#pragma once

#include "sim/lumaro/Config.h"

#include <cstdint>
#include <span>
#include <vector>

namespace Sim {

// The instrument's flash: sectors that read 0xFF once erased, and bytes that may be written only
// where they read erased. Addresses are the bus addresses from the geometry's start.
class CFlash {
public:
    static constexpr uint8_t kErased = 0xFF;

    // Holds as much of contents as fits from its first byte on, the rest erased. Throws
    // std::invalid_argument for a geometry beyond the 32-bit address space.
    CFlash(const FlashGeometry& geometry, std::span<const uint8_t> contents);

    const FlashGeometry& GetGeometry() const { return m_geometry; }
    std::span<const uint8_t> GetBytes() const { return m_bytes; }

    // Whether [address, address + length) lies inside the flash.
    bool Contains(uint32_t address, uint32_t length) const;
    // The bytes of a range that Contains.
    std::span<const uint8_t> Read(uint32_t address, uint32_t length) const;

    // False, erasing nothing, for a sector beyond the last.
    bool EraseSector(uint32_t sector);

    enum class WriteResult {
        Written,
        OutOfRange,
        NotErased
    };
    // Writes all of data at address or, when any target byte does not read erased, nothing.
    WriteResult Program(uint32_t address, std::span<const uint8_t> data);

private:
    size_t Offset(uint32_t address) const { return address - m_geometry.start; }

    FlashGeometry m_geometry;
    std::vector<uint8_t> m_bytes;
};

}  // namespace Sim
