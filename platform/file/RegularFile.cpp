#include "platform/file/RegularFile.h"

#include <cerrno>
#include <new>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::file {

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
    result.modified = static_cast<long long>(status.st_mtime);
    return result;
}

namespace {

int ReadStream(std::FILE* stream, std::uint64_t size, std::string& content, std::uint64_t limit)
{
    if (size > limit)
        return EFBIG;
    content.reserve(static_cast<std::size_t>(size));
    char block[1 << 16];
    std::size_t n;
    while ((n = std::fread(block, 1, sizeof block, stream)) > 0) {
        if (n > limit - content.size())
            return EFBIG; // it has grown beyond the bound since it was opened
        content.append(block, n);
    }
    return std::ferror(stream) ? EIO : 0;
}

} // namespace

int ReadRegularFile(const std::string& path, std::string& content, std::uint64_t limit, long long* modified)
{
    content.clear();
    const RegularFile file = OpenRegularFile(path);
    if (!file.stream)
        return file.error;
    int error = 0;
    try {
        error = ReadStream(file.stream.get(), static_cast<std::uint64_t>(file.size), content, limit);
    } catch (const std::bad_alloc&) {
        error = ENOMEM;
    }
    if (error != 0) {
        std::string().swap(content);
        return error;
    }
    if (modified != nullptr)
        *modified = file.modified;
    return 0;
}

} // namespace platform::file
