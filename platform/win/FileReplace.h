#pragma once
// Replacing a file as a whole: the new contents go into a sibling in the file's folder, which is
// flushed to the disk, takes the old file's permissions and group (and its owner where this user
// may give it) and then takes the file's place in one rename. A reader sees the old file or the
// new one, never half of one; a failure at any step leaves the old file as it was and no sibling
// behind.
//
// A symbolic link is followed: the file it names is replaced and the link stays.
#include <string>
#include <string_view>

namespace platform::win {

struct FileReplaceOptions {
    // The start of the sibling's name in the file's folder; a random part follows it. Empty:
    // "." + the file's name + ".ks_", a hidden file beside it.
    std::string siblingPrefix;
    // The permissions of a file that did not exist yet; negative: those of any new file (0666
    // less the umask).
    int newFileMode = -1;
    // Where a new file could not stand for the old one - a file with further hard links or that
    // is not a regular file, a file of another user or a group this user cannot give, a folder
    // that takes no new file - the file is written in place instead of being refused. The new
    // contents are complete before the file is opened, so only a failure of the disk itself
    // can leave it half written.
    bool inPlaceFallback = false;
};

// A sibling that is to take a file's place: for callers that write the new contents by name
// (a library that opens the file itself). Without Commit() the sibling is removed again.
class CFileReplacement {
public:
    explicit CFileReplacement(const std::string& path, const FileReplaceOptions& options = {});
    ~CFileReplacement();
    CFileReplacement(const CFileReplacement&) = delete;
    CFileReplacement& operator=(const CFileReplacement&) = delete;

    // 0 when the sibling exists, otherwise the errno of the step that failed.
    int Error() const { return m_error; }
    // The empty sibling to write; "" when Error() is set.
    const std::string& SiblingPath() const { return m_sibling; }
    // The file that is replaced: the given path with its symbolic links followed.
    const std::string& TargetPath() const { return m_target; }

    // Writes the new contents into the sibling: 0 or an errno.
    int Write(std::string_view bytes);
    // Flushes the sibling and renames it over the file: 0 or an errno (the sibling is then
    // removed and the old file stays).
    int Commit();
    // Removes the sibling; the old file stays.
    void Abandon() noexcept;

private:
    int MakeSibling(const std::string& prefix);
    int TakeOver(int fd) const;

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
    friend int ReplaceFileAtomically(const std::string&, std::string_view,
                                     const FileReplaceOptions&);
};

// Makes `bytes` the contents of the file at `path` as described above: 0 or an errno. EPERM and
// EACCES are both refusals: a caller that reports permissions names them as it needs.
int ReplaceFileAtomically(const std::string& path, std::string_view bytes,
                          const FileReplaceOptions& options = {});

} // namespace platform::win
