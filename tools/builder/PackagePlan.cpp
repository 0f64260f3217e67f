#include "tools/builder/PackagePlan.h"

namespace PackageBuilder {

namespace {

constexpr uint32_t kSramAddress = 0x80000000;
constexpr uint32_t kCodeAddress = 0xC0000000;
constexpr uint32_t kArm0Address = 0xFFFF0020;

ImagePlan Image(uint16_t version, uint16_t build, uint32_t sramSize, uint32_t codeSize,
                uint32_t codePackedSize)
{
    ImagePlan image;
    image.version = version;
    image.build = build;
    image.sections = {
        {"SRAM", sramSize, 0, kSramAddress},
        {"CODE", codeSize, codePackedSize, kCodeAddress},
        {"ARM0", 748, 0, kArm0Address},
    };
    return image;
}

}  // namespace

PackagePlan DefaultPlan(uint16_t osVersion, uint16_t osBuild)
{
    // Sizes chosen so that the images are 3,575,686 and 461,362 bytes long, both with an odd
    // compressed "CODE" and so one pad byte before "ARM0".
    return {{
        Image(osVersion, osBuild, 64'640, 5'499'504, 3'509'573),
        Image(52, 108, 16'384, 917'504, 443'505),
    }};
}

}  // namespace PackageBuilder
