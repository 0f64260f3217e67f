#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace PackageBuilder {

// One section as the builder lays it down. A packedSize of 0 stores size bytes as they are;
// otherwise the section counts as compressed: packedSize stored bytes stand for size loaded ones.
struct SectionPlan {
    std::string tag;  // exactly four characters
    uint32_t size = 0;
    uint32_t packedSize = 0;
    uint32_t address = 0;
};

struct ImagePlan {
    uint16_t version = 0;
    uint16_t build = 0;
    uint8_t format = 1;
    uint8_t reserved = 0;
    std::array<uint8_t, 11> reservedHeader{0x00, 0x64};
    std::vector<SectionPlan> sections;
};

// Entry n of the container holds images[n]; the images follow the container header and each
// other without gaps, and unused entries are (0, 0).
struct PackagePlan {
    std::vector<ImagePlan> images;
};

// The stand-in for the firmware package that the updater carries: the OS image with the given
// version and build (1.66 build 2934 unless told otherwise) and a second image, 0.52 build 108.
PackagePlan DefaultPlan(uint16_t osVersion = 166, uint16_t osBuild = 2934);

}  // namespace PackageBuilder
