#pragma once

#include "tools/builder/PackagePlan.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace PackageBuilder {

// The writer's own view of the format, kept apart from the readers in package/ so that tests
// can hold one against the other.
inline constexpr size_t kMaxImages = 4;
inline constexpr size_t kMaxSections = 16;
inline constexpr uint32_t kContainerHeaderSize = 8 * kMaxImages;
inline constexpr uint32_t kImageHeaderSize = 724;
inline constexpr uint32_t kChecksummedFrom = 8;
inline constexpr uint32_t kRecordsOffset = 20;
inline constexpr uint32_t kRecordSize = 44;

struct ImageLayout {
    std::vector<uint32_t> sectionOffsets;  // from the image's first byte
    uint32_t size = 0;
};

struct PackageLayout {
    std::vector<uint32_t> imageOffsets;  // from the package's first byte
    std::vector<ImageLayout> images;
    uint32_t size = 0;
};

uint32_t StoredSize(const SectionPlan& section);

// Sections start right after the image header, each further one at the first even offset after
// the previous one's stored bytes; the image ends with the last section's bytes.
// Throws std::invalid_argument for a plan that the format cannot hold.
PackageLayout LayOut(const PackagePlan& plan);

}  // namespace PackageBuilder
