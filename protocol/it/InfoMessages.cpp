/*
 * Serializes the info reply: three memory lists, each a u16 count followed by that many region
 * entries. The extra bytes and value are present only when this endpoint's protocol version is 3
 * or more. Writer and reader share CarriesEntries, so both skip the entries for a count of 0 or
 * above kMaxRegions.
 */
#include "protocol/it/InfoMessages.h"

#include "protocol/port/FieldCodec.h"
#include "protocol/port/ProtocolBase.h"

namespace Kesta::Protocol::IT {

namespace {

// Protocol versions from this one on describe every region with its extra fields.
constexpr uint32_t kExtraFieldsVersion = 3;

// A count of 0 has no entries, and one above 16 would index past regions, so only counts of 1 to
// 16 are followed by entries. For example, 17 carries none.
bool CarriesEntries(uint16_t count)
{
    return count >= 1 && count <= MemoryList::kMaxRegions;
}

}  // namespace

void CRpyInfo::WriteBody(CBitStreamO& stream, bool sevenBit)
{
    // The version comes from the protocol object, not the frame header, so both ends must be
    // constructed with the same version or every entry after the first is misread.
    const bool extras = GetProtocol().GetVersion() >= kExtraFieldsVersion;
    for (const MemoryList& list : lists) {
        WriteField16(sevenBit, stream, list.count);
        if (!CarriesEntries(list.count))
            continue;
        // Iterating list.count entries stays inside regions because CarriesEntries has already
        // limited the count to 16.
        for (uint32_t i = 0; i < list.count; ++i) {
            const MemoryRegion& region = list.regions[i];
            WriteField32(sevenBit, stream, region.start);
            WriteField32(sevenBit, stream, region.sectorCount);
            WriteField32(sevenBit, stream, region.sectorSize);
            if (!extras)
                continue;
            for (uint8_t byte : region.extra)
                stream.WriteU8(byte);
            WriteField32(sevenBit, stream, region.extraValue);
        }
    }
}

void CRpyInfo::ReadBody(CBitStreamI& stream, bool sevenBit)
{
    const bool extras = GetProtocol().GetVersion() >= kExtraFieldsVersion;
    for (MemoryList& list : lists) {
        list.count = ReadField16(sevenBit, stream);
        // After a count above 16 the positions of the remaining fields are unknown, so the stream
        // is marked and the caller sees HasOverrun().
        if (list.count > MemoryList::kMaxRegions)
            stream.MarkOverrun();
        if (!CarriesEntries(list.count))
            continue;
        for (uint32_t i = 0; i < list.count; ++i) {
            MemoryRegion& region = list.regions[i];
            region.start = ReadField32(sevenBit, stream);
            region.sectorCount = ReadField32(sevenBit, stream);
            region.sectorSize = ReadField32(sevenBit, stream);
            if (!extras)
                continue;
            // Eight raw bytes, read outside the field codec just as the writer sends them.
            for (uint8_t& byte : region.extra)
                byte = stream.ReadU8();
            region.extraValue = ReadField32(sevenBit, stream);
        }
    }
}

}  // namespace Kesta::Protocol::IT
