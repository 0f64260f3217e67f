#pragma once

#include <array>
#include <cstdint>

// The package's container header: four (offset, size) entries, each naming one firmware image.
// Refers to the caller's bytes without copying them; they must outlive the reader.
class CCabFile {
public:
    static constexpr int kEntryCount = 4;
    static constexpr int kHeaderSize = 8 * kEntryCount;

    CCabFile(const uint8_t* data, int size);

    // At least one entry in use, and no two entries in use overlap. A package too short to
    // hold the header is not valid either.
    bool IsValid() const;

    // The fields of entry index (0 to 3); 0 for any other index.
    uint32_t GetOffset(int index) const;
    uint32_t GetSize(int index) const;

    bool IsEntryInUse(int index) const;
    // The first byte of entry index when it is in use and lies wholly inside the package;
    // nullptr otherwise, so that nobody reads an image that the package does not hold.
    const uint8_t* GetEntryData(int index) const;

private:
    struct Entry {
        uint32_t offset = 0;
        uint32_t size = 0;

        bool InUse() const { return offset != 0xFFFFFFFF && size != 0 && size != 0xFFFFFFFF; }
        uint64_t End() const { return uint64_t{offset} + size; }
    };

    const Entry* FindEntry(int index) const;

    std::array<Entry, kEntryCount> m_entries;
    const uint8_t* m_data;
    uint32_t m_size;
};
