/*
 * Deletes a single entry or a whole tree, emptying each folder before it is removed from the
 * folder above. Inside a tree the first error is remembered while the remaining entries are still
 * tried; only a failed way back up ends the work early.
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

// Removes one entry of the walk's current folder that is no folder; a folder is entered.
int RemoveOne(TreeWalk& walk, const std::string& name)
{
    if (::unlinkat(walk.Current(), name.c_str(), 0) == 0 || errno == ENOENT)
        return 0;
    // Unlinking a folder gives EISDIR on Linux and EPERM by POSIX. EPERM can also come from a file
    // that may not be deleted: Enter then answers ENOTDIR, and the second unlinkat reports the
    // real error.
    if (errno != EISDIR && errno != EPERM)
        return errno;
    const int error = walk.Enter(name);
    if (error == ENOTDIR) // no longer a folder: it goes as it stands
        return ::unlinkat(walk.Current(), name.c_str(), 0) == 0 || errno == ENOENT ? 0 : errno;
    return error;
}

int RemoveContents(TreeWalk& walk)
{
    int first = 0;
    for (;;) {
        Level& level = walk.Top();
        if (!level.folders.empty() || !level.others.empty()) {
            std::vector<Entry>& from = level.others.empty() ? level.folders : level.others;
            const std::string name = std::move(from.back().name);
            from.pop_back();
            if (const int error = RemoveOne(walk, name); error != 0 && first == 0)
                first = error;
            continue;
        }
        if (walk.Depth() == 1)
            return first;
        // Copied because Leave drops the level that owns the name, and the name is needed
        // afterwards to remove the emptied folder from its parent.
        const std::string name = level.name;
        if (const int error = walk.Leave())
            return first != 0 ? first : error; // the tree moved: nothing more is touched
        if (::unlinkat(walk.Current(), name.c_str(), AT_REMOVEDIR) != 0 && errno != ENOENT && first == 0)
            first = errno;
    }
}

} // namespace

int RemoveTreeAt(int folder, const std::string& name)
{
    FileDescriptor top(::openat(folder, name.c_str(), kTreeFolderFlags));
    if (top.Get() < 0)
        return errno == ELOOP ? ENOTDIR : errno;
    TreeWalk walk;
    if (const int error = walk.Begin(std::move(top)))
        return error;
    const int error = RemoveContents(walk);
    walk.Close();
    if (::unlinkat(folder, name.c_str(), AT_REMOVEDIR) == 0)
        return 0;
    // Once the top folder is gone, errors met below it no longer count. If it stays, the first of
    // them says more than the ENOTEMPTY it led to.
    return error != 0 ? error : errno;
}

int RemoveEntryAt(int folder, const std::string& name)
{
    if (::unlinkat(folder, name.c_str(), 0) == 0)
        return 0;
    if (errno != EISDIR && errno != EPERM)
        return errno;
    return RemoveTreeAt(folder, name);
}

} // namespace platform::file
