/*
 * Checks the environment variable and the descriptor, then writes one byte with SIGPIPE ignored
 * for the whole process and closes the pipe.
 */
#include "platform/ui/StartedSignal.h"

#include <csignal>
#include <cstdlib>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::ui {
namespace {

// A starter that has gone meanwhile must not end this program by SIGPIPE: the write fails
// with EPIPE instead.
class IgnoreBrokenPipe {
public:
    IgnoreBrokenPipe()
    {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        // Stays false when the call fails, so the destructor does not install the zeroed
        // m_previous.
        m_saved = ::sigaction(SIGPIPE, &ignore, &m_previous) == 0;
    }
    ~IgnoreBrokenPipe()
    {
        if (m_saved)
            ::sigaction(SIGPIPE, &m_previous, nullptr);
    }
    IgnoreBrokenPipe(const IgnoreBrokenPipe&) = delete;
    IgnoreBrokenPipe& operator=(const IgnoreBrokenPipe&) = delete;

private:
    struct sigaction m_previous {};
    bool m_saved = false;
};

bool NamesThePipe(const char* value)
{
    if (value == nullptr || std::strcmp(value, "3") != 0)
        return false;
    struct stat status {};
    // The number alone proves little: descriptor 3 may be closed, which fails fstat, or be an
    // ordinary file.
    return ::fstat(kStartedSignalDescriptor, &status) == 0 && S_ISFIFO(status.st_mode);
}

} // namespace

void SignalStarted()
{
    // Evaluated before unsetenv, which may invalidate getenv's pointer; a second call finds no
    // variable and returns.
    const bool waited = NamesThePipe(std::getenv(kStartedSignalVariable));
    ::unsetenv(kStartedSignalVariable);
    if (!waited)
        return;
    IgnoreBrokenPipe ignore;
    const char up = 'u';
    // Only an interrupted write is repeated; other errors, such as EPIPE, end the loop and go
    // unreported.
    while (::write(kStartedSignalDescriptor, &up, 1) < 0 && errno == EINTR) {
    }
    ::close(kStartedSignalDescriptor);
}

} // namespace platform::ui
