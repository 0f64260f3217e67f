/*
 * Spoils a package in one of two stages. Damage the plan can express (format, section tags) is
 * applied before Build, so the builder seals the headers over it. Byte damage is written into the
 * built bytes afterwards, at offsets from LayOut of the same plan. FindDamage maps a name from the
 * table back to its Damage. DamageNames exposes the whole table.
 */
#include "tools/builder/Damage.h"

#include "protocol/port/BitStream.h"
#include "tools/builder/Layout.h"
#include "tools/builder/PackageBuilder.h"

#include <algorithm>
#include <array>
#include <stdexcept>

namespace PackageBuilder {

namespace {

// The entries follow the order of the enum. Names are matched exactly and linearly by FindDamage,
// and the effect text only describes the damage.
constexpr std::array kNames{
    DamageName{Damage::None, "none", "a sound package"},
    DamageName{Damage::EmptyContainer, "empty-container", "all four entries (0, 0)"},
    DamageName{Damage::OverlappingEntries, "overlap", "entry 1 starts one byte inside entry 0"},
    DamageName{Damage::OsEntryAtZero, "os-entry-at-zero", "entry 0's offset is 0"},
    DamageName{Damage::ErasedHeader, "erased-header", "OS image bytes 0 to 7 are 0xFF"},
    DamageName{Damage::HeaderChecksum, "header-checksum", "OS image header checksum wrong"},
    DamageName{Damage::Format, "format", "OS image format 2"},
    DamageName{Damage::NoCode, "no-code", "OS image without a \"CODE\" section"},
    DamageName{Damage::TwoCode, "two-code", "OS image with two \"CODE\" sections"},
    DamageName{Damage::BadTag, "bad-tag", "OS image section tag holds byte 0x1F"},
    DamageName{Damage::SectionChecksum, "section-checksum", "a stored byte of \"CODE\" changed"},
    DamageName{Damage::SectionOutsideImage, "section-outside", "last OS section outside its image"},
    DamageName{Damage::Truncated, "truncated", "the package ends in the middle of the OS image"},
};

// The index of the first section that is (or is not) tagged "CODE".
size_t FindSection(const ImagePlan& image, bool code)
{
    // With code true this finds the first section tagged "CODE"; with false, the first section
    // that is not.
    const auto found =
        std::find_if(image.sections.begin(), image.sections.end(),
                     [code](const SectionPlan& s) { return (s.tag == "CODE") == code; });
    // Throws instead of returning an end index, so callers may index without checking.
    if (found == image.sections.end())
        throw std::invalid_argument(code ? "the damage needs a \"CODE\" section"
                                         : "the damage needs a section other than \"CODE\"");
    return static_cast<size_t>(found - image.sections.begin());
}

SectionPlan& FirstSection(ImagePlan& image, bool code)
{
    return image.sections[FindSection(image, code)];
}

// Damage that the plan can express: the builder then seals the header over it. The plan has an
// OS image.
void DamagePlan(PackagePlan& plan, Damage damage)
{
    switch (damage) {
    case Damage::Format: plan.images.front().format = 2; break;
    // Only the first "CODE" section is renamed.
    case Damage::NoCode: FirstSection(plan.images.front(), true).tag = "DATA"; break;
    // Retagging a non-"CODE" section leaves the original "CODE" section as well, so there are two.
    case Damage::TwoCode: FirstSection(plan.images.front(), false).tag = "CODE"; break;
    // Replaces the fourth byte of the first non-"CODE" section's tag.
    case Damage::BadTag: FirstSection(plan.images.front(), false).tag[3] = '\x1F'; break;
    default: break;
    }
}

void PutU32(std::vector<uint8_t>& bytes, size_t position, uint32_t value)
{
    // Writes the 32-bit value at byte position times 8, within a stream sized to the whole buffer.
    Kesta::CBitStreamO(bytes.data(), static_cast<uint32_t>(bytes.size() * 8))
        .WriteBitsAt(static_cast<uint32_t>(position * 8), value, 32);
}

// Damage done to the bytes after they were built and sealed.
void DamageBytes(std::vector<uint8_t>& bytes, const PackagePlan& plan, Damage damage)
{
    // The plan passed here is the one Build used after DamagePlan, so these offsets match the
    // bytes.
    const PackageLayout layout = LayOut(plan);
    const size_t imageOffset = layout.imageOffsets[0];
    const ImageLayout& image = layout.images[0];
    switch (damage) {
    case Damage::EmptyContainer:
        std::fill_n(bytes.begin(), kContainerHeaderSize, uint8_t{0});
        break;
    case Damage::OverlappingEntries:
        if (plan.images.size() < 2)
            throw std::invalid_argument("the damage needs a second image");
        // Byte 8 holds entry 1's offset. For example, with entry 1 at 4096, it becomes 4095.
        PutU32(bytes, 8, layout.imageOffsets[1] - 1);
        break;
    // Entry 0's offset is stored at byte 0.
    case Damage::OsEntryAtZero: PutU32(bytes, 0, 0); break;
    case Damage::ErasedHeader:
        // The bytes before kChecksummedFrom are set to 0xFF. The header is not sealed again.
        std::fill_n(bytes.begin() + imageOffset, kChecksummedFrom, uint8_t{0xFF});
        break;
    // Flipped after sealing, so the stored header checksum no longer matches.
    case Damage::HeaderChecksum: bytes[imageOffset + kChecksummedFrom] ^= 0xFF; break;
    case Damage::SectionChecksum: {
        const size_t code = FindSection(plan.images[0], true);
        const uint32_t stored = StoredSize(plan.images[0].sections[code]);
        if (stored == 0)
            throw std::invalid_argument("the damage needs a \"CODE\" section with stored bytes");
        // Flips the middle stored byte. For example, with 100 stored bytes this hits byte 50 of
        // the section.
        bytes[imageOffset + image.sectionOffsets[code] + stored / 2] ^= 0xFF;
        break;
    }
    case Damage::SectionOutsideImage: {
        if (image.sectionOffsets.empty())
            throw std::invalid_argument("the damage needs a section");
        const size_t last = image.sectionOffsets.size() - 1;
        // The last record's field at offset 4 becomes the image's size, one past its end. Sealing
        // again leaves that as the only broken rule.
        PutU32(bytes, imageOffset + kRecordsOffset + last * kRecordSize + 4, image.size);
        SealImageHeader(bytes.data() + imageOffset);
        break;
    }
    // For example, an image of 1000 bytes at offset 64 leaves a package of 564 bytes.
    case Damage::Truncated: bytes.resize(imageOffset + image.size / 2); break;
    default: break;
    }
}

}  // namespace

std::span<const DamageName> DamageNames()
{
    return kNames;
}

std::optional<Damage> FindDamage(std::string_view name)
{
    const auto found = std::find_if(kNames.begin(), kNames.end(),
                                    [name](const DamageName& entry) { return entry.name == name; });
    return found != kNames.end() ? std::optional(found->damage) : std::nullopt;
}

std::vector<uint8_t> BuildDamaged(PackagePlan plan, Damage damage)
{
    // No damage builds the plan as given, even one with no image.
    if (damage == Damage::None)
        return Build(plan);
    if (plan.images.empty())
        throw std::invalid_argument("the damage needs an OS image");
    // The plan is taken by value, so the caller's plan is never changed.
    DamagePlan(plan, damage);
    std::vector<uint8_t> bytes = Build(plan);
    DamageBytes(bytes, plan, damage);
    return bytes;
}

}  // namespace PackageBuilder
