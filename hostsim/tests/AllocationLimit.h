#pragma once
// Limits on memory for the tests of a large project. A ScopedAllocationLimit bounds the size of
// single allocations of the test program (and of the modules it loads): while it lives, every
// operator new of more bytes throws std::bad_alloc, as on a machine without the memory for a large
// project. RunWithAddressSpaceLimit bounds all the memory of a child process, as `ulimit -v` does.
#include <cstddef>
#include <functional>

namespace simtest {

class ScopedAllocationLimit {
public:
    explicit ScopedAllocationLimit(std::size_t bytes);
    ~ScopedAllocationLimit();
    ScopedAllocationLimit(const ScopedAllocationLimit&) = delete;
    ScopedAllocationLimit& operator=(const ScopedAllocationLimit&) = delete;
};

// How a child process ended: its exit code, or the signal that ended it.
struct ChildEnd {
    bool exited = false;
    int code = -1;   // the exit code, when exited
    int signal = 0;  // the signal, when not
};

// Runs `body` in a child process (a fork of this one) whose address space is limited to `bytes`
// (RLIMIT_AS); the child exits with the code that `body` returns. A child that runs longer than a
// minute is ended by SIGALRM.
ChildEnd RunWithAddressSpaceLimit(std::size_t bytes, const std::function<int()>& body);

} // namespace simtest
