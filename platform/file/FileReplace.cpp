#include "platform/file/FileReplace.h"
#include "platform/file/Descriptor.h"
#include "platform/file/FileTree.h"
#include "platform/file/ExtendedAttributes.h"
#include "platform/file/InPlaceWrite.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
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

// At most this many links are followed on the way to a file (the kernel's own bound).
constexpr int kMaxLinks = 40;
// Folders and links on the way are held by descriptors that only name them.
constexpr int kPathFlags = O_PATH | O_NOFOLLOW | O_CLOEXEC;

// The parts of a path in order; empty parts and "." are left out.
void AppendParts(std::string_view path, std::deque<std::string>& parts, bool atFront)
{
    const std::deque<std::string> found = PathParts(path);
    parts.insert(atFront ? parts.begin() : parts.end(), found.begin(), found.end());
}

std::string Join(const std::string& folder, const std::string& name)
{
    return folder == "/" ? "/" + name : folder + "/" + name;
}

void DropLastPart(std::string& folder)
{
    const std::size_t slash = folder.rfind('/');
    folder.erase(slash == 0 ? 1 : slash);
}

// Whether a file that `file` describes, standing in the folder that `folder` describes, is
// another user's in a folder that everybody may write and nobody may clear of others' files.
bool IsProtected(const struct stat& file, const struct stat& folder)
{
    return (folder.st_mode & S_ISVTX) != 0 && (folder.st_mode & S_IWOTH) != 0 &&
           file.st_uid != ::geteuid() && file.st_uid != folder.st_uid;
}

// A name in an open folder.
struct Place {
    FileDescriptor folder;
    std::string folderPath;
    std::string name;
};

struct Resolved {
    Place place;
    bool exists = false;
    bool throughLink = false; // the last part was a link that was followed
    struct stat status {};
};

// Walks the path part by part on descriptors (see the header): 0 and `out` set, or an errno.
class Walk {
public:
    int Run(const std::string& path, Resolved& out, ReplacementRefusal& why);

private:
    int Start(bool absolute);
    int Step(const std::string& part, bool last, Resolved& out, ReplacementRefusal& why, bool& done);
    int FollowLink(const FileDescriptor& link, const struct stat& status, bool last, ReplacementRefusal& why);

    FileDescriptor m_folder;
    std::string m_folderPath = "/";
    std::deque<std::string> m_parts;
    int m_links = 0;
    bool m_throughLink = false; // a link at the end of the path was followed
};

