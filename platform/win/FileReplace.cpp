#include "platform/win/FileReplace.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <random>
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

std::string ResolvedPath(const std::string& path)
{
    char* real = ::realpath(path.c_str(), nullptr);
    if (real == nullptr)
        return path; // a new file, or a link that names nothing: the path itself is replaced
    std::string resolved(real);
    std::free(real);
    return resolved;
}

std::string RandomPart()
{
    static thread_local std::mt19937 random(std::random_device{}());
    char text[9];
    std::snprintf(text, sizeof text, "%08x", static_cast<unsigned>(random()));
    return text;
}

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

int WriteInPlace(const std::string& path, std::string_view bytes)
{
    FileDescriptor fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    if (fd.Get() < 0)
        return errno;
    if (const int error = WriteAll(fd.Get(), bytes))
        return error;
    if (const int error = Flush(fd.Get()))
        return error;
    return fd.Close();
}

} // namespace

CFileReplacement::CFileReplacement(const std::string& path, const FileReplaceOptions& options)
    : m_target(ResolvedPath(path)), m_strict(options.inPlaceFallback)
{
    if (path.empty()) {
        m_error = ENOENT;
        return;
    }
    struct stat status {};
    m_exists = ::stat(m_target.c_str(), &status) == 0;
    if (m_exists) {
        m_uid = status.st_uid;
        m_gid = status.st_gid;
        m_mode = static_cast<int>(status.st_mode & 07777);
        // A new file would cut further hard links and could not keep another user's ownership.
        if (options.inPlaceFallback &&
            (!S_ISREG(status.st_mode) || status.st_nlink > 1 || status.st_uid != ::geteuid())) {
            m_error = EXDEV;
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
        folder + (options.siblingPrefix.empty() ? "." + base + ".ks_" : options.siblingPrefix));
    m_inPlace = m_error != 0 && options.inPlaceFallback;
}

CFileReplacement::~CFileReplacement()
{
    Abandon();
}

int CFileReplacement::MakeSibling(const std::string& prefix)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string candidate = prefix + RandomPart();
        FileDescriptor fd(::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
        if (fd.Get() < 0 && errno == EEXIST)
            continue;
        if (fd.Get() < 0)
            return errno;
        const int error = TakeOver(fd.Get());
        if (error != 0) {
            ::unlink(candidate.c_str());
            return error;
        }
        m_sibling = std::move(candidate);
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
    FileDescriptor fd(::open(m_sibling.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC));
    if (fd.Get() < 0)
        return errno;
    if (const int error = WriteAll(fd.Get(), bytes))
        return error;
    return fd.Close();
}

int CFileReplacement::Commit()
{
    if (m_error != 0)
        return m_error;
    if (m_sibling.empty())
        return EINVAL; // committed or abandoned already
    int error = 0;
    {
        // Opened again by name: a library that wrote the sibling may have put a new file there,
        // which must take over the old file's attributes as well.
        FileDescriptor fd(::open(m_sibling.c_str(), O_RDONLY | O_CLOEXEC));
        error = fd.Get() < 0 ? errno : TakeOver(fd.Get());
        if (error == 0)
            error = Flush(fd.Get());
        if (error == 0)
            error = fd.Close();
    }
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
    if (m_sibling.empty())
        return;
    ::unlink(m_sibling.c_str());
    m_sibling.clear();
}

int ReplaceFileAtomically(const std::string& path, std::string_view bytes,
                          const FileReplaceOptions& options)
{
    CFileReplacement replacement(path, options);
    if (replacement.m_inPlace)
        return WriteInPlace(replacement.m_target, bytes);
    if (const int error = replacement.Write(bytes))
        return error;
    return replacement.Commit();
}

} // namespace platform::win
