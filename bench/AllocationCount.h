#pragma once

#include <cstdint>

namespace Bench {

// Every operator new of this program is counted (the benchmark executable replaces it).
// Allocations made so far, by all threads.
uint64_t AllocationsSoFar();
// Allocations made so far by the calling thread.
uint64_t ThreadAllocationsSoFar();

}  // namespace Bench
