#pragma once

#include "package/BinSection.h"

#include <array>
#include <cstdint>

// One firmware image: a 724-byte header with up to 16 section records, then the sections' bytes.
// Refers to the caller's bytes without copying them; they must outlive the reader.
class CBinFile {
public:
    static constexpr int kHeaderSize = 724;
    static constexpr int kMaxSections = 16;
    static constexpr uint32_t kNoCodeAddress = 0xFFFFFFFF;

    // data points at the image's first byte, size is the image's length.
    CBinFile(const uint8_t* data, int size);

    // Not erased, header checksum right, format 1, exactly one "CODE" section, and every section
    // printable-tagged, inside the image and matching its checksum. An image too short for its
    // header is not valid either.
    bool IsValid() const;

    uint16_t GetVersion() const { return m_version; }
    uint16_t GetBuild() const { return m_build; }
    uint8_t GetFormat() const { return m_format; }
    uint8_t GetSectionCount() const { return m_sectionCount; }
    // Record index (0 to 15); an empty record for any other index.
    const CBinSection& GetSection(int index) const;
    const uint8_t* GetData() const { return m_data; }

    // The address of the one section tagged "CODE"; kNoCodeAddress when there is none, more
    // than one, or the header claims more sections than it can hold.
    uint32_t GetCodeAddress() const;

private:
    bool IsErased() const;
    bool HeaderChecksumMatches() const;
    bool SectionMatches(const CBinSection& section) const;

    uint16_t m_version = 0;
    uint8_t m_format = 0;
    uint8_t m_reserved = 0;
    uint16_t m_build = 0;
    uint16_t m_headerChecksum = 0;
    std::array<uint8_t, 11> m_reservedHeader{};
    uint8_t m_sectionCount = 0;
    std::array<CBinSection, kMaxSections> m_sections{};
    const uint8_t* m_data;
    uint32_t m_size;
};
