#include "platform/win/FileReplace.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <deque>
#include <vector>
#include <cstdlib>
#include <fcntl.h>
#include <random>
#include <new>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::win {

namespace {

// An open file descriptor, closed when it goes out of scope.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    ~FileDescriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int Get() const { return m_fd; }
    // Gives the descriptor away: it is no longer closed here.
    int Release()
    {
        const int fd = m_fd;
        m_fd = -1;
        return fd;
    }
    // Closes now: 0 or the errno of close (a delayed write error shows here).
    int Close()
    {
        const int result = ::close(m_fd);
        m_fd = -1;
        return result == 0 ? 0 : errno;
    }

private:
    int m_fd;
};

// At most this many links are followed on the way to a file (the kernel's own bound).
constexpr int kMaxLinks = 40;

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

// Whether a link that `link` describes, standing in `folder`, may be followed.
bool MayFollow(const struct stat& link, const std::string& folder)
{
    if (link.st_uid == ::geteuid() || link.st_uid == 0)
        return true;
    struct stat status {};
    return ::stat(folder.c_str(), &status) == 0 && (status.st_mode & S_ISVTX) != 0 &&
           status.st_uid == link.st_uid;
}

std::string ReadLink(const std::string& path, int& error)
{
    std::string text(256, '\0');
    for (;;) {
        const ssize_t n = ::readlink(path.c_str(), text.data(), text.size());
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

std::string RandomPart()
{
    static thread_local std::mt19937 random(std::random_device{}());
    char text[9];
    std::snprintf(text, sizeof text, "%08x", static_cast<unsigned>(random()));
    return text;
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

// Writes a regular file in place. Opened without following a link and without blocking, and
// looked at before anything is written: what came in its place since it was resolved is not
// written.
int WriteInPlace(const std::string& path, std::string_view bytes)
{
    FileDescriptor fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666));
    if (fd.Get() < 0)
        return errno == ELOOP ? EACCES : errno;
    struct stat status {};
    if (::fstat(fd.Get(), &status) != 0)
        return errno;
    if (!S_ISREG(status.st_mode))
        return EINVAL;
    if (::ftruncate(fd.Get(), 0) != 0)
        return errno;
    if (const int error = WriteAll(fd.Get(), bytes))
        return error;
    if (const int error = Flush(fd.Get()))
        return error;
    return fd.Close();
}

} // namespace

int WriteAll(int fd, std::string_view bytes)
{
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        written += static_cast<std::size_t>(n);
    }
    return 0;
}

int ResolveReplacementTarget(const std::string& path, std::string& target)
{
    if (path.empty())
        return ENOENT;
    std::string folder = "/";
    if (path.front() != '/') {
        char* current = ::getcwd(nullptr, 0);
        if (current == nullptr)
            return errno;
        folder = current;
        std::free(current);
    }
    // A name that ends in '/' names a folder.
    const bool namesFolder = path.back() == '/';
    std::deque<std::string> parts;
    AppendParts(path, parts, false);
    // The link that stands at the end of the path: what is replaced when it names nothing.
    std::string endLink;
    int links = 0;
    while (!parts.empty()) {
        const std::string part = std::move(parts.front());
        parts.pop_front();
        if (part == "..") {
            DropLastPart(folder);
            continue;
        }
        const std::string candidate = Join(folder, part);
        struct stat status {};
        if (::lstat(candidate.c_str(), &status) != 0) {
            if (errno != ENOENT)
                return errno;
            if (!parts.empty() || namesFolder)
                return ENOENT; // the folder it would go into does not exist
            target = endLink.empty() ? candidate : endLink;
            return 0;
        }
        if (S_ISLNK(status.st_mode)) {
            if (!MayFollow(status, folder))
                return EACCES;
            if (++links > kMaxLinks)
                return ELOOP;
            int error = 0;
            const std::string text = ReadLink(candidate, error);
            if (error != 0)
                return error;
            if (parts.empty() && endLink.empty())
                endLink = candidate;
            if (!text.empty() && text.front() == '/')
                folder = "/";
            AppendParts(text, parts, true);
            continue;
        }
        if (!parts.empty() || namesFolder) {
            if (!S_ISDIR(status.st_mode))
                return ENOTDIR;
            folder = candidate;
            continue;
        }
        if (S_ISDIR(status.st_mode))
            return EISDIR;
        if (!S_ISREG(status.st_mode))
            return EINVAL;
        target = candidate;
        return 0;
    }
    // The path ends in a folder ("/", "a/", "a/..").
    return EISDIR;
}

