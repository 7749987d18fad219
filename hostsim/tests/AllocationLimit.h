#pragma once
// A limit on the size of single allocations of the test program (and of the modules it loads):
// while a ScopedAllocationLimit lives, every operator new of more bytes throws std::bad_alloc, as
// on a machine without the memory for a large project.
#include <cstddef>

namespace simtest {

class ScopedAllocationLimit {
public:
    explicit ScopedAllocationLimit(std::size_t bytes);
    ~ScopedAllocationLimit();
    ScopedAllocationLimit(const ScopedAllocationLimit&) = delete;
    ScopedAllocationLimit& operator=(const ScopedAllocationLimit&) = delete;
};

} // namespace simtest
