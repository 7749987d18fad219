// The program's operator new and delete, which honour the limit of ScopedAllocationLimit.
#include "hostsim/tests/AllocationLimit.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<std::size_t> g_limit{0}; // 0: no limit

} // namespace

namespace simtest {

ScopedAllocationLimit::ScopedAllocationLimit(std::size_t bytes) { g_limit = bytes; }
ScopedAllocationLimit::~ScopedAllocationLimit() { g_limit = 0; }

} // namespace simtest

void* operator new(std::size_t size)
{
    const std::size_t limit = g_limit;
    if (limit != 0 && size > limit)
        throw std::bad_alloc();
    if (void* memory = std::malloc(size != 0 ? size : 1))
        return memory;
    throw std::bad_alloc();
}

void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }
