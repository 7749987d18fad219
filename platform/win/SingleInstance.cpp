#include "platform/win/SingleInstance.h"

#include "platform/file/PathWalk.h"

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

using platform::file::FileDescriptor;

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

// The folder that `held` holds, found at `path`, when it is a private folder of this user;
// else the descriptor is closed and `why` set.
void KeepIfPrivate(const std::string& path, FileDescriptor& held, std::string& why)
{
    struct stat info {};
    if (held.Get() < 0 || ::fstat(held.Get(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        why = "the runtime folder " + path + " is not a folder";
        held.Reset(-1);
        return;
    }
    why = WhyNotPrivate(path, info);
    if (!why.empty())
        held.Reset(-1);
}

// The user's runtime folder, walked once and checked on the descriptor that the walk handed out:
// the lock file is made in that very folder, wherever its path leads by then. A link on the way
// is followed by the writers' rule (one of another user's is refused).
std::string HoldRuntimeFolder(FileDescriptor& held, std::string& why)
{
    why.clear();
    if (const char* xdg = std::getenv("XDG_RUNTIME_DIR"); xdg != nullptr && *xdg != '\0') {
        const int error = platform::file::WalkToFolder(xdg, held);
        if (error == EACCES) {
            why = std::string("the runtime folder ") + xdg + " is reached through a link or folder of another user";
            return xdg;
        }
        if (error == 0) {
            KeepIfPrivate(xdg, held, why);
            return xdg;
        }
    }
    const std::string name = "ks-runtime-" + std::to_string(getuid());
    const std::string fallback = "/tmp/" + name;
    FileDescriptor tmp;
    if (platform::file::WalkToFolder("/tmp", tmp) != 0 ||
        (::mkdirat(tmp.Get(), name.c_str(), 0700) != 0 && errno != EEXIST)) {
        why = "the runtime folder " + fallback + " cannot be made";
        held.Reset(-1);
        return fallback;
    }
    // The folder itself, never a link that stands at its name.
    held.Reset(::openat(tmp.Get(), name.c_str(), platform::file::kHoldFlags));
    KeepIfPrivate(fallback, held, why);
    return fallback;
}

} // namespace

std::string GetRuntimeFolder(std::string* refusal)
{
    FileDescriptor held;
    std::string why;
    const std::string folder = HoldRuntimeFolder(held, why);
    if (refusal != nullptr)
        *refusal = why;
    return held.Get() >= 0 ? folder : std::string();
}

SingleInstance::SingleInstance(std::string_view name)
{
    FileDescriptor folder;
    const std::string path = HoldRuntimeFolder(folder, m_refusal);
    const std::string file = std::string(name) + ".lock";
    if (folder.Get() < 0 || file.find('/') != std::string::npos)
        return;
    m_path = path + "/" + file;
    m_fd = ::openat(folder.Get(), file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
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
