#include "platform/file/StoreLock.h"
#include "platform/file/InPlaceWrite.h"
#include "platform/file/Journal.h"

#include <cerrno>
#include <new>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::file {

namespace {

// How often the file may be found replaced, removed or made between its look-up and its lock
// before the writer gives up (EAGAIN): each time, another writer has finished meanwhile.
constexpr int kAttempts = 1000;
// A step that found the file replaced, removed or made meanwhile: it is looked at again.
constexpr int kAgain = -1;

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

constexpr int kOpenFlags = O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

} // namespace

// The point in time at which a writer stops waiting.
struct CStoreLock::Deadline {
    std::chrono::steady_clock::time_point end = std::chrono::steady_clock::now() + kStoreLockWait;
};

CStoreLock::CStoreLock(const std::string& path, int newFileMode)
{
    m_error = WalkToReplacementTarget(path, m_place);
    for (int attempt = 0; m_error == 0 && attempt < kAttempts; ++attempt) {
        if (attempt > 0 && (m_error = LookAgain(m_place)) != 0)
            break;
        // Each look waits for one holder: a store found replaced or made meanwhile is another
        // writer's finished work, and the wait for the next holder starts afresh.
        const Deadline deadline;
        FileDescriptor fd;
        const int step = m_place.exists ? LockFound(deadline, fd) : LockCreated(newFileMode, deadline, fd);
        if (step == kAgain)
            continue;
        // A writer killed in the middle of writing the store in place left it torn: the old
        // contents go back before anybody works from it.
        m_error = step == 0 ? RecoverHotJournal(fd.Get()) : step;
        if (m_error == 0) {
            NoteHeld(fd.Get(), true);
            m_file = std::move(fd);
        }
        m_refusal = m_place.refusal;
        return;
    }
    if (m_error == 0)
        m_error = EAGAIN;
    m_refusal = m_error == EACCES ? m_place.refusal : ReplacementRefusal::None;
}

CStoreLock::~CStoreLock()
{
    if (m_file.Get() >= 0)
        NoteHeld(m_file.Get(), false);
    // A store that this lock created and that nobody wrote goes again: the writer failed, and an
    // empty file is not what it meant to leave.
    struct stat status {};
    if (m_created && m_file.Get() >= 0 && ::fstat(m_file.Get(), &status) == 0 && status.st_size == 0 &&
        NameLeadsTo(m_place, m_file.Get()))
        ::unlinkat(m_place.folder.Get(), m_place.name.c_str(), 0);
}

// This thread's note of the store locks it holds (InPlaceWrite.h).
void CStoreLock::NoteHeld(int fd, bool held)
{
    struct stat status {};
    if (::fstat(fd, &status) == 0)
        NoteStoreLockHeld(status.st_dev, status.st_ino, held);
}

bool CStoreLock::NameLeadsTo(const HeldName& place, int fd)
{
    struct stat opened {};
    struct stat named {};
    return ::fstat(fd, &opened) == 0 &&
           ::fstatat(place.folder.Get(), place.name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
           opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

// Opens and locks the file that the name was found to have: 0, kAgain, or an errno.
int CStoreLock::LockFound(const Deadline& deadline, FileDescriptor& fd)
{
    fd.Reset(::openat(m_place.folder.Get(), m_place.name.c_str(), kOpenFlags));
    if (fd.Get() < 0)
        return errno == ENOENT || errno == ELOOP ? kAgain : errno; // gone, or a link in its place
    struct stat status {};
    if (::fstat(fd.Get(), &status) != 0)
        return errno;
    if (!S_ISREG(status.st_mode))
        return S_ISDIR(status.st_mode) ? EISDIR : EINVAL;
    if (const int error = LockFileUntil(fd.Get(), F_WRLCK, deadline.end))
        return error;
    return NameLeadsTo(m_place, fd.Get()) ? 0 : kAgain; // replaced while this writer waited
}

// Creates the missing store and locks what was created: 0, kAgain when another writer made it
// first, or an errno.
int CStoreLock::LockCreated(int newFileMode, const Deadline& deadline, FileDescriptor& fd)
{
    const mode_t mode = newFileMode >= 0 ? static_cast<mode_t>(newFileMode & 07777) : 0666;
    fd.Reset(::openat(m_place.folder.Get(), m_place.name.c_str(), kOpenFlags | O_CREAT | O_EXCL, mode));
    if (fd.Get() < 0)
        return errno == EEXIST ? kAgain : errno;
    m_created = true;
    int error = newFileMode >= 0 && ::fchmod(fd.Get(), mode) != 0 ? errno : 0;
    if (error == 0)
        error = LockFileUntil(fd.Get(), F_WRLCK, deadline.end);
    if (error == 0 && !NameLeadsTo(m_place, fd.Get()))
        error = kAgain;
    if (error != 0) {
        struct stat status {};
        if (::fstat(fd.Get(), &status) == 0 && status.st_size == 0 && NameLeadsTo(m_place, fd.Get()))
            ::unlinkat(m_place.folder.Get(), m_place.name.c_str(), 0);
        m_created = false;
    }
    return error;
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
