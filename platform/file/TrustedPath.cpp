/*
 * Checks who owns and who may write each step of an absolute path, and reads environment variables
 * that hold such paths. WhyNotTrusted takes the path prefix by prefix, judging what each one leads
 * to and then the folders that really contain it, up to the root. The checks return an empty
 * string for a pass and otherwise the reason in words, which TrustedVariable hands to
 * ReportUntrusted before it drops the value.
 */
#include "platform/file/TrustedPath.h"

#include "platform/file/PathWalk.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::file {
namespace {

std::string Mode(const struct stat& status)
{
    // The mask leaves at most four octal digits, so the text fits with its terminator: 0775 gives
    // "0775", a sticky 01777 gives "1777".
    char text[8];
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(status.st_mode & 07777));
    return text;
}

// Why the file or folder that `status` describes fails the rule ("" when it passes).
std::string WhyNotTrustedItem(const struct stat& status, const std::string& shown)
{
    const uid_t user = ::geteuid();
    if (status.st_uid != 0 && status.st_uid != user)
        return shown + " belongs to user " + std::to_string(status.st_uid) + ", neither to root nor to this user (" +
               std::to_string(user) + ")";
    // Write permission for the group is enough to fail, as with mode 0775. A sticky folder such as
    // 1777 passes, since users there cannot delete or rename what others own; on a file the sticky
    // bit changes nothing.
    const bool othersWrite = (status.st_mode & (S_IWGRP | S_IWOTH)) != 0;
    const bool sticky = S_ISDIR(status.st_mode) && (status.st_mode & S_ISVTX) != 0;
    if (othersWrite && !sticky)
        return shown + " may be written by other users (mode " + Mode(status) + ")";
    return {};
}

// Checks the folder that `held` (O_PATH) holds and every folder that it really lies in, up to "/".
std::string WhyNotTrustedFolders(FileDescriptor held, const std::string& shown)
{
    // Climbs from the descriptor through ".." instead of shortening the path text, so the folders
    // behind a link are the ones checked. The limit guarantees an end, and reaching it counts as a
    // failure, as does a descriptor that is not open.
    for (int depth = 0; held.Get() >= 0 && depth < 4096; ++depth) {
        struct stat status {};
        if (::fstat(held.Get(), &status) != 0)
            return "a folder above " + shown + " cannot be looked at";
        const std::string why = WhyNotTrustedItem(status, depth == 0 ? "the folder of " + shown : "a folder above " + shown);
        if (!why.empty())
            return why;
        FileDescriptor up(::openat(held.Get(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
        struct stat above {};
        if (up.Get() < 0 || ::fstat(up.Get(), &above) != 0)
            return "a folder above " + shown + " cannot be looked at";
        // The ".." of the root is the root itself, so the same device and inode twice mark the
        // top.
        if (above.st_dev == status.st_dev && above.st_ino == status.st_ino)
            return {}; // "/"
        held = std::move(up);
    }
    return "the folders above " + shown + " cannot be looked at";
}

// Checks what the walk to `prefix` finds ("" also when it does not exist: this user makes it).
// `missing` is set when nothing has the name.
std::string WhyNotTrustedPrefix(const std::string& prefix, bool& missing)
{
    WalkOptions options;
    options.followLast = true;
    HeldName held;
    int error = WalkToName(prefix, held, options);
    // For a folder the check starts at the folder itself, reached by a second walk; for other
    // objects it starts at the item and goes on with the folder holding it.
    if (error == EISDIR) {
        FileDescriptor folder;
        error = WalkToFolder(prefix, folder);
        if (error == 0)
            return WhyNotTrustedFolders(std::move(folder), prefix);
    }
    if (error == ENOENT) {
        missing = true;
        return {};
    }
    if (error == EACCES && held.refusal == WalkRefusal::ForeignLink)
        return prefix + " is reached through a link of another user";
    if (error != 0)
        return prefix + " cannot be reached (" + std::strerror(error) + ")";
    if (!held.exists) {
        missing = true;
        return {};
    }
    if (std::string why = WhyNotTrustedItem(held.status, prefix); !why.empty())
        return why;
    return WhyNotTrustedFolders(std::move(held.folder), prefix);
}

} // namespace

std::string WhyNotTrusted(const std::string& path)
{
    if (path.empty() || path[0] != '/')
        return "\"" + path + "\" is not an absolute path";
    // With the parts "a" and "b" this checks "/a" and then "/a/b", so a link in the middle is
    // judged where it leads, not only the end of the path.
    std::string prefix;
    for (const std::string& part : PathParts(path)) {
        prefix += "/" + part;
        bool missing = false;
        if (std::string why = WhyNotTrustedPrefix(prefix, missing); !why.empty())
            return why;
        // Nothing can exist below a missing name, so the path passes on the prefixes checked so
        // far.
        if (missing)
            return {};
    }
    // A path without parts, such as "/", never entered the loop, so the root is checked here.
    if (prefix.empty()) {
        bool missing = false;
        return WhyNotTrustedPrefix("/", missing);
    }
    return {};
}

void ReportUntrusted(const char* variable, const std::string& why, const std::string& instead)
{
    static std::mutex lock;
    // Holds whole lines, so a variable is reported again when its reason or replacement differs.
    static std::set<std::string> reported;
    const std::string line = std::string(variable) + " is " +
                             (instead.empty() ? std::string("refused") : "ignored (" + instead + " is used instead)") +
                             ": " + why + "\n";
    {
        // Held only for the set: the write below happens without the lock, so a slow standard
        // error does not block other threads here.
        const std::lock_guard guard(lock);
        if (!reported.insert(line).second)
            return;
    }
    [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, line.data(), line.size());
}

std::optional<std::string> TrustedVariable(const char* variable, const std::string& instead)
{
    const char* value = std::getenv(variable);
    if (value == nullptr || value[0] == '\0')
        return std::nullopt;
    // Copied so that the string checked is the one returned, even if the environment changes in
    // between.
    const std::string path = value;
    if (const std::string why = WhyNotTrusted(path); !why.empty()) {
        ReportUntrusted(variable, why, instead);
        return std::nullopt;
    }
    return path;
}

} // namespace platform::file
