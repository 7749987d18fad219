#pragma once
// Replacing a file as a whole: the new contents go into a sibling in the file's folder, which is
// flushed to the disk, takes the old file's permissions and group (and its owner where this user
// may give it) and then takes the file's place in one rename. A reader sees the old file or the
// new one, never half of one; a failure at any step leaves the old file as it was and no sibling
// behind.
//
// The path is walked once, part by part, on descriptors: the file's folder is held open from
// then on, the sibling is created in it (never a file that was there, never through a link) and
// renamed within it. A folder or link that another user renames or swaps meanwhile does not move
// the work elsewhere, and any path that could be created can be replaced, however long.
//
// A symbolic link on the way is followed only when it can be trusted: it belongs to the user who
// runs the program or to root, or it stands in a sticky folder and belongs to that folder's owner
// (the rule of the kernel's protected_symlinks). The file it names is then replaced and the link
// stays. Any other link is refused (EACCES) and nothing changes: a link that another user placed
// in a shared folder such as /tmp never makes this program write the file the link names.
// Likewise a file of another user in a sticky folder that everybody may write (such as /tmp),
// unless the folder is that user's (the rule of the kernel's protected_regular): it is neither
// replaced nor written (EACCES), so that a file planted there never becomes this program's
// output under the planter's ownership.
// A file in the way that is not a regular file - a folder (EISDIR), a named pipe, a device or a
// socket (EINVAL) - is refused as well and never replaced or written.
#include <string>
#include <string_view>

namespace platform::file {

// Writes all bytes to the descriptor, again after an interrupting signal: 0 or an errno.
int WriteAll(int fd, std::string_view bytes);

// Why a replacement was refused with EACCES.
enum class ReplacementRefusal {
    None,
    ForeignLink,   // a symbolic link that may not be followed
    ForeignFile,   // another user's file in a shared sticky folder
    FolderDenied,  // a folder on the way that this user may not search
};

// The file that replacing `path` would replace, with the links that may be followed followed.
// 0 and `target` set (the file may not exist yet), or an errno: EACCES for a refusal (`why`, if
// given, tells which), EISDIR for a folder, EINVAL for another file that is not a regular file.
int ResolveReplacementTarget(const std::string& path, std::string& target,
                             ReplacementRefusal* why = nullptr);

// Opens the file that replacing `path` would replace, by the same rules, to write it in place:
// created when it does not exist (mode less the umask; where a link that may be followed points
// to nothing, the file it names is created), never through a link at its end that came after the
// check, without waiting, and only when it is a regular file. `flags`: O_WRONLY or O_RDWR, with O_APPEND and
// O_TRUNC as needed (the file is emptied only once it is known to be a regular file). The
// descriptor (close-on-exec, blocking), or -1 with errno set as ResolveReplacementTarget says.
int OpenFileForWriting(const std::string& path, int flags, int mode = 0666,
                       ReplacementRefusal* why = nullptr);

struct FileReplaceOptions {
    // The start of the sibling's name in the file's folder; a random part follows it. Empty:
    // "." + the file's name + ".ks_", a hidden file beside it (the name shortened so that the
    // sibling's name fits wherever the file's name fits).
    std::string siblingPrefix;
    // The permissions of a file that did not exist yet; negative: those of any new file (0666
    // less the umask).
    int newFileMode = -1;
    // Where a new file could not stand for the old one - a file with further hard links, a file
    // of another user or a group this user cannot give, a folder that takes no new file - the
    // regular file is written in place instead of being refused. The new contents are complete
    // before the file is touched; the room for them is checked first (the file size limit, and
    // the disk space reserved where the file system can), and on any failure while it is written
    // the old contents are put back. A file that this user may not read back is not written in
    // place (EACCES): its old contents could not be restored. A file that is not a regular file
    // is refused with or without this option.
    bool inPlaceFallback = false;
    // The sibling is locked (flock LOCK_EX) as soon as it exists, before a byte is written: a
    // cleaner of leftover siblings removes only those it can lock itself. A sibling removed
    // between its creation and the lock is made again.
    bool lockSibling = false;
};

// A sibling that is to take a file's place. It is created new (never a file that was there) and
// written only through the one descriptor that created it: the new contents may come in any
// number of Write calls, or through Descriptor(). Without Commit() the sibling is removed again.
// In place (inPlaceFallback), the contents are gathered and written into the file on Commit.
class CFileReplacement {
public:
    explicit CFileReplacement(const std::string& path, const FileReplaceOptions& options = {});
    ~CFileReplacement();
    CFileReplacement(const CFileReplacement&) = delete;
    CFileReplacement& operator=(const CFileReplacement&) = delete;

    // 0 when the sibling exists (or the file is written in place), otherwise the errno of the
    // step that failed.
    int Error() const { return m_error; }
    // Why Error() is EACCES.
    ReplacementRefusal Refusal() const { return m_refusal; }
    // The sibling's path; "" when Error() is set or the file is written in place.
    const std::string& SiblingPath() const { return m_sibling; }
    // The sibling's name in its folder, and the folder's descriptor (O_PATH, owned here): for
    // work relative to the folder, such as removing the sibling from a signal handler.
    const std::string& SiblingName() const { return m_siblingName; }
    int FolderDescriptor() const { return m_folder; }
    // The sibling's descriptor, open for writing (the caller does not close it); -1 when Error()
    // is set or the file is written in place.
    int Descriptor() const { return m_fd; }
    // The file that is replaced: ResolveReplacementTarget's answer for the given path.
    const std::string& TargetPath() const { return m_target; }

    // Appends to the new contents: 0 or an errno.
    int Write(std::string_view bytes);
    // Flushes the sibling and renames it over the file: 0 or an errno (the sibling is then
    // removed and the old file stays). A sibling whose name no longer leads to the file written
    // here (removed or replaced meanwhile) is not renamed: ESTALE.
    int Commit();
    // Removes the sibling; the old file stays.
    void Abandon() noexcept;

private:
    int MakeSibling(const std::string& prefix, bool lock);
    int TakeOver(int fd) const;
    int CloseSibling() noexcept;
    bool SiblingIsOurs() const;
    int CommitInPlace();

    std::string m_target;
    std::string m_name;        // the file's name in its folder
    std::string m_sibling;
    std::string m_siblingName;
    int m_folder = -1;         // the file's folder (O_PATH)
    int m_error = 0;
    ReplacementRefusal m_refusal = ReplacementRefusal::None;
    // What the sibling takes over from the old file (or the mode of a new one; -1: none).
    bool m_exists = false;
    unsigned m_uid = 0;
    unsigned m_gid = 0;
    int m_mode = -1;
    unsigned long long m_device = 0; // the old file, as it was found
    unsigned long long m_inode = 0;
    bool m_strict = false; // a group that cannot be kept is an error (in-place callers)
    bool m_inPlace = false;
    int m_fd = -1;           // the sibling, open for writing
    std::string m_contents;  // in place: the new contents until Commit
};

// Makes `bytes` the contents of the file at `path` as described above: 0 or an errno. EPERM and
// EACCES are both refusals: a caller that reports permissions names them as it needs.
int ReplaceFileAtomically(const std::string& path, std::string_view bytes,
                          const FileReplaceOptions& options = {});

} // namespace platform::file
