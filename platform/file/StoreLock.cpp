#include "platform/file/StoreLock.h"
#include "platform/file/InPlaceWrite.h"
#include "platform/file/Journal.h"

#include <cerrno>
#include <new>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::file {

namespace {

// How often the file may be found replaced between its open and its lock before the writer
// gives up (EAGAIN): each time, another writer has finished meanwhile.
constexpr int kAttempts = 1000;
// A step that found the file replaced or made meanwhile: it is looked up again.
constexpr int kAgain = -1;

int LockWholeFile(int fd)
{
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 0; // to the end, however far the file grows
    while (::fcntl(fd, F_OFD_SETLKW, &lock) != 0) {
        if (errno != EINTR)
            return errno;
    }
    return 0;
}

int LockFolder(int fd)
{
    while (::flock(fd, LOCK_EX) != 0) {
        if (errno != EINTR)
            return errno;
    }
    return 0;
}

// Whether the name still leads to the open file (the name itself, not a link).
bool NameLeadsTo(const std::string& path, int fd)
{
    struct stat opened {};
    struct stat named {};
    return ::fstat(fd, &opened) == 0 && ::lstat(path.c_str(), &named) == 0 && opened.st_dev == named.st_dev &&
           opened.st_ino == named.st_ino;
}

std::string FolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Reads the file from its start to its end: 0 or an errno (EFBIG when it has grown beyond
// `limit`).
int ReadFromStart(int fd, std::string& content, std::uint64_t limit)
{
    char block[1 << 16];
    for (off_t offset = 0;;) {
        const ssize_t n = ::pread(fd, block, sizeof block, offset);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return n == 0 ? 0 : errno;
        if (static_cast<std::uint64_t>(n) > limit - content.size())
            return EFBIG;
        content.append(block, static_cast<size_t>(n));
        offset += n;
    }
}

} // namespace

CStoreLock::CStoreLock(const std::string& path)
{
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        std::string target;
        m_error = ResolveReplacementTarget(path, target, &m_refusal);
        if (m_error != 0)
            return;
        int step = LockExisting(target);
        if (step == ENOENT)
            step = LockCreation(target);
        if (step != kAgain) {
            m_error = step;
            return;
        }
    }
    m_error = EAGAIN;
}

// 0 with the file locked, ENOENT when there is no file, kAgain, or an errno.
int CStoreLock::LockExisting(const std::string& target)
{
    // Without waiting: the name was found to be a regular file, but it may have been replaced
    // by a named pipe since.
    FileDescriptor fd(::open(target.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (fd.Get() < 0)
        return errno == ELOOP ? kAgain : errno; // a link put in its place meanwhile
    struct stat status {};
    if (::fstat(fd.Get(), &status) != 0)
        return errno;
    if (!S_ISREG(status.st_mode))
        return S_ISDIR(status.st_mode) ? EISDIR : EINVAL;
    if (const int error = LockWholeFile(fd.Get()))
        return error;
    if (!NameLeadsTo(target, fd.Get()))
        return kAgain; // replaced while this writer waited
    // A writer killed in the middle of writing it in place left it torn: the old contents go
    // back before anybody works from it.
    const FileDescriptor folder(::open(FolderOf(target).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (const int error = RecoverHotJournal(folder.Get(), fd.Get()))
        return error;
    NoteStoreLockHeld(status.st_dev, status.st_ino, true);
    m_file = std::move(fd);
    return 0;
}

CStoreLock::~CStoreLock()
{
    struct stat status {};
    if (m_file.Get() >= 0 && ::fstat(m_file.Get(), &status) == 0)
        NoteStoreLockHeld(status.st_dev, status.st_ino, false);
}

// 0 with the folder locked (or no folder to lock), kAgain when the file exists by now, or an
// errno.
int CStoreLock::LockCreation(const std::string& target)
{
    FileDescriptor folder(::open(FolderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.Get() < 0)
        return 0; // the file cannot be made there, or is made without this lock
    if (const int error = LockFolder(folder.Get()))
        return error;
    struct stat status {};
    if (::lstat(target.c_str(), &status) == 0)
        return kAgain; // made by the writer this one waited for
    if (errno != ENOENT)
        return errno;
    m_folder = std::move(folder);
    return 0;
}

int CStoreLock::Read(std::string& content, std::uint64_t limit) const
{
    content.clear();
    if (!Exists())
        return ENOENT;
    struct stat status {};
    if (::fstat(m_file.Get(), &status) != 0)
        return errno;
    if (static_cast<std::uint64_t>(status.st_size) > limit)
        return EFBIG;
    int error = 0;
    try {
        content.reserve(static_cast<size_t>(status.st_size));
        error = ReadFromStart(m_file.Get(), content, limit);
    } catch (const std::bad_alloc&) {
        error = ENOMEM;
    }
    if (error != 0)
        std::string().swap(content);
    return error;
}

} // namespace platform::file
