#pragma once

#include "tools/builder/PackagePlan.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace PackageBuilder {

// Ways to spoil a package for tests of whoever reads or carries it. Each one breaks a single
// rule; those on an image hit the image in entry 0.
enum class Damage {
    None,
    EmptyContainer,       // all four entries (0, 0)
    OverlappingEntries,   // entry 1 starts one byte inside entry 0
    OsEntryAtZero,        // entry 0's offset is 0
    ErasedHeader,         // image bytes 0 to 7 are 0xFF
    HeaderChecksum,       // a byte covered by the header checksum changed afterwards
    Format,               // format byte 2
    NoCode,               // "CODE" renamed, header sealed again
    TwoCode,              // a second section tagged "CODE", header sealed again
    BadTag,               // a tag byte 0x1F, header sealed again
    SectionChecksum,      // a stored byte of "CODE" changed afterwards
    SectionOutsideImage,  // the last section's offset is the image's size, header sealed again
    Truncated,            // the package ends in the middle of entry 0
};

struct DamageName {
    Damage damage;
    std::string_view name;
    std::string_view effect;
};

std::span<const DamageName> DamageNames();
std::optional<Damage> FindDamage(std::string_view name);

// Build(plan) with the damage done. Throws std::invalid_argument when the plan lacks what the
// damage needs (a second image, a section to rename...).
std::vector<uint8_t> BuildDamaged(PackagePlan plan, Damage damage);

}  // namespace PackageBuilder
