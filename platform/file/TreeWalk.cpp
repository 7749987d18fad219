/*
 * Moves through a folder tree with one current descriptor and a stack of levels that hold each
 * folder's identity and its entries still to handle. Enter pushes a freshly listed level, and
 * Leave pops one after checking the folder above against the level beneath. When either fails, the
 * descriptor and the stack stay as they were, so they still describe the same folder.
 */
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

int ListFolder(int folder, std::vector<Entry>& entries)
{
    // Opened anew rather than duplicated: a duplicate would share its read position with `folder`.
    const int listed = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listed < 0)
        return errno;
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::fdopendir(listed), ::closedir);
    if (!dir) {
        // A failed fdopendir does not take the descriptor over, so it is closed here; errno is
        // saved first because close may change it.
        const int error = errno;
        ::close(listed);
        return error;
    }
    // readdir returns null both at the end and on failure, and only errno tells them apart, so it
    // is cleared again after each entry added.
    errno = 0;
    while (const dirent* item = ::readdir(dir.get())) {
        const std::string_view name = item->d_name;
        if (name == "." || name == "..")
            continue;
        bool isFolder = item->d_type == DT_DIR;
        // Some file systems give no type in the listing. If the entry cannot be looked at either,
        // it counts as no folder.
        if (item->d_type == DT_UNKNOWN) {
            struct stat status {};
            isFolder = ::fstatat(folder, item->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(status.st_mode);
        }
        entries.push_back({std::string(name), isFolder});
        errno = 0;
    }
    return errno;
}


int TreeWalk::Push(const std::string& name)
{
    struct stat status {};
    if (::fstat(m_current.Get(), &status) != 0)
        return errno;
    Level level;
    level.name = name;
    level.device = status.st_dev;
    level.inode = status.st_ino;
    level.mode = status.st_mode & 07777;
    level.status = status;
    std::vector<Entry> entries;
    if (const int error = ListFolder(m_current.Get(), entries))
        return error;
    for (Entry& entry : entries)
        (entry.folder ? level.folders : level.others).push_back(std::move(entry));
    // Visited from the back: keep the listing's order.
    std::reverse(level.folders.begin(), level.folders.end());
    m_levels.push_back(std::move(level));
    return 0;
}

int TreeWalk::Begin(FileDescriptor top)
{
    // If Push fails, no level exists, and Top must not be called.
    m_current = std::move(top);
    m_levels.clear();
    return Push("");
}

int TreeWalk::Enter(const std::string& name)
{
    FileDescriptor sub(::openat(m_current.Get(), name.c_str(), kTreeFolderFlags));
    if (sub.Get() < 0)
        return errno == ELOOP ? ENOTDIR : errno;
    // Kept open until the new level is complete, so that a failed Push can put it back.
    FileDescriptor previous = std::move(m_current);
    m_current = std::move(sub);
    if (const int error = Push(name)) {
        m_current = std::move(previous);
        return error;
    }
    return 0;
}

int OpenFolderAbove(int folder, dev_t device, ino_t inode, FileDescriptor& up)
{
    FileDescriptor opened(::openat(folder, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (opened.Get() < 0)
        return errno;
    struct stat status {};
    if (::fstat(opened.Get(), &status) != 0)
        return errno;
    if (status.st_dev != device || status.st_ino != inode)
        return ESTALE; // the folder was moved meanwhile: its ".." is another folder
    up = std::move(opened);
    return 0;
}

int TreeWalk::Leave()
{
    if (m_levels.size() < 2)
        return EINVAL;
    const Level& above = m_levels[m_levels.size() - 2];
    FileDescriptor up;
    if (const int error = OpenFolderAbove(m_current.Get(), above.device, above.inode, up))
        return error;
    m_current = std::move(up);
    m_levels.pop_back();
    return 0;
}


} // namespace platform::file
