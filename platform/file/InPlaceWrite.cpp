#include "platform/file/InPlaceWrite.h"
#include "platform/file/FileReplace.h"
#include "platform/file/Journal.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <new>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace platform::file {

namespace {

thread_local std::vector<std::pair<dev_t, ino_t>> t_heldStoreLocks;

// The bytes go through a buffer of this size where the kernel cannot copy them itself.
constexpr std::size_t kBlock = 1 << 20;

// Whether the file may grow to `size` bytes: the process's file size limit, and the disk space
// (reserved now where the file system can, without changing the file).
int MakeRoom(int fd, std::uint64_t size)
{
    if (const int error = CheckFileSizeLimit(size))
        return error;
    if (size == 0 || ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(size)) == 0)
        return 0;
    return errno == EOPNOTSUPP || errno == ENOSYS || errno == EINTR ? 0 : errno;
}

// Copies `size` bytes from the start of `from` to the start of `to`: in the kernel where it
// can, else through a buffer. 0 or an errno.
int CopyFromStart(int from, int to, std::uint64_t size)
{
    loff_t in = 0;
    loff_t out = 0;
    while (static_cast<std::uint64_t>(in) < size) {
        const ssize_t n = ::copy_file_range(from, &in, to, &out, static_cast<std::size_t>(size - in), 0);
        if (n > 0)
            continue;
        if (n < 0 && errno == EINTR)
            continue;
        if (n == 0)
            return EIO; // the gathered contents are shorter than they were
        if (errno != EXDEV && errno != EINVAL && errno != EOPNOTSUPP && errno != ENOSYS)
            return errno;
        break; // no copy in the kernel between these files
    }
    if (static_cast<std::uint64_t>(in) == size)
        return 0;
    const std::unique_ptr<char[]> block(new (std::nothrow) char[kBlock]);
    if (!block)
        return ENOMEM;
    while (static_cast<std::uint64_t>(in) < size) {
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(kBlock, size - in));
        const ssize_t n = ::pread(from, block.get(), want, in);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return n == 0 ? EIO : errno;
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::pwrite(to, block.get() + done, static_cast<std::size_t>(n - done), in + done);
            if (w < 0 && errno == EINTR)
                continue;
            if (w < 0)
                return errno;
            done += w;
        }
        in += n;
    }
    return 0;
}

// Makes the `size` bytes gathered in `from` the contents of the open file, flushed: 0 or an
// errno. The bytes and the size are flushed (fdatasync), not the times: what has to be on the disk
// before the marker's change is flushed (by a flush of the whole file) is what a reader reads.
int Overwrite(int fd, int from, std::uint64_t size)
{
    if (const int error = CopyFromStart(from, fd, size))
        return error;
    if (::ftruncate(fd, static_cast<off_t>(size)) != 0)
        return errno;
    return ::fdatasync(fd) == 0 ? 0 : errno;
}

} // namespace

void NoteStoreLockHeld(dev_t device, ino_t inode, bool held)
{
    auto& locks = t_heldStoreLocks;
    const auto found = std::find(locks.begin(), locks.end(), std::make_pair(device, inode));
    if (held && found == locks.end())
        locks.emplace_back(device, inode);
    else if (!held && found != locks.end())
        locks.erase(found);
}

bool ThisThreadHoldsStoreLock(dev_t device, ino_t inode)
{
    const auto& locks = t_heldStoreLocks;
    return std::find(locks.begin(), locks.end(), std::make_pair(device, inode)) != locks.end();
}

int PrepareRead(int fd, std::string& content, std::uint64_t limit, bool& journaled)
{
    journaled = false;
    struct stat status {};
    if (::fstat(fd, &status) != 0)
        return errno;
    if (!ThisThreadHoldsStoreLock(status.st_dev, status.st_ino)) {
        if (const int error = LockFileWithin(fd, F_RDLCK))
            return error;
    }
    CJournal journal;
    if (const int error = journal.FindHot(fd, status, false))
        return error;
    if (!journal.Exists())
        return 0;
    const int error = journal.ReadOld(content, limit);
    journal.Release();
    journaled = error == 0;
    return error;
}

