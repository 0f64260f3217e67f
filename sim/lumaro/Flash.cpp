/*
 * Models flash as a byte vector sized from the geometry and filled with the erased value.
 * EraseSector sets one whole sector back to 0xFF, and Program refuses any write whose target bytes
 * are not all 0xFF, so data can go only where it was erased first. Bus addresses become vector
 * offsets by subtracting the geometry's start.
 */
#include "sim/lumaro/Flash.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace Sim {

CFlash::CFlash(const FlashGeometry& geometry, std::span<const uint8_t> contents)
    : m_geometry(geometry)
{
    const uint64_t size = uint64_t{geometry.sectorCount} * geometry.sectorSize;
    // Summed in 64 bits: the default start 0x00100000 plus 64 sectors of 65536 bytes ends at
    // 0x00500000, well under the limit of 2^32.
    if (uint64_t{geometry.start} + size > uint64_t{UINT32_MAX} + 1)
        throw std::invalid_argument("flash reaches beyond the 32-bit address space");
    m_bytes.assign(static_cast<size_t>(size), kErased);
    // Contents longer than the flash are cut to its size; shorter contents leave the rest erased.
    std::ranges::copy(contents.first(std::min(contents.size(), m_bytes.size())), m_bytes.begin());
}

bool CFlash::Contains(uint32_t address, uint32_t length) const
{
    // The start check runs first, so the subtraction cannot underflow, and the 64-bit sum of
    // offset and length cannot wrap.
    return address >= m_geometry.start &&
           uint64_t{address} - m_geometry.start + length <= m_bytes.size();
}

std::span<const uint8_t> CFlash::Read(uint32_t address, uint32_t length) const
{
    return std::span<const uint8_t>(m_bytes).subspan(Offset(address), length);
}

bool CFlash::EraseSector(uint32_t sector)
{
    if (sector >= m_geometry.sectorCount)
        return false;
    const auto first =
        m_bytes.begin() + static_cast<std::ptrdiff_t>(sector) * m_geometry.sectorSize;
    std::fill(first, first + m_geometry.sectorSize, kErased);
    return true;
}

namespace {

// Eight bytes at a time: a block of an update is tens of kilobytes.
bool IsErased(std::span<const uint8_t> bytes)
{
    // A word of eight 0xFF bytes; the static_assert ties this value to kErased.
    constexpr uint64_t kErasedWord = ~uint64_t{0};
    static_assert(CFlash::kErased == 0xFF);
    size_t i = 0;
    for (uint64_t word = 0; i + sizeof word <= bytes.size(); i += sizeof word) {
        std::memcpy(&word, bytes.data() + i, sizeof word);
        if (word != kErasedWord)
            return false;
    }
    // A tail of fewer than eight bytes is checked one byte at a time.
    return std::all_of(bytes.begin() + static_cast<std::ptrdiff_t>(i), bytes.end(),
                       [](uint8_t byte) { return byte == CFlash::kErased; });
}

}  // namespace

CFlash::WriteResult CFlash::Program(uint32_t address, std::span<const uint8_t> data)
{
    // The size check comes first, so the cast to uint32_t cannot truncate.
    if (data.size() > UINT32_MAX || !Contains(address, static_cast<uint32_t>(data.size())))
        return WriteResult::OutOfRange;
    const auto target = m_bytes.begin() + static_cast<std::ptrdiff_t>(Offset(address));
    const auto end = target + static_cast<std::ptrdiff_t>(data.size());
    if (!IsErased(std::span<const uint8_t>(target, end)))
        return WriteResult::NotErased;
    std::memcpy(&*target, data.data(), data.size());
    return WriteResult::Written;
}

}  // namespace Sim
