#pragma once

#include "tools/builder/PackagePlan.h"

#include <cstdint>
#include <vector>

namespace PackageBuilder {

// Lays the plan out and writes the whole package: container header, image headers with their
// checksums, deterministic pseudo-random section bytes with their checksums, zero pad bytes.
// A section stored as is carries the complement of its 32-bit byte sum in checksum; a
// compressed one carries it in packedChecksum and 0 in checksum.
// Throws std::invalid_argument for a plan that the format cannot hold.
std::vector<uint8_t> Build(const PackagePlan& plan);

// Writes the header checksum of the image starting at image (at least 724 bytes), over header
// bytes 8 to 723 as they stand: for tests and damaged variants that change a header afterwards.
void SealImageHeader(uint8_t* image);

}  // namespace PackageBuilder