int RecoverBeforeWriting(int fd)
{
    struct stat status {};
    if (::fstat(fd, &status) != 0)
        return errno;
    // The store lock that this thread holds put the old contents back when it was taken, and
    // no writer can have journaled the file since: they all write under its lock.
    if (ThisThreadHoldsStoreLock(status.st_dev, status.st_ino))
        return 0;
    if (!HasJournalMarker(fd))
        return 0; // the usual case: one look at the file
    if (const int error = LockFileWithin(fd, F_WRLCK))
        return error;
    // The old contents go back where they were, also through a descriptor that appends.
    const int flags = ::fcntl(fd, F_GETFL);
    int error = flags >= 0 && ::fcntl(fd, F_SETFL, flags & ~O_APPEND) == 0 ? RecoverHotJournal(fd) : errno;
    if (flags >= 0 && ::fcntl(fd, F_SETFL, flags) != 0 && error == 0)
        error = errno;
    struct flock unlock {};
    unlock.l_type = F_UNLCK;
    unlock.l_whence = SEEK_SET;
    (void)::fcntl(fd, F_OFD_SETLK, &unlock);
    return error;
}

// Puts back the old contents of a file that a writer killed in the middle of an in-place write
// left torn (a hot journal), under the file's write lock: 0 or an errno.
int CFileReplacement::RecoverInPlaceWrite()
{
    return RecoverBeforeWriting(m_old.Get());
}

// The new contents are gathered in an unnamed file: in the file's folder where it takes files
// (the same file system, so that the kernel copies them), else in the state folder, else in
// memory. It goes with its descriptor, however the writer ends.
int CFileReplacement::BeginInPlace()
{
    m_inPlace = true;
    constexpr int kFlags = O_TMPFILE | O_RDWR | O_CLOEXEC;
    m_fd.Reset(::openat(m_folder.Get(), ".", kFlags, 0600));
    if (m_fd.Get() < 0) {
        FileDescriptor state;
        if (OpenStateFolder(true, state) == 0)
            m_fd.Reset(::openat(state.Get(), ".", kFlags, 0600));
    }
    if (m_fd.Get() < 0)
        m_fd.Reset(::memfd_create("ks-in-place", MFD_CLOEXEC));
    m_gathered = 0;
    return m_fd.Get() < 0 ? errno : 0;
}

// Appends to the gathered contents, within the file size limit (EFBIG, never SIGXFSZ).
int CFileReplacement::Gather(std::string_view bytes)
{
    if (const int error = CheckFileSizeLimit(m_gathered + bytes.size()))
        return error;
    const int error = WriteAll(m_fd.Get(), bytes);
    if (error == 0)
        m_gathered += bytes.size();
    return error;
}

// Writes the gathered contents into the old file itself. It is opened without following a link
// and without blocking, and must still be the file that was found. Under the file's write lock,
// a hot journal of an earlier writer is rolled back, the room is made, the old contents are
// journaled, and the file is written with the catchable termination signals held: the file holds
// the old contents or the new ones, whole, however the writer ends.
int CFileReplacement::CommitInPlace()
{
    const FileDescriptor gathered(m_fd.Release());
    struct stat news {};
    struct stat found {};
    struct stat status {};
    if (::fstat(gathered.Get(), &news) != 0 || ::fstat(m_old.Get(), &found) != 0)
        return errno;
    FileDescriptor fd;
    if (const int error = OpenFoundFile(m_folder.Get(), m_name, O_RDWR, 0, &found, fd, status))
        return error;
    if (!ThisThreadHoldsStoreLock(status.st_dev, status.st_ino)) {
        if (const int error = LockFileWithin(fd.Get(), F_WRLCK))
            return error;
    }
    if (const int error = RecoverHotJournal(fd.Get()))
        return error;
    if (::fstat(fd.Get(), &status) != 0)
        return errno;
    const auto size = static_cast<std::uint64_t>(news.st_size);
    if (const int error = MakeRoom(fd.Get(), size))
        return error;
    // From here on a signal that the process can catch waits: the journal is written and flushed
    // and the file written through (disk work only, no waiting on other processes).
    const platform::win::CHoldTerminationSignals held;
    CJournal journal;
    if (const int error = journal.Write(m_folder.Get(), fd.Get(), status))
        return error;
    const int error = Overwrite(fd.Get(), gathered.Get(), size);
    if (error != 0) {
        if (journal.RollBack(fd.Get()) == 0)
            journal.Remove(fd.Get());
        else
            journal.Release(); // hot: the next reader or writer puts the old contents back
        return error;
    }
    if (const int unfinished = journal.Finish(fd.Get()))
        return unfinished;
    // The file keeps its owner; its permissions change only where this user may set them, and
    // only once the marker is gone: a journal is honoured only while its maker may write the
    // file, which new permissions may change.
    if (m_setMode)
        (void)::fchmod(fd.Get(), static_cast<mode_t>(m_mode));
    return 0;
}

} // namespace platform::file
