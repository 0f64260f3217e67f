/*
 * Reads a firmware image's header into fields once, when it is constructed, and checks the image
 * against the caller's bytes on demand. IsValid runs the header checks first, then GetCodeAddress,
 * then each section's tag and checksum.
 */
#include "package/BinFile.h"

#include "package/ByteSum16.h"
#include "protocol/port/BitStream.h"

#include <algorithm>

namespace {

// The header checksum covers everything after itself: bytes 8 to 723.
constexpr uint32_t kChecksummedFrom = 8;

// A null pointer or a size of 0 or less gives 0 bytes, so every later bound check refuses the
// image.
uint32_t ByteCount(const uint8_t* data, int size)
{
    return data != nullptr && size > 0 ? static_cast<uint32_t>(size) : 0;
}

template <size_t N>
void ReadBytes(Kesta::CBitStreamI& stream, std::array<uint8_t, N>& bytes)
{
    for (uint8_t& byte : bytes)
        byte = stream.ReadU8();
}

}  // namespace

// The header is 20 fixed bytes plus 16 records of 44 bytes, and 20 + 704 = 724, which is
// kHeaderSize. The reads below must keep this order.
CBinFile::CBinFile(const uint8_t* data, int size) : m_data(data), m_size(ByteCount(data, size))
{
    // A shorter image leaves the missing fields at 0; IsValid refuses it anyway.
    Kesta::CBitStreamI stream(m_data, std::min<uint32_t>(m_size, kHeaderSize) * 8);
    m_version = stream.ReadU16();
    m_format = stream.ReadU8();
    m_reserved = stream.ReadU8();
    m_build = stream.ReadU16();
    m_headerChecksum = stream.ReadU16();
    ReadBytes(stream, m_reservedHeader);
    m_sectionCount = stream.ReadU8();
    for (CBinSection& section : m_sections) {
        ReadBytes(stream, section.tag);
        section.offset = stream.ReadU32();
        section.size = stream.ReadU32();
        section.address = stream.ReadU32();
        section.checksum = stream.ReadU32();
        section.packedSize = stream.ReadU32();
        section.packedChecksum = stream.ReadU32();
        ReadBytes(stream, section.reserved);
    }
}

const CBinSection& CBinFile::GetSection(int index) const
{
    static const CBinSection empty;
    return index >= 0 && index < kMaxSections ? m_sections[index] : empty;
}

uint32_t CBinFile::GetCodeAddress() const
{
    // m_sectionCount is a byte read from the image and can be up to 255, so this guard keeps the
    // walk inside the 16 records.
    if (m_sectionCount > kMaxSections)
        return kNoCodeAddress;
    uint32_t address = kNoCodeAddress;
    bool found = false;
    for (int i = 0; i < m_sectionCount; ++i) {
        if (!m_sections[i].IsCode())
            continue;
        // A second CODE section makes the address ambiguous. For example, tags BOOT, CODE give
        // CODE's address, while CODE, CODE give kNoCodeAddress.
        if (found)
            return kNoCodeAddress;
        found = true;
        address = m_sections[i].address;
    }
    return address;
}

bool CBinFile::IsErased() const
{
    return std::all_of(m_data, m_data + kChecksummedFrom, [](uint8_t b) { return b == 0xFF; });
}

bool CBinFile::HeaderChecksumMatches() const
{
    const uint16_t sum = ByteSum16(m_data + kChecksummedFrom, kHeaderSize - kChecksummedFrom, 0);
    return m_headerChecksum == static_cast<uint16_t>(~sum);
}

bool CBinFile::SectionMatches(const CBinSection& section) const
{
    const uint32_t stored = section.GetStoredSize();
    // The sum is taken in 64 bits. With offset 0xFFFFFFF0 and 0x20 stored bytes, a 32-bit sum
    // would wrap to 0x10 and pass the test.
    if (uint64_t{section.offset} + stored > m_size)
        return false;
    const uint16_t sum = ByteSum16(m_data + section.offset, stored, 0);
    return static_cast<uint16_t>(~sum) == static_cast<uint16_t>(section.GetStoredChecksum());
}

bool CBinFile::IsValid() const
{
    // The size test comes first, so IsErased and HeaderChecksumMatches, which read bytes 0 to 723,
    // only run on an image that holds those bytes.
    if (m_size < kHeaderSize || IsErased() || !HeaderChecksumMatches() || m_format != 1)
        return false;
    // Also refuses a section count above 16, so the walk below stays inside the records.
    if (GetCodeAddress() == kNoCodeAddress)
        return false;
    for (int i = 0; i < m_sectionCount; ++i) {
        const CBinSection& section = m_sections[i];
        if (!section.HasPrintableTag() || !SectionMatches(section))
            return false;
    }
    return true;
}
