#include "platform/win/SingleInstance.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::win {
namespace {

bool IsFolder(const std::string& path)
{
    struct stat info {};
    return !path.empty() && stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// A private folder of the user: owned by them, not writable by group or others.
bool IsPrivateFolder(const std::string& path)
{
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        return false;
    return info.st_uid == getuid() && (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

} // namespace

std::string GetRuntimeFolder()
{
    if (const char* xdg = std::getenv("XDG_RUNTIME_DIR"); xdg != nullptr && IsFolder(xdg))
        return xdg;
    const std::string fallback = "/tmp/ks-runtime-" + std::to_string(getuid());
    if (mkdir(fallback.c_str(), 0700) != 0 && errno != EEXIST)
        return {};
    return IsPrivateFolder(fallback) ? fallback : std::string();
}

SingleInstance::SingleInstance(std::string_view name)
{
    const std::string folder = GetRuntimeFolder();
    if (folder.empty())
        return;
    m_path = folder + "/" + std::string(name) + ".lock";
    m_fd = open(m_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (m_fd < 0)
        return;
    int rc;
    do
        rc = flock(m_fd, LOCK_EX | LOCK_NB);
    while (rc != 0 && errno == EINTR);
    if (rc == 0)
        return;
    m_alreadyRunning = errno == EWOULDBLOCK;
    if (!m_alreadyRunning) {
        close(m_fd);
        m_fd = -1;
    }
}

SingleInstance::~SingleInstance()
{
    // Closing the descriptor releases the lock; the file stays for the next start.
    if (m_fd >= 0)
        close(m_fd);
}

} // namespace platform::win
