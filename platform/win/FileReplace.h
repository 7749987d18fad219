#pragma once
// Replacing a file as a whole: the new contents go into a sibling in the file's folder, which is
// flushed to the disk, takes the old file's permissions and group (and its owner where this user
// may give it) and then takes the file's place in one rename. A reader sees the old file or the
// new one, never half of one; a failure at any step leaves the old file as it was and no sibling
// behind.
//
// A symbolic link on the way is followed only when it can be trusted: it belongs to the user who
// runs the program or to root, or it stands in a sticky folder and belongs to that folder's owner
// (the rule of the kernel's protected_symlinks). The file it names is then replaced and the link
// stays. Any other link is refused (EACCES) and nothing changes: a link that another user placed
// in a shared folder such as /tmp never makes this program write the file the link names.
// A file in the way that is not a regular file - a folder (EISDIR), a named pipe, a device or a
// socket (EINVAL) - is refused as well and never replaced or written.
#include <string>
#include <string_view>

namespace platform::win {

// Writes all bytes to the descriptor, again after an interrupting signal: 0 or an errno.
int WriteAll(int fd, std::string_view bytes);

// The file that replacing `path` would replace, with the links that may be followed followed.
// 0 and `target` set (the file may not exist yet), or an errno: EACCES for a link that may not
// be followed, EISDIR for a folder, EINVAL for another file that is not a regular file.
int ResolveReplacementTarget(const std::string& path, std::string& target);

struct FileReplaceOptions {
    // The start of the sibling's name in the file's folder; a random part follows it. Empty:
    // "." + the file's name + ".ks_", a hidden file beside it.
    std::string siblingPrefix;
    // The permissions of a file that did not exist yet; negative: those of any new file (0666
    // less the umask).
    int newFileMode = -1;
    // Where a new file could not stand for the old one - a file with further hard links, a file
    // of another user or a group this user cannot give, a folder that takes no new file - the
    // regular file is written in place instead of being refused. The new contents are complete
    // before the file is opened, so only a failure of the disk itself can leave it half written.
    // A file that is not a regular file is refused with or without this option.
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

    // 0 when the sibling exists, otherwise the errno of the step that failed.
    int Error() const { return m_error; }
    // The sibling's path; "" when Error() is set or the file is written in place.
    const std::string& SiblingPath() const { return m_sibling; }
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

    std::string m_target;
    std::string m_sibling;
    int m_error = 0;
    // What the sibling takes over from the old file (or the mode of a new one; -1: none).
    bool m_exists = false;
    unsigned m_uid = 0;
    unsigned m_gid = 0;
    int m_mode = -1;
    bool m_strict = false; // a group that cannot be kept is an error (in-place callers)
    bool m_inPlace = false;
    int m_fd = -1;           // the sibling, open for writing
    std::string m_contents;  // in place: the new contents until Commit
};

// Makes `bytes` the contents of the file at `path` as described above: 0 or an errno. EPERM and
// EACCES are both refusals: a caller that reports permissions names them as it needs.
int ReplaceFileAtomically(const std::string& path, std::string_view bytes,
                          const FileReplaceOptions& options = {});

} // namespace platform::win
