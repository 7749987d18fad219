#include "platform/file/FileReplace.h"
#include "platform/file/Descriptor.h"
#include "platform/file/FileTree.h"
#include "platform/file/PathWalk.h"
#include "platform/file/ExtendedAttributes.h"
#include "platform/file/InPlaceWrite.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <dirent.h>
#include <fcntl.h>
#include <new>
#include <random>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace platform::file {

// Removes the sibling `name` when it is provably abandoned: a regular file (never a link) that
// nobody holds locked, removed only while the name still leads to the file that was locked.
// Every sibling is locked by its writer from its creation on, and the kernel drops the lock with
// the writer's last descriptor however the writer ends.
void RemoveIfAbandoned(int folder, const char* name)
{
    FileDescriptor fd(::openat(folder, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (fd.Get() < 0)
        return;
    struct stat opened {};
    struct stat named {};
    if (::fstat(fd.Get(), &opened) == 0 && S_ISREG(opened.st_mode) && ::flock(fd.Get(), LOCK_EX | LOCK_NB) == 0 &&
        ::fstatat(folder, name, &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_dev == opened.st_dev &&
        named.st_ino == opened.st_ino)
        ::unlinkat(folder, name, 0);
}

namespace {

// Whether a file that `file` describes, standing in the folder that `folder` describes, is
// another user's in a folder that everybody may write and nobody may clear of others' files.
bool IsProtected(const struct stat& file, const struct stat& folder)
{
    return (folder.st_mode & S_ISVTX) != 0 && (folder.st_mode & S_IWOTH) != 0 &&
           file.st_uid != ::geteuid() && file.st_uid != folder.st_uid;
}

// Whether a file that `file` describes, with further names, is reached through a folder of
// another user (not root) whose file it is not: that user may have linked it there (where the
// kernel's protected_hardlinks does not forbid it), and a write of that name must not reach the
// file itself.
bool LinkedByAnother(const struct stat& file, const struct stat& folder)
{
    return S_ISREG(file.st_mode) && file.st_nlink > 1 && folder.st_uid != 0 && folder.st_uid != ::geteuid() &&
           file.st_uid != folder.st_uid;
}


std::string RandomPart()
{
    static thread_local std::mt19937 random(std::random_device{}());
    char text[9];
    std::snprintf(text, sizeof text, "%08x", static_cast<unsigned>(random()));
    return text;
}

// The default start of a sibling's name: "." + name + ".ks_", the name cut (at the start of a
// UTF-8 character) so that the sibling's whole name fits where the name fits.
std::string DefaultPrefix(const std::string& name)
{
    constexpr std::size_t kRoom = NAME_MAX - 1 - 4 - 8;
    std::size_t keep = std::min(name.size(), kRoom);
    while (keep > 0 && keep < name.size() && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80)
        --keep;
    return "." + name.substr(0, keep) + ".ks_";
}

// The process's umask, read without changing it (umask(2) can only be read by setting it, which
// would race with other threads that create files).
mode_t CurrentUmask()
{
    unsigned mask = 022;
    HeldName status;
    if (WalkToName("/proc/self/status", status) != 0)
        return mask;
    FileDescriptor fd(::openat(status.folder.Get(), status.name.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC));
    char text[4096];
    const ssize_t n = fd.Get() < 0 ? -1 : ::read(fd.Get(), text, sizeof text - 1);
    if (n <= 0)
        return mask;
    text[n] = '\0';
    if (const char* line = std::strstr(text, "\nUmask:"))
        std::sscanf(line + 1, "Umask: %o", &mask);
    return static_cast<mode_t>(mask & 0777);
}

// Whether `name` is `prefix` followed by the 8 hex digits of a sibling's random part.
bool IsSiblingName(std::string_view name, std::string_view prefix)
{
    if (name.size() != prefix.size() + 8 || name.substr(0, prefix.size()) != prefix)
        return false;
    const std::string_view random = name.substr(prefix.size());
    return std::all_of(random.begin(), random.end(),
                       [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; });
}


// Removes the abandoned siblings of the name form `prefix` + 8 hex digits from the folder.
void RemoveAbandonedSiblings(int folder, const std::string& prefix)
{
    const int listed = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listed < 0)
        return;
    DIR* dir = ::fdopendir(listed);
    if (dir == nullptr) {
        ::close(listed);
        return;
    }
    while (const dirent* entry = ::readdir(dir)) {
        if (IsSiblingName(entry->d_name, prefix))
            RemoveIfAbandoned(::dirfd(dir), entry->d_name);
    }
    ::closedir(dir);
}

// Repeats a transfer of `size` bytes until all are done, again after an interrupting signal:
// `step(done)` moves the next bytes from offset `done` and returns what read/write would. 0 or an
// errno; a step that moves nothing is `stalled`.
template <class Step>
int TransferAll(std::size_t size, int stalled, Step step)
{
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = step(done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        if (n == 0 && stalled != 0)
            return stalled;
        done += static_cast<std::size_t>(n);
    }
    return 0;
}

} // namespace

std::string SiblingName(const std::string& name)
{
    return DefaultPrefix(name) + RandomPart();
}

std::string RandomNamePart()
{
    return RandomPart();
}

namespace {

// Tries fresh names until `make` (0 or an errno for a name) finds one that nothing has.
template <class Make>
int MakeUnique(const std::string& prefix, const std::string& suffix, std::string& name, Make make)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = prefix + RandomPart() + suffix;
        const int error = make(name);
        if (error != EEXIST)
            return error;
    }
    return EEXIST;
}

} // namespace

