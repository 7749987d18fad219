// The program's operator new and delete, which honour the limit of ScopedAllocationLimit, and the
// child process under a limit on its address space.
#include "hostsim/tests/AllocationLimit.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <new>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Atomic because operator new can run on any thread while a test sets or clears the limit.
std::atomic<std::size_t> g_limit{0}; // 0: no limit

} // namespace

namespace simtest {

ScopedAllocationLimit::ScopedAllocationLimit(std::size_t bytes) { g_limit = bytes; }
// Goes back to no limit, not to an earlier one, so two scopes must not overlap.
ScopedAllocationLimit::~ScopedAllocationLimit() { g_limit = 0; }

ChildEnd RunWithAddressSpaceLimit(std::size_t bytes, const std::function<int()>& body)
{
    std::fflush(nullptr); // nothing buffered is written twice
    const pid_t child = ::fork();
    if (child < 0)
        return {};
    if (child == 0) {
        ::alarm(60);
        const rlimit limit{bytes, bytes};
        // 125 reports a failed setrlimit, so body should not return it. _exit skips the exit
        // handlers and static destructors copied from the parent.
        if (::setrlimit(RLIMIT_AS, &limit) != 0)
            ::_exit(125);
        ::_exit(body());
    }
    int status = 0;
    // A signal can interrupt the wait with EINTR; without the retry, status would be read before
    // the child had ended.
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status))
        return {true, WEXITSTATUS(status), 0};
    return {false, -1, WIFSIGNALED(status) ? WTERMSIG(status) : 0};
}

} // namespace simtest

void* operator new(std::size_t size)
{
    const std::size_t limit = g_limit;
    // A request of exactly the limit still passes.
    if (limit != 0 && size > limit)
        throw std::bad_alloc();
    // malloc(0) may return null, which would look like exhausted memory, so one byte is requested
    // instead.
    if (void* memory = std::malloc(size != 0 ? size : 1))
        return memory;
    throw std::bad_alloc();
}

void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }
