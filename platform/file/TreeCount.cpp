/*
 * Totals the folders, other entries and bytes below an open folder, using a loop over the walk's
 * levels instead of a recursive call. A folder is counted from the listing of the folder above it,
 * so the starting folder is not in the total. The sums are added to what `counts` already holds,
 * and an error leaves them as far as they got.
 */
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
#include <unistd.h>
#include <utility>
#include <vector>

namespace platform::file {

namespace {

// Counts the entries of the walk's current folder, which it has just entered.
int CountLevel(TreeWalk& walk, TreeCounts& counts)
{
    Level& level = walk.Top();
    counts.folders += static_cast<long>(level.folders.size());
    for (const Entry& entry : level.others) {
        struct stat status {};
        if (::fstatat(walk.Current(), entry.name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno == ENOENT)
                continue; // gone since it was listed
            return errno;
        }
        ++counts.files;
        counts.bytes += static_cast<unsigned long long>(status.st_size);
    }
    level.others.clear();
    return 0;
}

} // namespace

int CountTree(int folder, bool recursive, TreeCounts& counts)
{
    // The walk takes over and closes its descriptor, so it gets one of its own and the caller's
    // `folder` stays open.
    FileDescriptor top(::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (top.Get() < 0)
        return errno;
    TreeWalk walk;
    if (const int error = walk.Begin(std::move(top)))
        return error;
    if (const int error = CountLevel(walk, counts))
        return error;
    for (;;) {
        Level& level = walk.Top();
        if (recursive && !level.folders.empty()) {
            // Moved out and popped before Enter, which may grow the vector of levels and leave
            // `level` dangling; a folder that has vanished is also not tried twice.
            const std::string name = std::move(level.folders.back().name);
            level.folders.pop_back();
            const int error = walk.Enter(name);
            if (error == ENOENT)
                continue; // gone since it was listed
            if (error != 0)
                return error;
            if (const int counted = CountLevel(walk, counts))
                return counted;
            continue;
        }
        if (walk.Depth() == 1)
            return 0;
        if (const int error = walk.Leave())
            return error;
    }
}

} // namespace platform::file
