/*
 * Opens the terminal afresh for each beep, so redirecting standard output neither silences it nor
 * receives the byte.
 */
#include "platform/win/Beep.h"

#include <fcntl.h>
#include <unistd.h>

namespace platform::win {

bool Beep()
{
    const int fd = ::open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool written = ::write(fd, "\a", 1) == 1;
    ::close(fd);
    return written;
}

} // namespace platform::win