CFileReplacement::CFileReplacement(const std::string& path, const FileReplaceOptions& options)
    : m_strict(options.inPlaceFallback)
{
    m_error = ResolveReplacementTarget(path, m_target);
    if (m_error != 0) {
        m_target = path;
        return;
    }
    // A link that names nothing is itself replaced: it counts as no file.
    struct stat status {};
    m_exists = ::lstat(m_target.c_str(), &status) == 0 && !S_ISLNK(status.st_mode);
    if (m_exists && !S_ISREG(status.st_mode)) {
        m_error = S_ISDIR(status.st_mode) ? EISDIR : EINVAL; // came in its place meanwhile
        return;
    }
    if (m_exists) {
        m_uid = status.st_uid;
        m_gid = status.st_gid;
        m_mode = static_cast<int>(status.st_mode & 07777);
        // A new file would cut further hard links and could not keep another user's ownership.
        if (options.inPlaceFallback && (status.st_nlink > 1 || status.st_uid != ::geteuid())) {
            m_inPlace = true;
            return;
        }
    } else {
        m_mode = options.newFileMode;
    }
    const std::size_t slash = m_target.rfind('/');
    const std::string folder =
        slash == std::string::npos ? std::string() : m_target.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? m_target : m_target.substr(slash + 1);
    m_error = MakeSibling(
        folder + (options.siblingPrefix.empty() ? "." + base + ".ks_" : options.siblingPrefix),
        options.lockSibling);
    if (m_error != 0 && options.inPlaceFallback && m_exists) {
        m_error = 0;
        m_inPlace = true;
    }
}

CFileReplacement::~CFileReplacement()
{
    Abandon();
}

int CFileReplacement::MakeSibling(const std::string& prefix, bool lock)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string candidate = prefix + RandomPart();
        FileDescriptor fd(::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
        if (fd.Get() < 0 && errno == EEXIST)
            continue;
        if (fd.Get() < 0)
            return errno;
        if (lock) {
            struct stat status {};
            if (::flock(fd.Get(), LOCK_EX) != 0 || ::fstat(fd.Get(), &status) != 0) {
                const int error = errno;
                ::unlink(candidate.c_str());
                return error;
            }
            if (status.st_nlink == 0)
                continue; // a cleaner took it before the lock: make another
        }
        const int error = TakeOver(fd.Get());
        if (error != 0) {
            ::unlink(candidate.c_str());
            return error;
        }
        m_sibling = std::move(candidate);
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

int CFileReplacement::Commit()
{
    if (m_error != 0)
        return m_error;
    if (m_inPlace) {
        m_inPlace = false;
        const int error = WriteInPlace(m_target, m_contents);
        std::string().swap(m_contents);
        return error;
    }
    if (m_fd < 0)
        return EINVAL; // committed or abandoned already
    // The attributes again: a caller that wrote through the descriptor may have changed them.
    int error = TakeOver(m_fd);
    if (error == 0)
        error = Flush(m_fd);
    struct stat written {};
    struct stat named {};
    if (error == 0 && ::fstat(m_fd, &written) != 0)
        error = errno;
    if (error == 0 && ::lstat(m_sibling.c_str(), &named) != 0)
        error = errno == ENOENT ? ESTALE : errno;
    if (error == 0 && (named.st_dev != written.st_dev || named.st_ino != written.st_ino)) {
        m_sibling.clear(); // another file under its name: not ours to remove
        error = ESTALE;
    }
    if (error == 0)
        error = CloseSibling();
    if (error == 0 && ::rename(m_sibling.c_str(), m_target.c_str()) != 0)
        error = errno;
    if (error != 0) {
        Abandon();
        return error;
    }
    m_sibling.clear();
    return 0;
}

void CFileReplacement::Abandon() noexcept
{
    CloseSibling();
    m_inPlace = false;
    std::string().swap(m_contents);
    if (m_sibling.empty())
        return;
    ::unlink(m_sibling.c_str());
    m_sibling.clear();
}

int ReplaceFileAtomically(const std::string& path, std::string_view bytes,
                          const FileReplaceOptions& options)
{
    CFileReplacement replacement(path, options);
    if (const int error = replacement.Write(bytes))
        return error;
    return replacement.Commit();
}

} // namespace platform::win
