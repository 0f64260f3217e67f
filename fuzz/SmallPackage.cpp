/*
 * Builds a plan for a package of two images and caches the built bytes. SmallPackage() builds the
 * package on its first call and hands every caller the same vector.
 */
#include "fuzz/SmallPackage.h"

#include "tools/builder/PackageBuilder.h"

namespace Fuzz {

PackageBuilder::PackagePlan SmallPlan()
{
    // The carried package's load addresses; the second image is 0.52 build 108, as there.
    const auto image = [](uint16_t version, uint16_t build, uint32_t codePackedSize) {
        PackageBuilder::ImagePlan plan;
        plan.version = version;
        plan.build = build;
        plan.sections = {{"SRAM", 64, 0, 0x80000000},
                         {"CODE", 5499, codePackedSize, 0xC0000000},
                         {"ARM0", 7, 0, 0xFFFF0020}};
        return plan;
    };
    return {{image(kSmallPackageVersion, kSmallPackageBuild, 3509), image(52, 108, 443)}};
}

const std::vector<uint8_t>& SmallPackage()
{
    // A function-local static is built once, on the first call, and C++ makes that first build
    // thread-safe.
    static const std::vector<uint8_t> package = PackageBuilder::Build(SmallPlan());
    return package;
}

}  // namespace Fuzz
