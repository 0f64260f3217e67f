#pragma once

#include <cstdint>

namespace Mirlo::Test {

// Every operator new of a program that links this is counted (it replaces the allocation
// functions) and charged either to the host or to the simulated bus: to the bus when it is made on
// the bus's own thread or during a call into the bus (CBusCall), so that the bus's bookkeeping does
// not hide what the host's threads cost.
struct AllocationCounts {
    uint64_t host = 0;
    uint64_t bus = 0;
};

// Made so far, by all threads.
AllocationCounts AllocationsSoFar();
// Made so far by the calling thread for the host.
uint64_t ThreadHostAllocationsSoFar();

// Charges everything that the calling thread allocates from now on to the bus.
void MarkBusThread();

// While one lives, the calling thread works for the bus.
class CBusCall {
public:
    CBusCall();
    ~CBusCall();

    CBusCall(const CBusCall&) = delete;
    CBusCall& operator=(const CBusCall&) = delete;
};

}  // namespace Mirlo::Test
