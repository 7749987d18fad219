#include "platform/file/StoreLock.h"
#include "platform/file/InPlaceWrite.h"
#include "platform/file/Journal.h"

#include <algorithm>
#include <cerrno>
#include <limits>
#include <new>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::file {

namespace {

// How often the file may be found replaced, removed or made between its look-up and its lock
// before the writer gives up (ETIMEDOUT): each time, another writer has finished meanwhile.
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

// The byte that a writer locks first, to tell the readers that it waits: the last byte that a
// lock can name, beyond any file's contents. The contents are the bytes before it: readers lock
// those and only look at this one (F_OFD_GETLK), so that readers never hold a writer up there.
// A user who may only read the file can take a read lock on this byte as on any other, but never
// a write lock: only a writer's lock makes readers step back, and a read lock on the byte holds
// a writer up no longer than one on the contents (the writer waits without its sign then).
constexpr off_t kSign = std::numeric_limits<off_t>::max();

// Takes or gives up a lock of the open file description on `length` bytes from `start`, without
// waiting: 0, EAGAIN while another holder's lock is in the way, or an errno.
int SetLock(int fd, short type, off_t start, off_t length)
{
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = start;
    lock.l_len = length;
    while (::fcntl(fd, F_OFD_SETLK, &lock) != 0) {
        if (errno != EINTR)
            return errno == EACCES ? EAGAIN : errno;
    }
    return 0;
}

// Whether a writer waits for the file or writes it (holds its sign).
bool WriterWaits(int fd)
{
    struct flock lock {};
    lock.l_type = F_RDLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = kSign;
    lock.l_len = 1;
    return ::fcntl(fd, F_OFD_GETLK, &lock) == 0 && lock.l_type == F_WRLCK;
}

// One look for the lock: 0, EAGAIN to look again, or an errno. A writer puts up its sign first
// (where it can: another writer may have put up its own), then waits for the readers that are
// in; a reader steps back while a writer's sign is up (`yield`), so that a writer waits for the
// readers already in and never for new ones.
int TryLockContents(int fd, short type, bool& signed_, bool yield)
{
    if (type == F_WRLCK && !signed_) {
        const int sign = SetLock(fd, F_WRLCK, kSign, 1);
        if (sign != 0 && sign != EAGAIN)
            return sign;
        signed_ = sign == 0;
    }
    if (type == F_RDLCK && yield && WriterWaits(fd))
        return EAGAIN;
    return SetLock(fd, type, 0, kSign);
}

StoreWrittenHook& WrittenHook()
{
    static StoreWrittenHook hook;
    return hook;
}

} // namespace

void SetStoreWrittenHook(StoreWrittenHook hook)
{
    WrittenHook() = std::move(hook);
}

int LockFileUntil(int fd, short type, std::chrono::steady_clock::time_point deadline)
{
    bool signed_ = false;
    // A reader steps back for a writer's sign for half its wait at most: a writer that is held up
    // itself (by a read lock of a user who may only read the file, which the writer waits out to
    // its own bound) keeps no reader out for longer, and the file is as it was meanwhile.
    const auto yieldUntil = deadline - kStoreLockWait / 2;
    auto pause = std::chrono::microseconds(50);
    for (;;) {
        int error = TryLockContents(fd, type, signed_, std::chrono::steady_clock::now() < yieldUntil);
        if (error == EAGAIN && std::chrono::steady_clock::now() >= deadline)
            error = ETIMEDOUT;
        if (error != EAGAIN) {
            if (error != 0 && signed_)
                (void)SetLock(fd, F_UNLCK, kSign, 1);
            return error;
        }
        std::this_thread::sleep_for(pause);
        // Never long between looks: the lock is free only for a moment between the writes of a
        // holder that writes again and again, and a waiter that looked seldom would miss every
        // such moment and wait out the bound while the file was written many times.
        pause = std::min<std::chrono::microseconds>(pause * 2, std::chrono::milliseconds(1));
    }
}

int LockFileWithin(int fd, short type)
{
    return LockFileUntil(fd, type, std::chrono::steady_clock::now() + kStoreLockWait);
}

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
        if (m_error != 0)
            errno = m_error; // the cause, for the writer's caller
        return;
    }
    if (m_error == 0)
        m_error = ETIMEDOUT; // replaced again and again for as long as it was looked at
    m_refusal = m_error == EACCES ? m_place.refusal : ReplacementRefusal::None;
    errno = m_error;
}

CStoreLock::~CStoreLock()
{
    const int error = errno; // a writer's failure keeps its cause
    if (m_file.Get() >= 0)
        NoteHeld(m_file.Get(), false);
    // A store that this lock created and that nobody wrote goes again: the writer failed, and an
    // empty file is not what it meant to leave.
    struct stat status {};
    if (m_created && m_file.Get() >= 0 && ::fstat(m_file.Get(), &status) == 0 && status.st_size == 0 &&
        NameLeadsTo(m_place, m_file.Get()))
        ::unlinkat(m_place.folder.Get(), m_place.name.c_str(), 0);
    errno = error;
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

bool CStoreLock::HoldsFileRead(const FileIdentity& read) const
{
    if (!read.known)
        return m_file.Get() >= 0 && m_created;
    return Exists() && IsIdentifiedFile(read, m_file.Get());
}

int CStoreLock::Replace(std::string_view contents, FileIdentity& written, const FileReplaceOptions& options) const
{
    if (m_error != 0)
        return m_error;
    CFileReplacement replacement(m_place, options);
    if (const int error = replacement.Error())
        return error;
    return Replace(replacement, contents, &written);
}

int CStoreLock::Replace(CFileReplacement& replacement, std::string_view contents, FileIdentity* written) const
{
    if (m_error != 0)
        return m_error;
    // What the writer read came from the locked file. Another user who put a file of theirs at
    // the name after the lock was taken would have the new contents take that file's owner and
    // permissions (or, in place, be written into): those contents go only where the locked file
    // still is, so that nothing read from it reaches a file its readers could not read.
    if (Exists() && !replacement.Replaces(m_file.Get()))
        return ESTALE;
    // The new file, told by the descriptor it is written through and never by its name: another
    // writer may put its own file in its place as soon as it stands there.
    const bool bySibling = written != nullptr && !replacement.InPlace();
    const FileDescriptor sibling(bySibling ? ::fcntl(replacement.Descriptor(), F_DUPFD_CLOEXEC, 0) : -1);
    if (bySibling && sibling.Get() < 0)
        return errno;
    int error = replacement.Write(contents);
    if (error == 0)
        error = replacement.Commit();
    if (error != 0)
        return error;
    if (const StoreWrittenHook& hook = WrittenHook())
        hook(m_place);
    if (written != nullptr)
        *written = IdentifyFile(bySibling ? sibling.Get() : m_file.Get(), contents);
    return 0;
}

} // namespace platform::file
