#pragma once
// Folders and trees on descriptors: walking to a folder, making the folders of a path, copying a
// file, a link or a whole tree, removing a tree, and changing the mode of what was found.
//
// A path is walked once by the walk of PathWalk.h; every step after that acts relative to the
// folder it held (openat, mkdirat, unlinkat, renameat), so a folder on the way that another user
// renames or swaps for a link never moves the work elsewhere. A symbolic link on the way is
// followed only when LinkMayBeFollowed says so; any other is refused with EACCES. The work on
// trees (TreeWalk.h, TreeCopy.cpp, TreeRemove.cpp, TreeModes.cpp, TreeCount.cpp) takes the
// folder descriptors that the caller holds.
//
// Trees are walked with a fixed number of descriptors, however deep they are: a folder's
// descriptor is closed when the walk goes into a sub-folder, and reopened on the way back through
// the sub-folder's ".." (as fts does), which must then be the folder that was left (its device
// and inode are noted on the way in; otherwise the walk stops with ESTALE). Entries are opened
// with O_NOFOLLOW: a link in a tree is removed or copied as a link, never followed.
//
// What each entry point follows, creates and refuses:
//
//   entry point           links on the way     the last name                  creates
//   OpenFolder            by the link rule     by the link rule; a folder     -
//   OpenParentFolder      by the link rule     looked at, not followed; by    -
//                                              the link rule with followLast
//   CreateFolderPath      by the link rule     by the link rule; a folder     each missing folder
//   RemoveTreeAt          -                    a folder (a link: ENOTDIR)     -
//   RemoveEntryAt         -                    a link or file unlinked, a     -
//                                              folder removed as a tree
//   CopyTreeContents      -                    -                              the source's entries
//                                                                             (merged into existing
//                                                                             folders, not Fresh)
//   CopyEntryAt           -                    a regular file or a link; a    a private sibling,
//                                              folder is copied as a tree     renamed into place
//   AddOwnerWriteAt       -                    not followed (a link: left)    -
//   CountTree             -                    - (links counted as entries)   - (information only)
#include "platform/file/Descriptor.h"
#include "platform/file/PathWalk.h"

#include <fcntl.h>
#include <deque>
#include <string>
#include <string_view>
#include <sys/stat.h>

