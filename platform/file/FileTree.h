#pragma once
// Folders and trees on descriptors: walking to a folder, making the folders of a path, copying a
// file, a link or a whole tree, removing a tree, and changing the mode of what was found.
//
// A path is walked once, part by part, from a held folder descriptor to the next; every step
// after that acts relative to the folder it found (openat, mkdirat, unlinkat, renameat), so a
// folder on the way that another user renames or swaps for a link never moves the work
// elsewhere. A symbolic link on the way is followed only when LinkMayBeFollowed says so (the
// rule of FileReplace.h); any other is refused with EACCES.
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
//   OpenParentFolder      by the link rule     not looked at; by the link     -
//                                              rule with followLast
//   CreateFolderPath      by the link rule     by the link rule; a folder     each missing folder
//   RemoveTreeAt          -                    a folder (a link: ENOTDIR)     -
//   RemoveEntryAt         -                    a link or file unlinked, a     -
//                                              folder removed as a tree
//   CopyTreeContents      -                    -                              the source's entries
//   CopyEntryAt           -                    a regular file or a link; a    a private sibling,
//                                              folder is copied as a tree     renamed into place
//   AddOwnerWriteAt       -                    not followed (a link: left)    -
#include "platform/file/Descriptor.h"

#include <fcntl.h>
#include <deque>
#include <string>
#include <string_view>
#include <sys/stat.h>

namespace platform::file {

// Whether a link that `link` describes, standing in the folder that `folder` describes, may be
// followed: it belongs to this user or to root, or it stands in a sticky folder and belongs to
// that folder's owner.
// The parts of a path in order; empty parts and "." are left out.
std::deque<std::string> PathParts(std::string_view path);

bool LinkMayBeFollowed(const struct stat& link, const struct stat& folder);

// The text of the link that the descriptor `link` (O_PATH) holds: 0 and `text` set, or an errno
// (ENAMETOOLONG beyond 64 KiB).
int ReadLinkText(int link, std::string& text);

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
// waiting, and looked at again. 0 and `file`/`status` set, or EISDIR, EINVAL (not a regular
// file), ELOOP (a link), ESTALE (replaced in between) or the errno of the open.
int OpenRegularFileAt(int folder, const std::string& name, FileDescriptor& file, struct stat& status);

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

struct TreeCopyResult {
    int error = 0;      // the first failure of a folder: the copy stopped there
    int fileError = 0;  // the first failure of a file or link: the copy went on
};

// Copies everything in the open folder `source` into the open folder `target`: in each folder its
// sub-folders first (each made new: one that exists stops the copy with EEXIST), then its files
// and links. Made folders stay private (0700) until their contents are copied and then take the
// source's mode; files are written private and take the source's permission bits when they are
// whole; links are copied as links. `placement` is how the entries of `target` itself are put
// there (entries below it are always Fresh). Nothing is flushed.
TreeCopyResult CopyTreeContents(int source, int target, CopyPlacement placement);

// Copies the entry `name` of `sourceFolder` (a regular file, a link, or a folder as a whole tree)
// to `targetName` in `targetFolder`. A folder is copied into a private sibling that takes the name
// only when the whole tree is copied (never over an entry that has it: EEXIST); a file or link as
// `placement` says (Fresh is taken as New). `flush`: the copy is on the disk before it takes the
// name. 0 or an errno; on failure nothing new is left behind and what had the name stays.
int CopyEntryAt(int sourceFolder, const std::string& name, int targetFolder, const std::string& targetName,
                CopyPlacement placement, bool flush);

// Removes the folder `name` in `folder` with everything in it: 0 or an errno (ENOTDIR when
// it is not a folder, a link included; the errno of the first entry that could not be removed).
int RemoveTreeAt(int folder, const std::string& name);

// Removes the entry `name` in `folder`: a folder as RemoveTreeAt, anything else (a link
// included) unlinked. 0 or an errno.
int RemoveEntryAt(int folder, const std::string& name);

// Gives the entry `name` in `folder` the owner's write permission when it lacks it, and every
// entry of the tree below it when it is a folder; links are left as they are. The mode is set on
// the object that was looked at, never on what the name leads to later. 0 or the first errno.
int AddOwnerWriteAt(int folder, const std::string& name);

} // namespace platform::file
