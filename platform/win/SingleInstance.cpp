#include "platform/win/SingleInstance.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::win {
namespace {

// Why the folder `info` describes is not a private folder of this user; empty when it is one.
std::string WhyNotPrivate(const std::string& path, const struct stat& info)
{
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(info.st_mode & 07777));
    const std::string what = "the runtime folder " + path;
    if (info.st_uid != getuid())
        return what + " belongs to user " + std::to_string(info.st_uid) + ", not to this user (" +
               std::to_string(getuid()) + ")";
    if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return what + " may be written by other users (mode " + mode + ")";
    return {};
}

// The folder at `path` when it is a private folder of this user; else empty and `why` set.
// `followLink`: the path may be a link to the folder (an environment setting), else it must be
// the folder itself.
std::string PrivateFolder(const std::string& path, bool followLink, std::string& why)
{
    struct stat info {};
    const int rc = followLink ? stat(path.c_str(), &info) : lstat(path.c_str(), &info);
    if (rc != 0 || !S_ISDIR(info.st_mode)) {
        why = "the runtime folder " + path + " is not a folder";
        return {};
    }
    why = WhyNotPrivate(path, info);
    return why.empty() ? path : std::string();
}

bool IsFolder(const std::string& path)
{
    struct stat info {};
    return !path.empty() && stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

} // namespace

std::string GetRuntimeFolder(std::string* refusal)
{
    std::string why;
    std::string folder;
    if (const char* xdg = std::getenv("XDG_RUNTIME_DIR"); xdg != nullptr && IsFolder(xdg)) {
        folder = PrivateFolder(xdg, true, why);
    } else {
        const std::string fallback = "/tmp/ks-runtime-" + std::to_string(getuid());
        if (mkdir(fallback.c_str(), 0700) != 0 && errno != EEXIST)
            why = "the runtime folder " + fallback + " cannot be made";
        else
            folder = PrivateFolder(fallback, false, why);
    }
    if (refusal != nullptr)
        *refusal = folder.empty() ? why : std::string();
    return folder;
}

SingleInstance::SingleInstance(std::string_view name)
{
    const std::string folder = GetRuntimeFolder(&m_refusal);
    if (folder.empty())
        return;
    m_path = folder + "/" + std::string(name) + ".lock";
    m_fd = open(m_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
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
