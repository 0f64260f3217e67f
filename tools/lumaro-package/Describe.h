#pragma once

#include <cstdint>
#include <ostream>
#include <vector>

// Prints what the updater's readers see in a package: the container entries, each image's
// header and sections, and whether CCabFile and CBinFile accept them.
void DescribePackage(std::ostream& out, const std::vector<uint8_t>& package);
