/*
 * Opens folders and regular files for the tree work, and makes the missing folders of a path. The
 * path functions first walk to a held folder, and the two that hand out a folder then reopen it
 * for reading. Opening a file starts from a folder descriptor and a name instead, and checks the
 * entry both before and after the open. Failures come back as errno values.
 */
#include "platform/file/FileTree.h"
#include "platform/file/RegularFile.h"
#include "platform/file/FileReplace.h"
#include "platform/file/TreeWalk.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace platform::file {

int OpenFolder(const std::string& path, FileDescriptor& folder)
{
    FileDescriptor held;
    if (const int error = WalkToFolder(path, held))
        return error;
    return OpenHeldFolder(held.Get(), folder);
}

int OpenParentFolder(const std::string& path, FileDescriptor& folder, std::string& name, bool followLast, int base)
{
    WalkOptions options;
    options.followLast = followLast;
    options.base = base;
    HeldName held;
    if (const int error = WalkToName(path, held, options))
        return error == EISDIR ? EINVAL : error;
    if (const int error = OpenHeldFolder(held.folder.Get(), folder))
        return error;
    // Set only after both steps succeeded, so a failure leaves the caller's name as it was.
    name = std::move(held.name);
    return 0;
}

int CreateFolderPath(const std::string& path, mode_t mode)
{
    WalkOptions options;
    options.makeFolders = true;
    options.folderMode = mode;
    FileDescriptor held;
    bool made = false;
    if (const int error = WalkToFolder(path, held, options, &made))
        return error;
    // The walk succeeds either way, so a caller that only needs the folder to be there must accept
    // EEXIST too.
    return made ? 0 : EEXIST;
}

int OpenRegularFileAt(int folder, const std::string& name, FileDescriptor& file, struct stat& status, bool* old)
{
    struct stat seen {};
    if (::fstatat(folder, name.c_str(), &seen, AT_SYMLINK_NOFOLLOW) != 0)
        return errno;
    if (S_ISLNK(seen.st_mode))
        return ELOOP;
    if (!S_ISREG(seen.st_mode))
        return S_ISDIR(seen.st_mode) ? EISDIR : EINVAL;
    // The name may change hands after the look above: O_NONBLOCK keeps a FIFO put there from
    // blocking the open, and O_NOFOLLOW refuses a link.
    FileDescriptor fd(::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (fd.Get() < 0)
        return errno;
    if (::fstat(fd.Get(), &status) != 0)
        return errno;
    if (status.st_dev != seen.st_dev || status.st_ino != seen.st_ino)
        return ESTALE;
    // Non-blocking mode was wanted for the open alone.
    const int flags = ::fcntl(fd.Get(), F_GETFL);
    if (flags < 0 || ::fcntl(fd.Get(), F_SETFL, flags & ~O_NONBLOCK) != 0)
        return errno;
    // Read as every named file is read: under its read lock, or from the old contents that a
    // killed in-place writer's journal holds.
    if (const int error = TakeReadersView(fd, status, kNoReadBound, ReadLock::WhileOpen, old))
        return error;
    // On any earlier error the caller's descriptor is untouched, though status may already be
    // overwritten.
    file = std::move(fd);
    return 0;
}

} // namespace platform::file
