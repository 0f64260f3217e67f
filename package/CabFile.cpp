/*
 * Copies the four entries of a package's container header when it is constructed and answers
 * queries from those copies. Only GetEntryData reaches back into the caller's bytes.
 */
#include "package/CabFile.h"

#include "protocol/port/BitStream.h"

#include <algorithm>

namespace {

// A null or negative package has no bytes at all.
uint32_t ByteCount(const uint8_t* data, int size)
{
    return data != nullptr && size > 0 ? static_cast<uint32_t>(size) : 0;
}

}  // namespace

// Each entry is a u32 offset followed by a u32 size, so the 32-byte header holds four entries.
CCabFile::CCabFile(const uint8_t* data, int size) : m_data(data), m_size(ByteCount(data, size))
{
    // Only the header is read; a shorter package leaves the missing fields at 0.
    Kesta::CBitStreamI stream(m_data, std::min<uint32_t>(m_size, kHeaderSize) * 8);
    for (Entry& entry : m_entries) {
        entry.offset = stream.ReadU32();
        entry.size = stream.ReadU32();
    }
}

bool CCabFile::IsValid() const
{
    if (m_size < kHeaderSize)
        return false;
    // Whether an entry fits inside the package is not checked here; GetEntryData checks that
    // instead.
    if (std::none_of(m_entries.begin(), m_entries.end(), [](const Entry& e) { return e.InUse(); }))
        return false;
    for (int a = 0; a < kEntryCount; ++a) {
        for (int b = a + 1; b < kEntryCount; ++b) {
            const Entry& first = m_entries[a];
            const Entry& second = m_entries[b];
            // Two in-use ranges [offset, End) overlap when each starts before the other ends. An
            // image at 32 of size 100 and one at 132 only touch, so they pass.
            if (first.InUse() && second.InUse() && first.End() > second.offset &&
                second.End() > first.offset)
                return false;
        }
    }
    return true;
}

const CCabFile::Entry* CCabFile::FindEntry(int index) const
{
    return index >= 0 && index < kEntryCount ? &m_entries[index] : nullptr;
}

uint32_t CCabFile::GetOffset(int index) const
{
    const Entry* entry = FindEntry(index);
    return entry ? entry->offset : 0;
}

uint32_t CCabFile::GetSize(int index) const
{
    const Entry* entry = FindEntry(index);
    return entry ? entry->size : 0;
}

bool CCabFile::IsEntryInUse(int index) const
{
    const Entry* entry = FindEntry(index);
    return entry && entry->InUse();
}

const uint8_t* CCabFile::GetEntryData(int index) const
{
    const Entry* entry = FindEntry(index);
    // End is 64-bit, so an offset near 0xFFFFFFFF cannot wrap past this test.
    if (!entry || !entry->InUse() || entry->End() > m_size)
        return nullptr;
    return m_data + entry->offset;
}
