#include "platform/file/RegularFile.h"
#include "platform/file/Descriptor.h"
#include "platform/file/FileReplace.h"
#include "platform/file/FileTree.h"
#include "platform/file/InPlaceWrite.h"
#include "platform/file/Journal.h"
#include "platform/file/PathWalk.h"

#include <cerrno>
#include <new>
#include <utility>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::file {

namespace {

RegularFile Failed(int error)
{
    RegularFile result;
    result.error = error;
    return result;
}

} // namespace

namespace {

// Opens the file to read: only a regular file, never waiting. The path is walked once (every
// link followed) and the file opened relative to the folder that the walk held: 0 and `fd` set,
// or an errno.
// How often the name may be found given to another file between its look-up and its opening
// before the reader gives up (ESTALE): each time, a writer has replaced the file meanwhile.
constexpr int kOpenAttempts = 1000;

// Opens the regular file that the held name leads to, never waiting: 0 with `fd` set, or an
// errno. A file replaced between the look and the opening is looked at again in the held folder.
int OpenHeldToRead(HeldName& held, FileDescriptor& fd)
{
    for (int attempt = 0; attempt < kOpenAttempts; ++attempt) {
        if (attempt > 0 && ::fstatat(held.folder.Get(), held.name.c_str(), &held.status, 0) != 0)
            return errno;
        if (!S_ISREG(held.status.st_mode))
            return S_ISDIR(held.status.st_mode) ? EISDIR : EINVAL;
        fd.Reset(::openat(held.folder.Get(), held.name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        if (fd.Get() < 0)
            return errno;
        struct stat status {};
        if (::fstat(fd.Get(), &status) != 0)
            return errno;
        if (status.st_dev == held.status.st_dev && status.st_ino == held.status.st_ino)
            return 0;
    }
    return ESTALE; // replaced again and again
}

int OpenToRead(const std::string& path, FileDescriptor& fd)
{
    HeldName held;
    if (const int error = WalkToReadable(path, held))
        return error;
    if (const int error = OpenHeldToRead(held, fd))
        return error;
    const int flags = ::fcntl(fd.Get(), F_GETFL);
    return flags >= 0 && ::fcntl(fd.Get(), F_SETFL, flags & ~O_NONBLOCK) == 0 ? 0 : errno;
}

// Opens the existing file to read and write it, by the rules of every writer (FileReplace.h).
int OpenToUpdate(const std::string& path, FileDescriptor& fd)
{
    return OpenFileForWriting(path, O_RDWR, fd);
}

} // namespace

namespace {

// The file open on `fd` (or the failure `error`) as a stream of the given mode.
RegularFile AsStream(int error, FileDescriptor& fd, const char* mode)
{
    if (error != 0)
        return Failed(error);
    struct stat status {};
    if (::fstat(fd.Get(), &status) != 0)
        return Failed(errno);
    std::FILE* stream = ::fdopen(fd.Get(), mode);
    if (stream == nullptr)
        return Failed(errno);
    fd.Release(); // the stream owns it now
    RegularFile result;
    result.stream.reset(stream);
    result.size = static_cast<long long>(status.st_size);
    result.modified = static_cast<long long>(status.st_mtime);
    result.status = status;
    return result;
}

} // namespace

namespace {

// Gives up the read lock that this description holds on the file.
void Unlock(int fd)
{
    struct flock unlock {};
    unlock.l_type = F_UNLCK;
    unlock.l_whence = SEEK_SET;
    (void)::fcntl(fd, F_OFD_SETLK, &unlock);
}

// An unnamed file that holds `content`, to be read from its start: 0 and `fd` set, or an errno
// (EFBIG where the file size limit does not take it: never a SIGXFSZ).
int UnnamedCopy(const std::string& content, FileDescriptor& fd)
{
    if (const int error = CheckFileSizeLimit(content.size()))
        return error;
    FileDescriptor copy(::memfd_create("ks-old-contents", MFD_CLOEXEC));
    if (copy.Get() < 0)
        return errno;
    if (const int error = WriteAll(copy.Get(), content))
        return error;
    if (::lseek(copy.Get(), 0, SEEK_SET) != 0)
        return errno;
    fd = std::move(copy);
    return 0;
}

} // namespace

int TakeReadersView(FileDescriptor& fd, struct stat& status, std::uint64_t limit, ReadLock lock, bool* old)
{
    if (old != nullptr)
        *old = false;
    // A stream kept open looks only where a writer is or was at work in place: it never waits
    // for a lock that no in-place writer holds (another handle's fio_lock).
    if (lock == ReadLock::AtOpen && !HasJournalMarker(fd.Get()))
        return 0;
    std::string content;
    bool journaled = false;
    try {
        if (const int error = PrepareRead(fd.Get(), content, limit, journaled))
            return error;
    } catch (const std::bad_alloc&) {
        return ENOMEM;
    }
    if (lock == ReadLock::AtOpen)
        Unlock(fd.Get());
    if (!journaled)
        return 0;
    // The old contents stand in for the torn file; its lock goes with it.
    if (const int error = UnnamedCopy(content, fd))
        return error;
    status.st_size = static_cast<off_t>(content.size());
    if (old != nullptr)
        *old = true;
    return 0;
}

RegularFile OpenRegularFile(const std::string& path, std::uint64_t limit, ReadLock lock)
{
    FileDescriptor fd;
    int error = OpenToRead(path, fd);
    struct stat status {};
    if (error == 0)
        error = ::fstat(fd.Get(), &status) == 0 ? 0 : errno;
    if (error == 0)
        error = TakeReadersView(fd, status, limit, lock);
    RegularFile file = AsStream(error, fd, "r");
    if (file.stream) {
        // The file itself, with the size of what the stream gives (the old contents where they
        // stand in for a torn file).
        file.status = status;
        file.size = static_cast<long long>(status.st_size);
        file.modified = static_cast<long long>(status.st_mtime);
    }
    return file;
}

RegularFile OpenRegularFileToUpdate(const std::string& path)
{
    FileDescriptor fd;
    const int error = OpenToUpdate(path, fd);
    return AsStream(error, fd, "r+");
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

int WalkToReadable(const std::string& path, HeldName& held)
{
    WalkOptions options;
    options.links = LinkRule::Any;
    if (const int error = WalkToName(path, held, options))
        return error;
    // A link at the end is left to the kernel, which also knows the links of /proc/self/fd.
    if (held.exists && S_ISLNK(held.status.st_mode) && ::fstatat(held.folder.Get(), held.name.c_str(), &held.status, 0) != 0)
        return errno;
    return held.exists ? 0 : ENOENT;
}

int LookAtFile(const std::string& path, struct stat& status)
{
    HeldName held;
    if (const int error = WalkToReadable(path, held))
        return error;
    status = held.status;
    return 0;
}

int ReadRegularFile(const std::string& path, std::string& content, std::uint64_t limit, struct stat* status,
                    FileIdentity* identity)
{
    content.clear();
    FileDescriptor fd;
    const int opened = OpenToRead(path, fd);
    const RegularFile file = AsStream(opened, fd, "r");
    if (!file.stream)
        return file.error;
    int error = 0;
    try {
        // Under the read lock, and from a killed in-place writer's journal where the file may
        // be torn.
        bool journaled = false;
        error = PrepareRead(::fileno(file.stream.get()), content, limit, journaled);
        if (error == 0 && !journaled)
            error = ReadStream(file.stream.get(), static_cast<std::uint64_t>(file.size), content, limit);
    } catch (const std::bad_alloc&) {
        error = ENOMEM;
    }
    if (error != 0) {
        std::string().swap(content);
        return error;
    }
    if (status != nullptr)
        *status = file.status;
    if (identity != nullptr) // still under the read lock
        *identity = IdentifyFile(::fileno(file.stream.get()), content);
    return 0;
}

} // namespace platform::file
