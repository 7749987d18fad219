// A library whose loading never ends: its constructor says so on the descriptor that
// KS_TEST_LOADING_FD names and then waits for ever, so that the thread that loads it holds the
// loader's lock for good (the crash tests crash another thread meanwhile).
#include <cstdlib>
#include <unistd.h>

namespace {

__attribute__((constructor)) void WaitForEver()
{
    if (const char* fd = std::getenv("KS_TEST_LOADING_FD"))
        (void)::write(std::atoi(fd), "L", 1);
    for (;;)
        ::pause();
}

} // namespace
