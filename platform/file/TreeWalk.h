#pragma once
// The walk down a tree that the tree operations of FileTree.h share (internal to the file
// layer): one descriptor held, whatever the depth. A folder's descriptor is closed when the walk
// goes into a sub-folder and reopened on the way back through the sub-folder's "..", which must
// then be the folder that was left (its device and inode are noted on the way in; otherwise the
// walk stops with ESTALE). Entries are opened with O_NOFOLLOW: a link is never followed.
#include "platform/file/Descriptor.h"

#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace platform::file {

// Opens a folder of a tree to read it, never through a link and never waiting.
inline constexpr int kTreeFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;

struct Entry {
    std::string name;
    bool folder = false;
};

// Opens the folder above the open folder `folder` through its "..": 0 and `up` set, ESTALE when
// it is not the folder `device` and `inode` describe (the folder was moved meanwhile), or an
// errno.
[[gnu::visibility("hidden")]] int OpenFolderAbove(int folder, dev_t device, ino_t inode, FileDescriptor& up);

// The entries of the open folder without "." and "..", read through a descriptor of its own
// that is closed again. Whether an entry is a folder is taken as it stands (a link is none).
int ListFolder(int folder, std::vector<Entry>& entries);

struct Level {
    std::string name;         // its name in the folder above
    dev_t device = 0;
    ino_t inode = 0;
    mode_t mode = 0;          // its permission bits
    struct stat status {};    // the folder as it was entered
    std::vector<Entry> folders; // still to visit
    std::vector<Entry> others;
};

class TreeWalk {
public:
    // Starts at the open folder (taken over).
    int Begin(FileDescriptor top);
    int Current() const { return m_current.Get(); }
    Level& Top() { return m_levels.back(); }
    std::size_t Depth() const { return m_levels.size(); }
    // Goes into the sub-folder `name` of the current folder, not through a link.
    int Enter(const std::string& name);
    // Goes back up to the folder above, through "..", which must be the folder that was left.
    int Leave();
    // Closes the current folder (its descriptor is no longer needed).
    void Close() { m_current.Reset(-1); }

private:
    int Push(const std::string& name);

    FileDescriptor m_current;
    std::vector<Level> m_levels;
};

} // namespace platform::file