int CreateUniqueFile(int folder, const std::string& prefix, const std::string& suffix, std::string& name,
                     FileDescriptor& file)
{
    return MakeUnique(prefix, suffix, name, [&](const std::string& candidate) {
        file.Reset(::openat(folder, candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        return file.Get() < 0 ? errno : 0;
    });
}

int CreateUniqueFolder(int folder, const std::string& prefix, std::string& name)
{
    return MakeUnique(prefix, "", name, [&](const std::string& candidate) {
        return ::mkdirat(folder, candidate.c_str(), 0700) == 0 ? 0 : errno;
    });
}

int WriteAll(int fd, std::string_view bytes)
{
    return TransferAll(bytes.size(), 0, [&](std::size_t done) {
        return ::write(fd, bytes.data() + done, bytes.size() - done);
    });
}

bool LinkedByAnother(int folder, const struct stat& file)
{
    struct stat status {};
    return ::fstat(folder, &status) == 0 && LinkedByAnother(file, status);
}

int CheckFileSizeLimit(std::uint64_t size)
{
    rlimit limit {};
    if (::getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return 0;
    return size > static_cast<std::uint64_t>(limit.rlim_cur) ? EFBIG : 0;
}

int CheckReplacementTarget(HeldName& held)
{
    if (!held.exists)
        return 0;
    if (S_ISDIR(held.status.st_mode))
        return EISDIR;
    if (S_ISLNK(held.status.st_mode)) {
        held.refusal = WalkRefusal::ForeignLink; // a link that the walk did not follow
        return EACCES;
    }
    if (!S_ISREG(held.status.st_mode))
        return EINVAL;
    struct stat folder {};
    if (::fstat(held.folder.Get(), &folder) != 0)
        return errno;
    if (IsProtected(held.status, folder)) {
        held.refusal = WalkRefusal::ForeignFile;
        return EACCES;
    }
    return 0;
}

int WalkToReplacementTarget(const std::string& path, HeldName& out)
{
    WalkOptions options;
    options.followLast = true;
    if (const int error = WalkToName(path, out, options))
        return error;
    return CheckReplacementTarget(out);
}

int LookAgain(HeldName& held)
{
    held.refusal = WalkRefusal::None;
    held.exists = ::fstatat(held.folder.Get(), held.name.c_str(), &held.status, AT_SYMLINK_NOFOLLOW) == 0;
    if (!held.exists && errno != ENOENT)
        return errno;
    return CheckReplacementTarget(held);
}

int ResolveReplacementTarget(const std::string& path, std::string& target, ReplacementRefusal* why)
{
    HeldName held;
    const int error = WalkToReplacementTarget(path, held);
    if (why != nullptr)
        *why = held.refusal;
    if (error == 0)
        target = held.Path();
    return error;
}

int OpenFoundFile(int folder, const std::string& name, int flags, int mode, const struct stat* same,
                  FileDescriptor& opened, struct stat& status)
{
    FileDescriptor fd(::openat(folder, name.c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC,
                               static_cast<mode_t>(mode)));
    if (fd.Get() < 0)
        return errno == ELOOP ? EACCES : errno;
    if (::fstat(fd.Get(), &status) != 0)
        return errno;
    if (!S_ISREG(status.st_mode))
        return S_ISDIR(status.st_mode) ? EISDIR : EINVAL;
    if (same != nullptr && (status.st_dev != same->st_dev || status.st_ino != same->st_ino))
        return ESTALE;
    opened = std::move(fd);
    return 0;
}

namespace {

constexpr int kWriteFlags = O_WRONLY | O_RDWR | O_APPEND | O_TRUNC | O_CREAT | O_EXCL;
// A name that changes between the look at it and the open is looked at again this many times at
// most.
constexpr int kOpenAttempts = 8;

int CheckWriteFlags(int flags)
{
    const int access = flags & O_ACCMODE;
    if ((flags & ~kWriteFlags) != 0 || (access != O_WRONLY && access != O_RDWR))
        return EINVAL;
    return (flags & O_EXCL) != 0 && (flags & O_CREAT) == 0 ? EINVAL : 0;
}

// Opens the held file as OpenFileForWriting says: 0 and `opened` set, or an errno. `again`:
// the name changed since it was looked at (a file appeared, or the file found is gone or
// another), so it is to be looked at again.
int OpenHeld(const HeldName& resolved, int flags, int mode, FileDescriptor& opened, bool& again)
{
    const int access = flags & (O_ACCMODE | O_APPEND);
    const bool exclusive = (flags & O_EXCL) != 0;
    again = false;
    FileDescriptor fd;
    struct stat status {};
    int error = 0;
    if (resolved.exists) {
        if (exclusive)
            return EEXIST;
        error = OpenFoundFile(resolved.folder.Get(), resolved.name, access, 0, &resolved.status, fd,
                              status);
        again = error == ENOENT || error == ESTALE;
    } else {
        if ((flags & O_CREAT) == 0)
            return ENOENT;
        if (exclusive && resolved.throughLink)
            return EEXIST;
        // Created by this call or not opened at all: a file planted since the walk is never
        // written.
        error = OpenFoundFile(resolved.folder.Get(), resolved.name, access | O_CREAT | O_EXCL, mode,
                              nullptr, fd, status);
        again = error == EEXIST && !exclusive;
    }
    if (error == 0 && resolved.exists)
        error = RecoverBeforeWriting(fd.Get());
    if (error != 0)
        return error;
    const int current = ::fcntl(fd.Get(), F_GETFL);
    if (current < 0 || ::fcntl(fd.Get(), F_SETFL, current & ~O_NONBLOCK) != 0)
        return errno;
    if ((flags & O_TRUNC) != 0 && ::ftruncate(fd.Get(), 0) != 0)
        return errno;
    opened = std::move(fd);
    return 0;
}

} // namespace

int OpenFileForWriting(const std::string& path, int flags, FileDescriptor& file, int mode, ReplacementRefusal* why)
{
    HeldName held;
    int error = CheckWriteFlags(flags);
    if (error == 0)
        error = WalkToReplacementTarget(path, held);
    if (why != nullptr)
        *why = held.refusal;
    return error != 0 ? error : OpenFileForWriting(held, flags, file, mode, why);
}

int OpenFileForWriting(HeldName& held, int flags, FileDescriptor& file, int mode, ReplacementRefusal* why)
{
    FileDescriptor opened;
    int error = CheckWriteFlags(flags);
    bool again = error == 0;
    for (int attempt = 0; again && attempt < kOpenAttempts; ++attempt) {
        again = false;
        if (attempt > 0)
            error = LookAgain(held);
        if (error == 0 && held.exists && LinkedByAnother(held.folder.Get(), held.status)) {
            held.refusal = WalkRefusal::ForeignFile;
            error = EACCES;
        }
        if (error == 0)
            error = OpenHeld(held, flags, mode, opened, again);
    }
    if (why != nullptr)
        *why = held.refusal;
    if (error == 0)
        file = std::move(opened);
    return error;
}

CFileReplacement::CFileReplacement(const std::string& path, const FileReplaceOptions& options)
    : m_strict(options.inPlaceFallback), m_sync(options.sync), m_setMode(options.mode >= 0)
{
    HeldName held;
    m_error = WalkToReplacementTarget(path, held);
    m_refusal = held.refusal;
    if (m_error != 0) {
        m_target = path;
        return;
    }
    Begin(held, options);
}

CFileReplacement::CFileReplacement(const HeldName& held, const FileReplaceOptions& options)
    : m_strict(options.inPlaceFallback), m_sync(options.sync), m_setMode(options.mode >= 0)
{
    HeldName again;
    m_error = held.CopyTo(again);
    if (m_error == 0)
        m_error = LookAgain(again);
    m_refusal = again.refusal;
    if (m_error != 0) {
        m_target = held.Path();
        return;
    }
    Begin(again, options);
}

// Sets out to replace the file that `held` holds (looked at and found replaceable).
void CFileReplacement::Begin(HeldName& held, const FileReplaceOptions& options)
{
    m_target = held.Path();
    m_name = held.name;
    m_folder = std::move(held.folder);
    m_exists = held.exists;
    if (m_exists) {
        if ((m_error = CheckWritable(held.status)) != 0)
            return;
        // A writer killed in the middle of writing this file in place left it torn.
        if ((m_error = RecoverInPlaceWrite()) != 0)
            return;
        m_mode = static_cast<int>((m_setMode ? options.mode : held.status.st_mode) & 07777);
        // A new file would cut the further names of the file, unless another user may have made
        // them: then the name is given a new file and the file itself stays as it is.
        m_linkedByAnother = LinkedByAnother(m_folder.Get(), held.status);
        if (m_strict && held.status.st_nlink > 1 && !m_linkedByAnother) {
            m_error = BeginInPlace();
            return;
        }
    } else {
        m_mode = options.newFileMode >= 0 ? (options.newFileMode & 07777) : static_cast<int>(0666 & ~CurrentUmask());
    }
    if (m_setMode)
        m_mode = options.mode & 07777;
    const std::string prefix = options.siblingPrefix.empty() ? DefaultPrefix(m_name) : options.siblingPrefix;
    if (options.removeLeftovers)
        RemoveAbandonedSiblings(m_folder.Get(), prefix);
    m_error = MakeSibling(prefix);
    if (m_error == 0)
        m_sibling = JoinPath(held.folderPath, m_siblingName);
    else if (m_strict && m_exists && !m_linkedByAnother)
        m_error = BeginInPlace(); // a folder that takes no new file, an identity a new file cannot have
}

CFileReplacement::~CFileReplacement()
{
    Abandon();
}

bool CFileReplacement::Replaces(int fd) const
{
    struct stat replaced {};
    struct stat other {};
    return m_old.Get() >= 0 && ::fstat(m_old.Get(), &replaced) == 0 && ::fstat(fd, &other) == 0 &&
           replaced.st_dev == other.st_dev && replaced.st_ino == other.st_ino;
}

// Opens the old file for writing, as a writer that copied over it would: a file that this user
// may not write is refused unchanged (EACCES). The descriptor stays for reading the attributes.
int CFileReplacement::CheckWritable(const struct stat& found)
{
    struct stat status {};
    const int error = OpenFoundFile(m_folder.Get(), m_name, O_WRONLY, 0, &found, m_old, status);
    return error == EPERM ? EACCES : error;
}

// Creates a new sibling, owner-only, and registers it for removal when a signal ends the process
// (signals are held between the two, so that no sibling is left unregistered).
int CFileReplacement::CreateSibling(const std::string& prefix, FileDescriptor& fd, std::string& name)
{
    platform::win::CHoldTerminationSignals held;
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = prefix + RandomPart();
        fd.Reset(::openat(m_folder.Get(), name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (fd.Get() < 0 && errno == EEXIST)
            continue;
        if (fd.Get() < 0)
            return errno;
        m_onSignal = std::make_unique<platform::win::CRemoveOnTermination>(m_folder.Get(), name);
        return 0;
    }
    return EEXIST;
}

int CFileReplacement::MakeSibling(const std::string& prefix)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        FileDescriptor fd;
        std::string name;
        if (const int error = CreateSibling(prefix, fd, name))
            return error;
        // Locked before a byte is written: a cleaner of leftovers removes only what it can lock.
        struct stat status {};
        int error = ::flock(fd.Get(), LOCK_EX) != 0 || ::fstat(fd.Get(), &status) != 0 ? errno : 0;
        if (error == 0 && status.st_nlink == 0) {
            Unregister(); // a cleaner took it before the lock: make another
            continue;
        }
        if (error == 0)
            error = KeepIdentity(fd.Get());
        if (error != 0) {
            ::unlinkat(m_folder.Get(), name.c_str(), 0);
            Unregister();
            return error;
        }
        m_siblingName = std::move(name);
        m_fd = std::move(fd);
        return 0;
    }
    return EEXIST;
}

// Gives the sibling what the old file is: its owner and group, its ACL and its user and trusted
// extended attributes. Where that fails the file is written in place; without that fallback the
// sibling goes on without it, and a group that cannot be kept (or an ACL, which its group bits
// would stand for) costs the group permissions instead of giving them to another group.
int CFileReplacement::KeepIdentity(int fd)
{
    if (!m_exists)
        return 0;
    struct stat old {};
    if (::fstat(m_old.Get(), &old) != 0)
        return errno;
    if (::fchown(fd, old.st_uid, old.st_gid) != 0) {
        if (m_strict)
            return errno;
        if (::fchown(fd, static_cast<uid_t>(-1), old.st_gid) != 0)
            m_mode &= ~070;
    }
    if (const int error = CopyExtendedAttributes(m_old.Get(), fd)) {
        if (m_strict)
            return error;
        m_mode &= ~070;
    }
    // An ACL sets the mode's group bits (its mask): owner-only again until the contents are whole.
    return ::fchmod(fd, 0600) == 0 ? 0 : errno;
}

int CFileReplacement::Write(std::string_view bytes)
{
    if (m_error != 0)
        return m_error;
    if (m_fd.Get() < 0)
        return EINVAL; // committed or abandoned already
    int error = m_inPlace ? Gather(bytes) : CheckFileSizeLimit(m_gathered + bytes.size());
    if (!m_inPlace && error == 0 && (error = WriteAll(m_fd.Get(), bytes)) == 0)
        m_gathered += bytes.size();
    if (error != 0 && m_writeError == 0)
        m_writeError = error; // the contents are not whole: Commit fails with it
    return error;
}

// Whether the sibling's name still leads to the file that this replacement created.
bool CFileReplacement::SiblingIsOurs() const
{
    struct stat written {};
    struct stat named {};
    return m_fd.Get() >= 0 && ::fstat(m_fd.Get(), &written) == 0 &&
           ::fstatat(m_folder.Get(), m_siblingName.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
           named.st_dev == written.st_dev && named.st_ino == written.st_ino;
}

// Widens the sibling to its final permissions now that its contents are whole, flushes it where
// it replaces a file, and renames it over the file.
int CFileReplacement::CommitSibling()
{
    int error = ::fchmod(m_fd.Get(), static_cast<mode_t>(m_mode)) == 0 ? 0 : errno;
    if (error == 0 && m_exists && m_sync && ::fsync(m_fd.Get()) != 0)
        error = errno;
    if (error == 0 && !SiblingIsOurs()) {
        m_siblingName.clear(); // another file (or none) under its name: not ours to remove
        error = ESTALE;
    }
    if (error == 0 && ::renameat(m_folder.Get(), m_siblingName.c_str(), m_folder.Get(), m_name.c_str()) != 0)
        error = errno;
    if (error != 0) {
        Abandon();
        return error;
    }
    Unregister();
    m_fd.Reset(-1); // flushed already where it mattered: a late error of close has nothing to report
    m_sibling.clear();
    m_siblingName.clear();
    return 0;
}

int CFileReplacement::Commit()
{
    if (m_error != 0)
        return m_error;
    if (m_fd.Get() < 0)
        return EINVAL; // committed or abandoned already
    if (m_writeError != 0) {
        Abandon();
        return m_writeError;
    }
    return m_inPlace ? CommitInPlace() : CommitSibling();
}

void CFileReplacement::Unregister() noexcept
{
    m_onSignal.reset();
}

void CFileReplacement::Abandon() noexcept
{
    // Removed only while its name leads to it: what another process put in its place stays.
    if (!m_siblingName.empty() && SiblingIsOurs())
        ::unlinkat(m_folder.Get(), m_siblingName.c_str(), 0);
    Unregister();
    m_fd.Reset(-1);
    m_sibling.clear();
    m_siblingName.clear();
}

namespace {

int WriteWhole(CFileReplacement& replacement, std::string_view bytes)
{
    if (const int error = replacement.Write(bytes))
        return error;
    return replacement.Commit();
}

} // namespace

int ReplaceFileAtomically(const std::string& path, std::string_view bytes, const FileReplaceOptions& options)
{
    CFileReplacement replacement(path, options);
    return WriteWhole(replacement, bytes);
}

int ReplaceFileAtomically(const HeldName& held, std::string_view bytes, const FileReplaceOptions& options)
{
    CFileReplacement replacement(held, options);
    return WriteWhole(replacement, bytes);
}

} // namespace platform::file
