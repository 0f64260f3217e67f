/*
 * Replaces the global operator new and delete so that every allocation is counted. Each count goes
 * to the bus or to the host, depending on thread-local state, and host counts are also kept per
 * thread. Deletion frees with std::free, matching the malloc and aligned_alloc used to allocate.
 */
#include "testkit/AllocationCount.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

// Relaxed ordering is enough: the counters are only read as totals and order no other memory.
std::atomic<uint64_t> g_hostAllocations{0};
std::atomic<uint64_t> g_busAllocations{0};
thread_local uint64_t t_hostAllocations = 0;
thread_local bool t_busThread = false;
thread_local int t_busCalls = 0;

void Count()
{
    // t_busCalls is a count, so nested CBusCall scopes work: allocations go to the bus while any
    // scope lives.
    if (t_busThread || t_busCalls > 0) {
        g_busAllocations.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    g_hostAllocations.fetch_add(1, std::memory_order_relaxed);
    ++t_hostAllocations;
}

void* Allocate(std::size_t size)
{
    Count();
    // malloc(0) may return null, which would look like failure; asking for one byte keeps new(0)
    // non-null.
    if (void* memory = std::malloc(size == 0 ? 1 : size))
        return memory;
    throw std::bad_alloc();
}

void* AllocateAligned(std::size_t size, std::align_val_t alignment)
{
    Count();
    const auto align = static_cast<std::size_t>(alignment);
    // aligned_alloc wants a size that is a multiple of the alignment: size 10 at alignment 64
    // becomes 64, and size 0 becomes one alignment.
    const std::size_t rounded = (size + align - 1) / align * align;
    if (void* memory = std::aligned_alloc(align, rounded == 0 ? align : rounded))
        return memory;
    throw std::bad_alloc();
}

}  // namespace

namespace Mirlo::Test {

AllocationCounts AllocationsSoFar()
{
    return {g_hostAllocations.load(std::memory_order_relaxed),
            g_busAllocations.load(std::memory_order_relaxed)};
}

uint64_t ThreadHostAllocationsSoFar()
{
    return t_hostAllocations;
}

void MarkBusThread()
{
    t_busThread = true;
}

CBusCall::CBusCall()
{
    ++t_busCalls;
}

CBusCall::~CBusCall()
{
    --t_busCalls;
}

}  // namespace Mirlo::Test

// The replaceable allocation functions; the array and nothrow forms of the standard library
// come here through these.
void* operator new(std::size_t size)
{
    return Allocate(size);
}

void* operator new(std::size_t size, std::align_val_t alignment)
{
    return AllocateAligned(size, alignment);
}

// All four forms free with std::free, because both allocators return memory that free accepts.
void operator delete(void* memory) noexcept
{
    std::free(memory);
}

void operator delete(void* memory, std::size_t) noexcept
{
    std::free(memory);
}

void operator delete(void* memory, std::align_val_t) noexcept
{
    std::free(memory);
}

void operator delete(void* memory, std::size_t, std::align_val_t) noexcept
{
    std::free(memory);
}
