#include "platform/file/FileTree.h"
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
#include <sys/syscall.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace platform::file {

namespace {

// Gives the object that `held` (O_PATH, not a link) names the mode: the mode goes to that object,
// whatever its name leads to by now. Through fchmodat2 on the descriptor itself, or, on a kernel
// without it, through the process's own name of the descriptor in /proc/self/fd (walked there).
int ChangeHeldMode(int held, mode_t mode)
{
    constexpr long kFchmodat2 = 452; // the same number on every architecture
    if (::syscall(kFchmodat2, held, "", mode, AT_EMPTY_PATH) == 0)
        return 0;
    if (errno != ENOSYS && errno != EINVAL)
        return errno;
    FileDescriptor descriptors;
    if (const int error = WalkToFolder("/proc/self/fd", descriptors))
        return error;
    return ::fchmodat(descriptors.Get(), std::to_string(held).c_str(), mode, 0) == 0 ? 0 : errno;
}

// Adds the owner's write permission to the entry `name` of `folder` when it lacks it; `status`
// receives what was found (st_mode 0 when nothing was).
int AddOwnerWriteOne(int folder, const std::string& name, struct stat& status)
{
    status = {};
    FileDescriptor held(::openat(folder, name.c_str(), kHoldFlags));
    if (held.Get() < 0)
        return errno;
    if (::fstat(held.Get(), &status) != 0)
        return errno;
    if (S_ISLNK(status.st_mode) || (status.st_mode & S_IWUSR) != 0)
        return 0; // a link has no permissions of its own
    return ChangeHeldMode(held.Get(), (status.st_mode & 07777) | S_IWUSR);
}

// Goes into the folder `name` of the walk's current folder when it is the folder that `found`
// describes (and not one put in its place since).
int EnterFound(TreeWalk& walk, const std::string& name, const struct stat& found)
{
    if (!S_ISDIR(found.st_mode))
        return 0;
    if (const int error = walk.Enter(name))
        return error;
    if (walk.Top().device == found.st_dev && walk.Top().inode == found.st_ino)
        return 0;
    walk.Leave();
    return ESTALE;
}

int AddOwnerWriteBelow(TreeWalk& walk)
{
    int first = 0;
    const auto note = [&first](int error) {
        if (error != 0 && first == 0)
            first = error;
    };
    for (;;) {
        Level& level = walk.Top();
        std::vector<Entry>& from = level.others.empty() ? level.folders : level.others;
        if (!from.empty()) {
            const std::string name = std::move(from.back().name);
            from.pop_back();
            struct stat found {};
            note(AddOwnerWriteOne(walk.Current(), name, found));
            note(EnterFound(walk, name, found));
            continue;
        }
        if (walk.Depth() == 1)
            return first;
        if (const int error = walk.Leave())
            return first != 0 ? first : error;
    }
}

} // namespace

int AddOwnerWriteAt(int folder, const std::string& name)
{
    struct stat found {};
    const int error = AddOwnerWriteOne(folder, name, found);
    if (!S_ISDIR(found.st_mode))
        return error;
    FileDescriptor top(::openat(folder, name.c_str(), kTreeFolderFlags));
    struct stat opened {};
    int below = top.Get() < 0 || ::fstat(top.Get(), &opened) != 0 ? errno : 0;
    if (below == 0 && (opened.st_dev != found.st_dev || opened.st_ino != found.st_ino))
        below = ESTALE;
    TreeWalk walk;
    if (below == 0)
        below = walk.Begin(std::move(top));
    if (below == 0)
        below = AddOwnerWriteBelow(walk);
    return error != 0 ? error : below;
}

} // namespace platform::file
