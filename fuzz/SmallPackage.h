#pragma once

#include "tools/builder/PackagePlan.h"

#include <cstdint>
#include <vector>

namespace Fuzz {

// The OS of the small package.
inline constexpr uint16_t kSmallPackageVersion = 166;
inline constexpr uint16_t kSmallPackageBuild = 2934;

// The carried package's layout at a thousandth of its size: an OS image and a second image, each
// with a stored "SRAM", a compressed "CODE" and a stored "ARM0", a few kilobytes in all, so that an
// update sends it in one block and a fuzzer mutates it quickly.
PackageBuilder::PackagePlan SmallPlan();

// SmallPlan() built, once.
const std::vector<uint8_t>& SmallPackage();

}  // namespace Fuzz
