#include "platform/win/RegularFile.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::win {

namespace {

int KindError(const struct stat& status)
{
    if (S_ISREG(status.st_mode))
        return 0;
    return S_ISDIR(status.st_mode) ? EISDIR : EINVAL;
}

RegularFile Failed(int error)
{
    RegularFile result;
    result.error = error;
    return result;
}

} // namespace

RegularFile OpenRegularFile(const std::string& path, bool update)
{
    // Looked at before it is opened, since opening some devices already does something; looked
    // at again through the descriptor, since the name may have been replaced in between.
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0)
        return Failed(errno);
    if (const int error = KindError(status))
        return Failed(error);
    const int fd = ::open(path.c_str(), (update ? O_RDWR : O_RDONLY) | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return Failed(errno);
    int error = ::fstat(fd, &status) != 0 ? errno : KindError(status);
    if (error == 0) {
        const int flags = ::fcntl(fd, F_GETFL);
        if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0)
            error = errno;
    }
    std::FILE* stream = error == 0 ? ::fdopen(fd, update ? "r+" : "r") : nullptr;
    if (!stream) {
        if (error == 0)
            error = errno;
        ::close(fd);
        return Failed(error);
    }
    RegularFile result;
    result.stream.reset(stream);
    result.size = static_cast<long long>(status.st_size);
    return result;
}

} // namespace platform::win
