#pragma once

#include <cstddef>
#include <cstdint>

namespace Mirlo::Test {

// What the process holds of the system at one moment.
struct ProcessUsage {
    uint64_t residentBytes = 0;
    size_t openDescriptors = 0;
    size_t threads = 0;

    static ProcessUsage Now();
};

}  // namespace Mirlo::Test