namespace platform::file {

// Opens the folder at `path` to read it (O_RDONLY | O_DIRECTORY): 0 or an errno.
int OpenFolder(const std::string& path, FileDescriptor& folder);

// Opens the folder that holds the last part of `path` (O_RDONLY | O_DIRECTORY) and gives that
// part's name: 0 or an errno (EINVAL when the path ends in "/", "." or ".."). `followLast`: a
// link at the end is followed by the link rule, and the folder and name are those of what it
// leads to (the name of nothing when it dangles). A relative path starts at `base`.
int OpenParentFolder(const std::string& path, FileDescriptor& folder, std::string& name,
                     bool followLast = false, int base = AT_FDCWD);

// Makes the folder at `path` with every missing folder on the way (`mode` less the umask), each
// made relative to the folder found before it: 0 when the last folder was made here, EEXIST
// when it existed, or an errno.
int CreateFolderPath(const std::string& path, mode_t mode = 0777);

// Opens `name` in `folder` to read it when it is a regular file: looked at before it is opened
// (opening a device may already do something), opened without following a link and without
// waiting, and looked at again; then read as every named file is read (RegularFile.h): under its
// read lock while `file` stays open, or, for a file that a killed in-place writer left torn, from
// an unnamed file holding its old contents (`status.st_size` their size, `*old` true where given).
// 0 and `file`/`status` set, or EISDIR, EINVAL (not a regular file), ELOOP (a link), ESTALE
// (replaced in between), the errors of the readers' path (ETIMEDOUT, EIO ...) or the errno of
// the open.
int OpenRegularFileAt(int folder, const std::string& name, FileDescriptor& file, struct stat& status,
                      bool* old = nullptr);

// Copies the bytes of the regular file `from` (of `size` bytes) to the empty file `to`; holes
// stay holes. 0 or an errno (EFBIG beyond the file size limit, ENOSPC ...).
int CopyFileData(int from, int to, off_t size);

// How a copy puts an entry into the target folder.
enum class CopyPlacement {
    Fresh,   // the folder was made by this copy and nobody else writes it: created in place
    New,     // into a private sibling that is renamed to the name only if nothing has it (EEXIST)
    Replace, // into a private sibling that is renamed over what has the name; the sibling is
             // flushed first when a file is replaced, so that the old file survives a crash
};

// What a copy is made for.
enum class CopyKind {
    Copy, // the copy is this user's; it keeps the set-user-ID and set-group-ID bits only where
          // it has the source's owner and group (CopyPermissions), as cp does
    Move, // a move to another file system: the copy keeps the source's owner and group where
          // this user may set them (root: always) and its access and modification times, as mv does
};

// The permission bits that a copy of the file `source` takes when it is owned by `owner` and
// `group`: the source's, without set-user-ID and set-group-ID unless the copy has both the
// source's owner and its group (a copy of another user's set-ID program must not run as its
// copier).
mode_t CopyPermissions(const struct stat& source, uid_t owner, gid_t group);

struct TreeCopyResult {
    int error = 0;      // the first failure of a folder: the copy stopped there
    int fileError = 0;  // the first failure of a file or link: the copy went on
};

// Copies everything in the open folder `source` into the open folder `target`: in each folder its
// sub-folders first, then its files and links. Made folders stay private (0700) until their
// contents are copied and then take the source's mode; files are written private and take their
// permissions (CopyPermissions) when they are whole; links are copied as links. `placement` is
// how the entries of `target` itself are put there. Fresh: every folder below is made new (one
// that exists stops the copy with EEXIST). New or Replace: `target` existed, and the copy merges
// into it: a sub-folder that has a folder of its name in the target is copied into that folder
// (which keeps its mode), whose entries are put there as `placement` says, at any depth; a file
// or link that has a folder's name stops that folder (EEXIST). Nothing is flushed.
TreeCopyResult CopyTreeContents(int source, int target, CopyPlacement placement, CopyKind kind = CopyKind::Copy);

// Copies the entry `name` of `sourceFolder` (a regular file, a link, or a folder as a whole tree)
// to `targetName` in `targetFolder`. A folder is copied into a private sibling that takes the name
// only when the whole tree is copied (never over an entry that has it: EEXIST); a file or link as
// `placement` says (Fresh is taken as New). `flush`: the copy is on the disk before it takes the
// name. 0 or an errno; on failure nothing new is left behind and what had the name stays.
int CopyEntryAt(int sourceFolder, const std::string& name, int targetFolder, const std::string& targetName,
                CopyPlacement placement, bool flush, CopyKind kind = CopyKind::Copy);

// Removes the folder `name` in `folder` with everything in it: 0 or an errno (ENOTDIR when
// it is not a folder, a link included; the errno of the first entry that could not be removed).
int RemoveTreeAt(int folder, const std::string& name);

// Removes the entry `name` in `folder`: a folder as RemoveTreeAt, anything else (a link
// included) unlinked. 0 or an errno.
int RemoveEntryAt(int folder, const std::string& name);

struct TreeCounts {
    unsigned long long bytes = 0; // the sizes of the files (links and other entries as they stand)
    long folders = 0;
    long files = 0;               // every entry that is not a folder
};

// Counts what the open folder `folder` holds, with what its sub-folders hold where `recursive`
// says so, on held folders at any depth (links are counted, never followed): 0 and `counts` set,
// or the errno of the first folder that could not be read.
int CountTree(int folder, bool recursive, TreeCounts& counts);

// Gives the entry `name` in `folder` the owner's write permission when it lacks it, and every
// entry of the tree below it when it is a folder; links are left as they are. The mode is set on
// the object that was looked at, never on what the name leads to later. 0 or the first errno.
int AddOwnerWriteAt(int folder, const std::string& name);

} // namespace platform::file