int Walk::Start(bool absolute)
{
    if (!absolute) {
        char* current = ::getcwd(nullptr, 0);
        if (current == nullptr)
            return errno;
        m_folderPath = current;
        std::free(current);
    } else {
        m_folderPath = "/";
    }
    m_folder.Reset(::open(absolute ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
    return m_folder.Get() < 0 ? errno : 0;
}

int Walk::FollowLink(const FileDescriptor& link, const struct stat& status, bool last, ReplacementRefusal& why)
{
    struct stat folder {};
    if (::fstat(m_folder.Get(), &folder) != 0)
        return errno;
    if (!LinkMayBeFollowed(status, folder)) {
        why = ReplacementRefusal::ForeignLink;
        return EACCES;
    }
    if (++m_links > kMaxLinks)
        return ELOOP;
    std::string text;
    if (const int error = ReadLinkText(link.Get(), text))
        return error;
    if (last)
        m_throughLink = true;
    if (!text.empty() && text.front() == '/') {
        const int restart = Start(true);
        if (restart != 0)
            return restart;
    }
    AppendParts(text, m_parts, true);
    return 0;
}

int Walk::Step(const std::string& part, bool last, Resolved& out, ReplacementRefusal& why, bool& done)
{
    if (part == "..") {
        FileDescriptor parent(::openat(m_folder.Get(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (parent.Get() < 0)
            return errno;
        m_folder = std::move(parent);
        DropLastPart(m_folderPath);
        return 0;
    }
    FileDescriptor item(::openat(m_folder.Get(), part.c_str(), kPathFlags));
    if (item.Get() < 0) {
        if (errno == EACCES)
            why = ReplacementRefusal::FolderDenied;
        if (errno != ENOENT)
            return errno;
        if (!last)
            return ENOENT; // the folder it would go into does not exist
        out.place = Place{std::move(m_folder), m_folderPath, part};
        out.exists = false;
        out.throughLink = m_throughLink;
        done = true;
        return 0;
    }
    struct stat status {};
    if (::fstat(item.Get(), &status) != 0)
        return errno;
    if (S_ISLNK(status.st_mode))
        return FollowLink(item, status, last, why);
    if (!last) {
        if (!S_ISDIR(status.st_mode))
            return ENOTDIR;
        m_folder = std::move(item);
        m_folderPath = Join(m_folderPath, part);
        return 0;
    }
    if (S_ISDIR(status.st_mode))
        return EISDIR;
    if (!S_ISREG(status.st_mode))
        return EINVAL;
    struct stat folder {};
    if (::fstat(m_folder.Get(), &folder) != 0)
        return errno;
    if (IsProtected(status, folder)) {
        why = ReplacementRefusal::ForeignFile;
        return EACCES;
    }
    out.place = Place{std::move(m_folder), m_folderPath, part};
    out.exists = true;
    out.throughLink = m_throughLink;
    out.status = status;
    done = true;
    return 0;
}

int Walk::Run(const std::string& path, Resolved& out, ReplacementRefusal& why)
{
    why = ReplacementRefusal::None;
    if (path.empty())
        return ENOENT;
    if (const int error = Start(path.front() == '/'))
        return error;
    // A name that ends in '/' names a folder.
    const bool namesFolder = path.back() == '/';
    AppendParts(path, m_parts, false);
    while (!m_parts.empty()) {
        const std::string part = std::move(m_parts.front());
        m_parts.pop_front();
        bool done = false;
        if (const int error = Step(part, m_parts.empty() && !namesFolder, out, why, done))
            return error;
        if (done)
            return 0;
    }
    // The path ends in a folder ("/", "a/", "a/..").
    return EISDIR;
}

int Resolve(const std::string& path, Resolved& out, ReplacementRefusal& why)
{
    Walk walk;
    const int error = walk.Run(path, out, why);
    if (error != EACCES)
        why = ReplacementRefusal::None;
    return error;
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
    std::FILE* status = std::fopen("/proc/self/status", "re");
    unsigned mask = 022;
    if (status == nullptr)
        return mask;
    char line[256];
    while (std::fgets(line, sizeof line, status) != nullptr) {
        if (std::sscanf(line, "Umask: %o", &mask) == 1)
            break;
    }
    std::fclose(status);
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

int WriteAll(int fd, std::string_view bytes)
{
    return TransferAll(bytes.size(), 0, [&](std::size_t done) {
        return ::write(fd, bytes.data() + done, bytes.size() - done);
    });
}

int ResolveReplacementTarget(const std::string& path, std::string& target, ReplacementRefusal* why)
{
    Resolved resolved;
    ReplacementRefusal refusal = ReplacementRefusal::None;
    const int error = Resolve(path, resolved, refusal);
    if (why != nullptr)
        *why = refusal;
    if (error == 0)
        target = Join(resolved.place.folderPath, resolved.place.name);
    return error;
}

namespace {

// Opens `name` in `folder` without following a link and without blocking, and looks at what
// was opened: only a regular file, and, where `same` is given, only the file it describes (another
// file in its place since it was found is not written). 0 and `opened`/`status` set, or an errno.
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

constexpr int kWriteFlags = O_WRONLY | O_RDWR | O_APPEND | O_TRUNC | O_CREAT | O_EXCL;
// A name that changes between the walk and the open is walked again this many times at most.
constexpr int kOpenAttempts = 8;

int CheckWriteFlags(int flags)
{
    const int access = flags & O_ACCMODE;
    if ((flags & ~kWriteFlags) != 0 || (access != O_WRONLY && access != O_RDWR))
        return EINVAL;
    return (flags & O_EXCL) != 0 && (flags & O_CREAT) == 0 ? EINVAL : 0;
}

// Opens the resolved file as OpenFileForWriting says: 0 and `opened` set, or an errno.
// `again`: the name changed since the walk (a file appeared, or the file found is gone or
// another), so the path is to be walked again.
int OpenResolved(const Resolved& resolved, int flags, int mode, FileDescriptor& opened, bool& again)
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
        error = OpenFoundFile(resolved.place.folder.Get(), resolved.place.name, access, 0, &resolved.status, fd,
                              status);
        again = error == ENOENT || error == ESTALE;
    } else {
        if ((flags & O_CREAT) == 0)
            return ENOENT;
        if (exclusive && resolved.throughLink)
            return EEXIST;
        // Created by this call or not opened at all: a file planted since the walk is never
        // written.
        error = OpenFoundFile(resolved.place.folder.Get(), resolved.place.name, access | O_CREAT | O_EXCL, mode,
                              nullptr, fd, status);
        again = error == EEXIST && !exclusive;
    }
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

int OpenFileForWriting(const std::string& path, int flags, int mode, ReplacementRefusal* why)
{
    ReplacementRefusal refusal = ReplacementRefusal::None;
    FileDescriptor opened;
    int error = CheckWriteFlags(flags);
    bool again = error == 0;
    for (int attempt = 0; again && attempt < kOpenAttempts; ++attempt) {
        Resolved resolved;
        error = Resolve(path, resolved, refusal);
        again = false;
        if (error == 0)
            error = OpenResolved(resolved, flags, mode, opened, again);
    }
    if (why != nullptr)
        *why = refusal;
    if (error == 0)
        return opened.Release();
    errno = error;
    return -1;
}

CFileReplacement::CFileReplacement(const std::string& path, const FileReplaceOptions& options)
    : m_strict(options.inPlaceFallback), m_sync(options.sync), m_setMode(options.mode >= 0)
{
    Resolved resolved;
    m_error = Resolve(path, resolved, m_refusal);
    if (m_error != 0) {
        m_target = path;
        return;
    }
    m_target = Join(resolved.place.folderPath, resolved.place.name);
    m_name = resolved.place.name;
    m_folder = std::move(resolved.place.folder);
    m_exists = resolved.exists;
    if (m_exists) {
        if ((m_error = CheckWritable(resolved.status)) != 0)
            return;
        // A writer killed in the middle of writing this file in place left it torn.
        if ((m_error = RecoverInPlaceWrite()) != 0)
            return;
        m_mode = static_cast<int>((m_setMode ? options.mode : resolved.status.st_mode) & 07777);
        // A new file would cut the further names of the file.
        if (m_strict && resolved.status.st_nlink > 1) {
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
        m_sibling = Join(resolved.place.folderPath, m_siblingName);
    else if (m_strict && m_exists)
        m_error = BeginInPlace(); // a folder that takes no new file, an identity a new file cannot have
}

CFileReplacement::~CFileReplacement()
{
    Abandon();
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
    const int error = m_inPlace ? Gather(bytes) : WriteAll(m_fd.Get(), bytes);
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

int ReplaceFileAtomically(const std::string& path, std::string_view bytes,
                          const FileReplaceOptions& options)
{
    CFileReplacement replacement(path, options);
    if (const int error = replacement.Write(bytes))
        return error;
    return replacement.Commit();
}

} // namespace platform::file
