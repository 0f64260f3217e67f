/*
 * Writes a whole package into one zero-filled buffer whose size comes from LayOut. Build fills the
 * container header with each image's offset and size, then hands each image's slice to WriteImage.
 * WriteImage writes the image header through a bit stream and fills each section with
 * pseudo-random bytes. Only after that does it write the section's record, because the record
 * carries the complement of those bytes' sum. SealImageHeader runs last, since the header checksum
 * also covers the records.
 */
#include "tools/builder/PackageBuilder.h"

#include "protocol/port/BitStream.h"
#include "tools/builder/Layout.h"

#include <cstddef>
#include <numeric>

namespace PackageBuilder {

namespace {

// The 16-bit header checksum sits at bytes 6 and 7, after version (2), format (1), reserved (1)
// and build (2). WriteImage zeroes it first, and it lies outside the summed range that starts at
// byte 8.
constexpr uint32_t kHeaderChecksumBit = 6 * 8;

uint32_t Sum32(const uint8_t* data, size_t length)
{
    return std::accumulate(data, data + length, uint32_t{0});
}

// The payload means nothing to the updater; a fixed xorshift sequence per section keeps every
// build of the same plan byte for byte the same.
void FillPayload(uint8_t* data, uint32_t length, uint32_t seed)
{
    // Or-ing in 1 keeps the state nonzero; a zero state stays zero under xorshift and would give
    // only zero bytes.
    uint32_t state = seed | 1;
    for (uint32_t i = 0; i < length; ++i) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        data[i] = static_cast<uint8_t>(state >> 24);
    }
}

uint32_t SectionSeed(size_t imageIndex, size_t sectionIndex)
{
    // Gives each image and section pair its own factor before the multiplication: image 1, section
    // 2 gives 1*16+2+1 = 19, and the +1 keeps the factor for image 0, section 0 from being zero.
    return 0x9E3779B9u * static_cast<uint32_t>(imageIndex * kMaxSections + sectionIndex + 1);
}

void WriteRecord(Kesta::CBitStreamO& out, const SectionPlan& section, uint32_t offset,
                 uint32_t complementedSum)
{
    const bool compressed = section.packedSize != 0;
    out.WriteBytes(reinterpret_cast<const uint8_t*>(section.tag.data()), 4);
    out.WriteU32(offset);
    out.WriteU32(section.size);
    out.WriteU32(section.address);
    out.WriteU32(compressed ? 0 : complementedSum);
    out.WriteU32(section.packedSize);
    out.WriteU32(compressed ? complementedSum : 0);
    // The tag and six words take 28 bytes, and the 16 skipped bytes bring the record to 44
    // (kRecordSize). They keep the zero that the buffer was created with.
    out.Seek(out.GetBitPos() + 16 * 8);  // reserved, left zero
}

void WriteImage(uint8_t* image, const ImagePlan& plan, const ImageLayout& layout, size_t index)
{
    Kesta::CBitStreamO out(image, kImageHeaderSize * 8);
    out.WriteU16(plan.version);
    out.WriteU8(plan.format);
    out.WriteU8(plan.reserved);
    out.WriteU16(plan.build);
    out.WriteU16(0);  // header checksum, sealed last
    out.WriteBytes(plan.reservedHeader.data(), static_cast<uint32_t>(plan.reservedHeader.size()));
    // The count lands at byte 19, after 8 bytes of fields and 11 reserved bytes, so the records
    // start at byte 20 (kRecordsOffset).
    out.WriteU8(static_cast<uint8_t>(plan.sections.size()));
    for (size_t i = 0; i < plan.sections.size(); ++i) {
        const SectionPlan& section = plan.sections[i];
        const uint32_t offset = layout.sectionOffsets[i];
        const uint32_t stored = StoredSize(section);
        FillPayload(image + offset, stored, SectionSeed(index, i));
        WriteRecord(out, section, offset, ~Sum32(image + offset, stored));
    }
    SealImageHeader(image);
}

}  // namespace

void SealImageHeader(uint8_t* image)
{
    const uint32_t sum = Sum32(image + kChecksummedFrom, kImageHeaderSize - kChecksummedFrom);
    Kesta::CBitStreamO(image, kImageHeaderSize * 8).WriteBitsAt(kHeaderChecksumBit, ~sum, 16);
}

std::vector<uint8_t> Build(const PackagePlan& plan)
{
    const PackageLayout layout = LayOut(plan);
    std::vector<uint8_t> package(layout.size);
    Kesta::CBitStreamO header(package.data(), kContainerHeaderSize * 8);
    for (size_t n = 0; n < plan.images.size(); ++n) {
        header.WriteU32(layout.imageOffsets[n]);
        header.WriteU32(layout.images[n].size);
        WriteImage(package.data() + layout.imageOffsets[n], plan.images[n], layout.images[n], n);
    }
    return package;
}

}  // namespace PackageBuilder
