#include "platform/file/FileReplace.h"
#include "platform/file/Descriptor.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fcntl.h>
#include <new>
#include <optional>
#include <random>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace platform::file {

namespace {

// At most this many links are followed on the way to a file (the kernel's own bound).
constexpr int kMaxLinks = 40;
// Folders and links on the way are held by descriptors that only name them.
constexpr int kPathFlags = O_PATH | O_NOFOLLOW | O_CLOEXEC;

// The parts of a path in order; empty parts and "." are left out.
void AppendParts(std::string_view path, std::deque<std::string>& parts, bool atFront)
{
    std::vector<std::string> found;
    std::size_t start = 0;
    while (start <= path.size()) {
        const std::size_t end = std::min(path.find('/', start), path.size());
        const std::string_view part = path.substr(start, end - start);
        if (!part.empty() && part != ".")
            found.emplace_back(part);
        start = end + 1;
    }
    if (atFront)
        parts.insert(parts.begin(), found.begin(), found.end());
    else
        parts.insert(parts.end(), found.begin(), found.end());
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

// Whether a link that `link` describes, standing in the folder that `folder` describes, may be
// followed.
bool MayFollow(const struct stat& link, const struct stat& folder)
{
    if (link.st_uid == ::geteuid() || link.st_uid == 0)
        return true;
    return (folder.st_mode & S_ISVTX) != 0 && folder.st_uid == link.st_uid;
}

// Whether a file that `file` describes, standing in the folder that `folder` describes, is
// another user's in a folder that everybody may write and nobody may clear of others' files.
bool IsProtected(const struct stat& file, const struct stat& folder)
{
    return (folder.st_mode & S_ISVTX) != 0 && (folder.st_mode & S_IWOTH) != 0 &&
           file.st_uid != ::geteuid() && file.st_uid != folder.st_uid;
}

// The text of the link that the descriptor (O_PATH) holds.
std::string ReadLink(int link, int& error)
{
    std::string text(256, '\0');
    for (;;) {
        const ssize_t n = ::readlinkat(link, "", text.data(), text.size());
        if (n < 0) {
            error = errno;
            return {};
        }
        if (static_cast<std::size_t>(n) < text.size()) {
            text.resize(static_cast<std::size_t>(n));
            return text;
        }
        if (text.size() >= 65536) {
            error = ENAMETOOLONG;
            return {};
        }
        text.resize(text.size() * 2);
    }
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
    struct stat status {};
};

// Walks the path part by part on descriptors (see the header): 0 and `out` set, or an errno.
class Walk {
public:
    // replaceLink: a link at the end of the path that names nothing is the place itself (it is
    // replaced); otherwise the place is the name it points to (a file is created there).
    explicit Walk(bool replaceLink) : m_replaceLink(replaceLink) {}
    int Run(const std::string& path, Resolved& out, ReplacementRefusal& why);

private:
    int Start(bool absolute);
    int Step(const std::string& part, bool last, Resolved& out, ReplacementRefusal& why, bool& done);
    int FollowLink(const FileDescriptor& link, const struct stat& status, const std::string& part,
                   bool last, ReplacementRefusal& why);

    FileDescriptor m_folder;
    std::string m_folderPath = "/";
    std::deque<std::string> m_parts;
    std::optional<Place> m_endLink; // the link at the end of the path: replaced if it names nothing
    int m_links = 0;
    bool m_replaceLink;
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

int Walk::FollowLink(const FileDescriptor& link, const struct stat& status, const std::string& part,
                     bool last, ReplacementRefusal& why)
{
    struct stat folder {};
    if (::fstat(m_folder.Get(), &folder) != 0)
        return errno;
    if (!MayFollow(status, folder)) {
        why = ReplacementRefusal::ForeignLink;
        return EACCES;
    }
    if (++m_links > kMaxLinks)
        return ELOOP;
    int error = 0;
    const std::string text = ReadLink(link.Get(), error);
    if (error != 0)
        return error;
    if (last && !m_endLink) {
        FileDescriptor held(::fcntl(m_folder.Get(), F_DUPFD_CLOEXEC, 0));
        if (held.Get() < 0)
            return errno;
        m_endLink = Place{std::move(held), m_folderPath, part};
    }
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
        out.place = m_endLink && m_replaceLink ? std::move(*m_endLink) : Place{std::move(m_folder), m_folderPath, part};
        out.exists = false;
        done = true;
        return 0;
    }
    struct stat status {};
    if (::fstat(item.Get(), &status) != 0)
        return errno;
    if (S_ISLNK(status.st_mode))
        return FollowLink(item, status, part, last, why);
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

int Resolve(const std::string& path, Resolved& out, ReplacementRefusal& why, bool replaceLink = true)
{
    Walk walk(replaceLink);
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

// Flushes a regular file to the disk; devices and pipes have nothing to flush.
int Flush(int fd)
{
    struct stat status {};
    if (::fstat(fd, &status) != 0)
        return errno;
    if (S_ISREG(status.st_mode) && ::fsync(fd) != 0)
        return errno;
    return 0;
}

// Flushes a folder's entries (a rename in it) to the disk, where the file system can.
void FlushFolder(int folder)
{
    FileDescriptor fd(::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.Get() >= 0)
        ::fsync(fd.Get());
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

int WriteAllAt(int fd, std::string_view bytes, off_t offset)
{
    return TransferAll(bytes.size(), 0, [&](std::size_t done) {
        return ::pwrite(fd, bytes.data() + done, bytes.size() - done, offset + static_cast<off_t>(done));
    });
}

int ReadAllAt(int fd, std::string& bytes)
{
    // Shorter than it was a moment ago: another writer.
    return TransferAll(bytes.size(), EIO, [&](std::size_t done) {
        return ::pread(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
    });
}

// Whether the file may grow to `size` bytes: the process's file size limit, and the disk space
// (reserved now where the file system can, without changing the file).
int MakeRoom(int fd, std::size_t size)
{
    rlimit limit {};
    if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY && size > limit.rlim_cur)
        return EFBIG;
    if (size == 0 || ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(size)) == 0)
        return 0;
    return errno == EOPNOTSUPP || errno == ENOSYS || errno == EINTR ? 0 : errno;
}

// Makes `bytes` the contents of the open file: 0 or an errno.
int Overwrite(int fd, std::string_view bytes)
{
    if (const int error = WriteAllAt(fd, bytes, 0))
        return error;
    if (::ftruncate(fd, static_cast<off_t>(bytes.size())) != 0)
        return errno;
    return ::fsync(fd) == 0 ? 0 : errno;
}

} // namespace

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

// Opens the resolved file as OpenFileForWriting says: 0 and `opened` set, or an errno.
int OpenResolved(const Resolved& resolved, int flags, int mode, FileDescriptor& opened)
{
    const int access = flags & (O_WRONLY | O_RDWR | O_APPEND);
    FileDescriptor fd;
    struct stat status {};
    if (const int error = OpenFoundFile(resolved.place.folder.Get(), resolved.place.name, access | O_CREAT, mode,
                                        resolved.exists ? &resolved.status : nullptr, fd, status))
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
    Resolved resolved;
    ReplacementRefusal refusal = ReplacementRefusal::None;
    int error = Resolve(path, resolved, refusal, false);
    if (why != nullptr)
        *why = refusal;
    FileDescriptor opened;
    if (error == 0)
        error = OpenResolved(resolved, flags, mode, opened);
    if (error == 0)
        return opened.Release();
    errno = error;
    return -1;
}

CFileReplacement::CFileReplacement(const std::string& path, const FileReplaceOptions& options)
    : m_strict(options.inPlaceFallback)
{
    Resolved resolved;
    m_error = Resolve(path, resolved, m_refusal);
    if (m_error != 0) {
        m_target = path;
        return;
    }
    m_target = Join(resolved.place.folderPath, resolved.place.name);
    m_name = resolved.place.name;
    m_folder = resolved.place.folder.Release();
    m_exists = resolved.exists;
    if (m_exists) {
        const struct stat& status = resolved.status;
        m_uid = status.st_uid;
        m_gid = status.st_gid;
        m_mode = static_cast<int>(status.st_mode & 07777);
        m_device = status.st_dev;
        m_inode = status.st_ino;
        // A new file would cut further hard links and could not keep another user's ownership.
        if (options.inPlaceFallback && (status.st_nlink > 1 || status.st_uid != ::geteuid())) {
            m_inPlace = true;
            return;
        }
    } else {
        m_mode = options.newFileMode;
    }
    m_error = MakeSibling(options.siblingPrefix.empty() ? DefaultPrefix(m_name) : options.siblingPrefix,
                          options.lockSibling);
    if (m_error == 0)
        m_sibling = Join(resolved.place.folderPath, m_siblingName);
    if (m_error != 0 && options.inPlaceFallback && m_exists) {
        m_error = 0;
        m_inPlace = true;
    }
}

CFileReplacement::~CFileReplacement()
{
    Abandon();
    if (m_folder >= 0)
        ::close(m_folder);
}

int CFileReplacement::MakeSibling(const std::string& prefix, bool lock)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = prefix + RandomPart();
        FileDescriptor fd(::openat(m_folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
        if (fd.Get() < 0 && errno == EEXIST)
            continue;
        if (fd.Get() < 0)
            return errno;
        if (lock) {
            struct stat status {};
            if (::flock(fd.Get(), LOCK_EX) != 0 || ::fstat(fd.Get(), &status) != 0) {
                const int error = errno;
                ::unlinkat(m_folder, name.c_str(), 0);
                return error;
            }
            if (status.st_nlink == 0)
                continue; // a cleaner took it before the lock: make another
        }
        if (const int error = TakeOver(fd.Get())) {
            ::unlinkat(m_folder, name.c_str(), 0);
            return error;
        }
        m_siblingName = std::move(name);
        m_fd = fd.Release();
        return 0;
    }
    return EEXIST;
}

// Gives the sibling the old file's owner (where allowed), group and permissions, or the mode
// asked for a new file. Ownership first: a change of owner clears the set-id bits.
int CFileReplacement::TakeOver(int fd) const
{
    if (m_exists && ::fchown(fd, m_uid, m_gid) != 0 &&
        ::fchown(fd, static_cast<uid_t>(-1), m_gid) != 0 && m_strict)
        return errno;
    if (m_mode >= 0 && ::fchmod(fd, static_cast<mode_t>(m_mode)) != 0)
        return errno;
    return 0;
}

int CFileReplacement::Write(std::string_view bytes)
{
    if (m_error != 0)
        return m_error;
    if (m_inPlace) {
        try {
            m_contents.append(bytes);
        } catch (const std::bad_alloc&) {
            return ENOMEM;
        }
        return 0;
    }
    if (m_fd < 0)
        return EINVAL; // committed or abandoned already
    return WriteAll(m_fd, bytes);
}

int CFileReplacement::CloseSibling() noexcept
{
    if (m_fd < 0)
        return 0;
    const int result = ::close(m_fd);
    m_fd = -1;
    return result == 0 ? 0 : errno;
}

// Whether the sibling's name still leads to the file that this replacement created.
bool CFileReplacement::SiblingIsOurs() const
{
    struct stat written {};
    struct stat named {};
    return m_fd >= 0 && ::fstat(m_fd, &written) == 0 &&
           ::fstatat(m_folder, m_siblingName.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
           named.st_dev == written.st_dev && named.st_ino == written.st_ino;
}

// Writes the gathered contents into the old file itself. It is opened without following a link
// and without blocking, and must still be the file that was found; the room is made before the
// first byte is written, and the old contents go back on any failure.
int CFileReplacement::CommitInPlace()
{
    m_inPlace = false;
    const std::string contents = std::move(m_contents);
    m_contents.clear();
    struct stat found {};
    found.st_dev = static_cast<dev_t>(m_device);
    found.st_ino = static_cast<ino_t>(m_inode);
    FileDescriptor fd;
    struct stat status {};
    if (const int error = OpenFoundFile(m_folder, m_name, O_RDWR, 0, &found, fd, status))
        return error;
    std::string old;
    try {
        old.resize(static_cast<std::size_t>(status.st_size));
    } catch (const std::bad_alloc&) {
        return ENOMEM;
    }
    if (const int error = ReadAllAt(fd.Get(), old))
        return error;
    if (const int error = MakeRoom(fd.Get(), std::max(contents.size(), old.size())))
        return error;
    const int error = Overwrite(fd.Get(), contents);
    if (error == 0)
        return fd.Close();
    Overwrite(fd.Get(), old);
    return error;
}

int CFileReplacement::Commit()
{
    if (m_error != 0)
        return m_error;
    if (m_inPlace)
        return CommitInPlace();
    if (m_fd < 0)
        return EINVAL; // committed or abandoned already
    // The attributes again: a caller that wrote through the descriptor may have changed them.
    int error = TakeOver(m_fd);
    if (error == 0)
        error = Flush(m_fd);
    if (error == 0 && !SiblingIsOurs()) {
        m_siblingName.clear(); // another file (or none) under its name: not ours to remove
        error = ESTALE;
    }
    if (error == 0 && ::renameat(m_folder, m_siblingName.c_str(), m_folder, m_name.c_str()) != 0)
        error = errno;
    if (error != 0) {
        Abandon();
        return error;
    }
    CloseSibling(); // flushed already: a late error of close has nothing left to report
    FlushFolder(m_folder);
    m_sibling.clear();
    m_siblingName.clear();
    return 0;
}

void CFileReplacement::Abandon() noexcept
{
    // Removed only while its name leads to it: what another process put in its place stays.
    if (!m_siblingName.empty() && (m_fd < 0 || SiblingIsOurs()))
        ::unlinkat(m_folder, m_siblingName.c_str(), 0);
    CloseSibling();
    m_inPlace = false;
    std::string().swap(m_contents);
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
