#pragma once
// The one walk of a path in the file layer. Every entry point that writes, creates, removes,
// locks or changes a file, or reads what it will later write, walks its path here once and then
// acts only relative to what the walk handed out: the held folder (a descriptor) and the last
// name in it. A folder or link on the way that another user renames or swaps afterwards does not
// move the work elsewhere, and any path that could be created can be walked, however long.
//
// The path is walked part by part from "/" (or the current folder) on descriptors that only name
// what they hold (O_PATH, never following a link by themselves). A symbolic link on the way is
// followed by the link rule:
//   Trusted  it belongs to the user who runs the program or to root, or it stands in a sticky
//            folder and belongs to that folder's owner (the rule of the kernel's
//            protected_symlinks); any other link is refused (EACCES, WalkRefusal::ForeignLink).
//   Any      every link is followed (readers of files that a user names).
// At most kMaxLinks links are followed on one walk (ELOOP beyond), as the kernel does.
//
// ".." leads back to the folder that the walk held before it went down into the folder it holds
// (also when the way down was through a link), checked by device and inode: a folder on the way
// that another user moved elsewhere meanwhile ends the walk with ESTALE instead of taking it to
// the folder's new place. Above where the walk started, ".." is the kernel's.
#include "platform/file/Descriptor.h"

#include <deque>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <sys/stat.h>

namespace platform::file {

// How a walked name or folder is held: it names the object without opening it, and a link is
// held as the link.
inline constexpr int kHoldFlags = O_PATH | O_NOFOLLOW | O_CLOEXEC;

// Why a walk (or what acts on its result) was refused with EACCES.
enum class WalkRefusal {
    None,
    ForeignLink,   // a symbolic link that may not be followed
    ForeignFile,   // another user's file in a shared sticky folder
    FolderDenied,  // a folder on the way that this user may not search
};

enum class LinkRule { Trusted, Any };

// Whether a link that `link` describes, standing in the folder that `folder` describes, may be
// followed by the Trusted rule: it belongs to this user or to root, or it stands in a sticky
// folder and belongs to that folder's owner.
bool LinkMayBeFollowed(const struct stat& link, const struct stat& folder);

// The parts of a path in order; empty parts and "." are left out.
std::deque<std::string> PathParts(std::string_view path);

// The folder part of a path as written, without the separator before the last part: "a/b" of
// "a/b/c", "/" of "/c", "" of "c" (no folder part).
std::string FolderOfPath(std::string_view path);

// `name` in the folder `folder` as a path ("" is the current folder).
std::string JoinPath(const std::string& folder, const std::string& name);

// The text of the link that the descriptor `link` (O_PATH) holds: 0 and `text` set, or an errno
// (ENAMETOOLONG beyond 64 KiB).
int ReadLinkText(int link, std::string& text);

struct WalkOptions {
    LinkRule links = LinkRule::Trusted;
    // A link that is the last part is followed (by the rule): the held folder and the name are
    // those of what it leads to (the name of nothing when it dangles).
    bool followLast = false;
    // Each missing folder on the way is made (`folderMode` less the umask), relative to the
    // folder found before it; one that another process made meanwhile is taken as found.
    bool makeFolders = false;
    mode_t folderMode = 0777;
    // Where a relative path starts (a folder descriptor, or AT_FDCWD).
    int base = AT_FDCWD;
};

// What a walk to a name handed out.
struct HeldName {
    FileDescriptor folder;   // the folder that holds the name (O_PATH)
    std::string folderPath;  // that folder's path as walked (for messages and names only)
    std::string name;        // the last name; it may not exist
    bool exists = false;     // something has the name (`status` describes it, a link as a link)
    bool throughLink = false; // the name was reached through a link at the end of the path
    struct stat status {};
    WalkRefusal refusal = WalkRefusal::None;

    // The name's path as walked (for messages and names only).
    std::string Path() const;
    // A second hold of the same folder and name.
    int CopyTo(HeldName& other) const;
};

// Walks to the folder of the last part of `path` and looks at that part: 0 and `out` set, or an
// errno: EISDIR when the path names a folder by its form ("/", "a/", "a/.", "a/.."), ENOENT when
// a folder on the way does not exist, ENOTDIR, ELOOP, EACCES (`out.refusal` says why), ESTALE
// (a folder left by ".." was moved meanwhile).
int WalkToName(const std::string& path, HeldName& out, const WalkOptions& options = {});

// Walks to the folder that `path` names, all of it folders (a link at the end is followed by the
// rule): 0 and `folder` held (O_PATH), or an errno. `made` (if given) tells whether the last
// folder was made by this walk (WalkOptions::makeFolders).
int WalkToFolder(const std::string& path, FileDescriptor& folder, const WalkOptions& options = {},
                 bool* made = nullptr);

// Opens the held folder `held` to read it (O_RDONLY | O_DIRECTORY): 0 and `folder` set, or an errno.
int OpenHeldFolder(int held, FileDescriptor& folder);

} // namespace platform::file
