#pragma once
// Writing a file as a whole, and opening one to write it, among other users.
//
// The path is walked once, part by part, on descriptors: the file's folder is held open from
// then on, and everything that follows is done relative to it. A folder or link that another
// user renames or swaps meanwhile does not move the work elsewhere, and any path that could be
// created can be written, however long.
//
// A symbolic link on the way (also the last part) is followed only when it can be trusted: it
// belongs to the user who runs the program or to root, or it stands in a sticky folder and
// belongs to that folder's owner (the rule of the kernel's protected_symlinks). The file it names
// is then written and the link stays, also when that file does not exist yet (it is created
// where the link points, as open(2) does). Any other link is refused (EACCES) and nothing
// changes. Likewise a file of another user in a sticky folder that everybody may write (such as
// /tmp), unless the folder is that user's (the rule of the kernel's protected_regular): it is
// neither replaced nor written (EACCES). A file in the way that is not a regular file - a folder
// (EISDIR), a named pipe, a device or a socket (EINVAL) - is never written or replaced.
//
// Which entry point does what with the last part of the path:
//
//   entry point                   | existing regular file          | no file                    | refused
//   ------------------------------+--------------------------------+----------------------------+-----------------------------
//   CFileReplacement,             | replaced or written in place   | created (sibling renamed   | foreign link or file,
//   ReplaceFileAtomically         | (policy below); refused when   | to the name; through a     | not a regular file, a
//                                 | this user may not open it for  | trusted link that names    | file this user may not
//                                 | writing (EACCES)               | nothing: the file it names)| write (EACCES)
//   OpenFileForWriting            | opened (O_TRUNC empties it;    | created only with O_CREAT, | as above; O_EXCL: an
//                                 | O_CREAT|O_EXCL: EEXIST)        | with O_EXCL, by this call  | existing file or any link
//                                 |                                | (a file planted meanwhile  | at the end (EEXIST);
//                                 |                                | is never written)          | unknown flags (EINVAL)
//   OpenRegularFile               | opened, links followed freely  | ENOENT                     | not a regular file
//   OpenRegularFileToUpdate       | opened by OpenFileForWriting's rules without O_CREAT            |
//
// The policy of replacing a file. A file is replaced by a new one - a sibling in its folder,
// renamed over it when it is whole - only where the new file is what the old one was: the old
// file has no other name (one link), this user may create files in its folder, and the sibling
// gets the old file's owner and group, its permissions, its ACL and its user and trusted
// extended attributes. Otherwise the old file is written in place: the new contents are gathered
// first, the room for them is checked (the file size limit, and the disk space reserved where
// the file system can), and the old contents are read and put back on any failure while the
// file is written. A file that this user may not read back is not written in place (EACCES):
// its old contents could not be restored. A file with further names that is reached through a
// folder of another user (not root) is not written in place unless it is that user's: that user
// may have linked it there, so the name is given a new file and the file itself stays as it is
// (OpenFileForWriting refuses such a name, EACCES). Every writer of the suite goes by this policy.
//
// A sibling is created owner-only (0600) and locked (flock LOCK_EX) before a byte is written,
// and takes its final permissions only when its contents are whole; it is removed when the
// process is ended by a signal (see platform/win/SignalCleanup.h) and on every failure. Siblings
// that a killed writer left behind are removed by a later replacement in that folder, only while
// nobody holds them locked. The contents are flushed to the disk before they replace an existing
// file; a new file is not flushed.
#include "platform/file/Descriptor.h"
#include "platform/file/PathWalk.h"
#include "platform/win/SignalCleanup.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <sys/stat.h>

namespace platform::file {

// A name for a new private sibling of the file `name` in its folder: "." + name + ".ks_" and 8
// random hex digits, the name cut (at the start of a UTF-8 character) so that the whole fits
// wherever the name fits.
std::string SiblingName(const std::string& name);

// 8 random hex digits, for names that nobody else may guess or have taken.
std::string RandomNamePart();

// Creates a new file or folder of the name `prefix` + RandomNamePart() + `suffix` in the held
// `folder` (never one that is there; another name is tried then), owner-only (0600 / 0700): 0 and
// `name` set (and `file` open for writing, for a file), or an errno.
int CreateUniqueFile(int folder, const std::string& prefix, const std::string& suffix, std::string& name,
                     FileDescriptor& file);
int CreateUniqueFolder(int folder, const std::string& prefix, std::string& name);

// Removes the file `name` of `folder` when it is provably abandoned: a regular file (never a
// link) that nobody holds locked (flock), removed only while the name still leads to the file
// that was locked. Writers lock their siblings from creation on, and the kernel drops the lock
// with the writer's last descriptor however the writer ends.
void RemoveIfAbandoned(int folder, const char* name);

// Writes all bytes to the descriptor, again after an interrupting signal: 0 or an errno.
int WriteAll(int fd, std::string_view bytes);

// Whether a file may hold `size` bytes within the process's file size limit (`ulimit -f`): 0, or
// EFBIG. Every writer of the layer asks before it writes, so that the limit gives EFBIG and
// never ends the process by SIGXFSZ halfway.
int CheckFileSizeLimit(std::uint64_t size);

// Whether the file that `file` describes, with further names, is reached through the held
// `folder` of another user (not root) whose file it is not: that user may have linked it there
// (where the kernel's protected_hardlinks does not forbid it), and a write of that name must not
// reach the file. Async-signal-safe.
bool LinkedByAnother(int folder, const struct stat& file);

// Why a replacement was refused with EACCES. None with EACCES: the file itself may not be opened
// for writing by this user (a read-only file), or the system refused a step.
using ReplacementRefusal = WalkRefusal;

// Looks at what a walk to a file that is to be written handed out: 0 when the name may be
// written by the rules above (it need not exist), EISDIR for a folder, EINVAL for another file
// that is not a regular file, EACCES (`held.refusal` says why) for a link that was not followed
// or another user's file in a shared sticky folder.
int CheckReplacementTarget(HeldName& held);
// Walks to the file that replacing `path` would replace, with the links that may be followed
// followed, and checks it as CheckReplacementTarget does: 0 and `held` set (the file may not
// exist yet), or an errno as ResolveReplacementTarget gives it (`held.refusal` says why).
int WalkToReplacementTarget(const std::string& path, HeldName& held);
// Looks at the held name again (it may have changed since the walk) and checks it as
// CheckReplacementTarget does; a link found there now is not followed (EACCES).
int LookAgain(HeldName& held);

// The file that replacing `path` would replace, with the links that may be followed followed.
// 0 and `target` set (the file may not exist yet), or an errno: EACCES for a refusal (`why`, if
// given, tells which), EISDIR for a folder, EINVAL for another file that is not a regular file.
int ResolveReplacementTarget(const std::string& path, std::string& target,
                             ReplacementRefusal* why = nullptr);

// Opens the file at `path` by the rules and the table above, without waiting, and only when it
// is a regular file. `flags`: O_WRONLY or O_RDWR, with any of O_APPEND, O_TRUNC (the file is
// emptied only once it is known to be the regular file that was found), O_CREAT and O_EXCL;
// any other flag is refused (EINVAL). A file is created with `mode` less the umask. 0 and `file`
// open (close-on-exec, blocking), or an errno as ResolveReplacementTarget gives it (and EEXIST,
// ENOENT as open(2) gives them).
int OpenFileForWriting(const std::string& path, int flags, FileDescriptor& file, int mode = 0666,
                       ReplacementRefusal* why = nullptr);
// The same for the name that a walk handed out (looked at again here).
int OpenFileForWriting(HeldName& held, int flags, FileDescriptor& file, int mode = 0666,
                       ReplacementRefusal* why = nullptr);

struct FileReplaceOptions {
    // The start of the sibling's name in the file's folder; a random part of 8 hex digits
    // follows it. Empty: "." + the file's name + ".ks_", a hidden file beside it (the name
    // shortened so that the sibling's name fits wherever the file's name fits).
    std::string siblingPrefix;
    // The permissions of a file that did not exist yet; negative: those of any new file (0666
    // less the umask).
    int newFileMode = -1;
    // The permissions the file takes, also where it replaces one (a copy takes its source's);
    // negative: the old file's, or those of a new file as above. A file written in place takes
    // them where this user may set them, and otherwise keeps its own.
    int mode = -1;
    // The policy above: where a new file could not stand for the old one, the old file is written
    // in place. False: such a file is replaced all the same (its further names keep the old
    // contents, and a group that cannot be kept costs the group's permissions); only for files
    // that cannot be held in memory twice.
    bool inPlaceFallback = true;
    // The new contents are flushed to the disk before they replace an existing file, so that a
    // crash leaves the old file or the new one whole. Bulk copies into new trees may skip it
    // and flush once at their end.
    bool sync = true;
    // Before the sibling is made, siblings of this name form that nobody writes any more (their
    // writer was killed) are removed from the folder. Bulk copies into new trees may skip it.
    bool removeLeftovers = true;
};

// A file being written as a whole, by the policy above. The new contents may come in any number
// of Write calls, or through Descriptor(); Commit() makes them the file's contents. Without
// Commit() the file stays as it was and the sibling is removed.
class CFileReplacement {
public:
    explicit CFileReplacement(const std::string& path, const FileReplaceOptions& options = {});
    // The file that a walk handed out (the folder is held again here, the name looked at again):
    // for writers that walked the path once already, such as a store's writer under its lock.
    explicit CFileReplacement(const HeldName& held, const FileReplaceOptions& options = {});
    ~CFileReplacement();
    CFileReplacement(const CFileReplacement&) = delete;
    CFileReplacement& operator=(const CFileReplacement&) = delete;

    // 0 when the new contents can be written, otherwise the errno of the step that failed.
    int Error() const { return m_error; }
    // Why Error() is EACCES.
    ReplacementRefusal Refusal() const { return m_refusal; }
    // Whether the file is written in place (the policy above).
    bool InPlace() const { return m_inPlace; }
    // The sibling's path; "" when Error() is set or the file is written in place.
    const std::string& SiblingPath() const { return m_sibling; }
    // The sibling's name in its folder ("" in place), and the folder's descriptor (O_PATH, owned
    // here): for work relative to the folder.
    const std::string& SiblingName() const { return m_siblingName; }
    int FolderDescriptor() const { return m_folder.Get(); }
    // Where the new contents go, open for writing (the caller does not close it): the sibling,
    // or in place a file in memory that Commit() copies into the file. -1 when Error() is set or
    // after Commit() or Abandon().
    int Descriptor() const { return m_fd.Get(); }
    // The file that is written: ResolveReplacementTarget's answer for the given path.
    const std::string& TargetPath() const { return m_target; }
    // Whether the file this replacement replaces (whose owner and permissions the new contents
    // take) is the file open at `fd`; false for a name that had no file.
    bool Replaces(int fd) const;

    // Appends to the new contents: 0 or an errno (EFBIG beyond the file size limit).
    int Write(std::string_view bytes);
    // Makes the new contents the file's: 0 or an errno (the old file then stays as it was; after
    // a Write that failed, that Write's errno).
    // A sibling whose name no longer leads to the file written here (removed or replaced
    // meanwhile) is not renamed: ESTALE.
    int Commit();
    // Drops the new contents and removes the sibling; the old file stays.
    void Abandon() noexcept;

private:
    void Begin(HeldName& held, const FileReplaceOptions& options);
    int CheckWritable(const struct stat& found);
    int BeginInPlace();
    int MakeSibling(const std::string& prefix);
    int CreateSibling(const std::string& prefix, FileDescriptor& fd, std::string& name);
    int KeepIdentity(int fd);
    bool SiblingIsOurs() const;
    int CommitInPlace();
    int RecoverInPlaceWrite();
    int Gather(std::string_view bytes);
    int CommitSibling();
    void Unregister() noexcept;

    std::string m_target;
    std::string m_name;        // the file's name in its folder
    std::string m_sibling;
    std::string m_siblingName;
    FileDescriptor m_folder;   // the file's folder (O_PATH)
    FileDescriptor m_old;      // the old file, open for writing (its attributes are read there)
    FileDescriptor m_fd;       // where the new contents go
    int m_error = 0;
    int m_writeError = 0;      // the first Write that failed
    std::uint64_t m_gathered = 0; // the bytes that Write took
    ReplacementRefusal m_refusal = ReplacementRefusal::None;
    bool m_exists = false;     // an old file was found
    bool m_strict = true;      // a file that a new one cannot stand for is written in place
    bool m_sync = true;
    bool m_inPlace = false;
    bool m_linkedByAnother = false; // a name that another user may have linked to the file
    int m_mode = 0;            // the permissions that the file gets
    bool m_setMode = false;    // the caller named them (FileReplaceOptions::mode)
    std::unique_ptr<platform::win::CRemoveOnTermination> m_onSignal;
};

// Makes `bytes` the contents of the file at `path` as described above: 0 or an errno. EPERM and
// EACCES are both refusals: a caller that reports permissions names them as it needs.
int ReplaceFileAtomically(const std::string& path, std::string_view bytes,
                          const FileReplaceOptions& options = {});
int ReplaceFileAtomically(const HeldName& held, std::string_view bytes, const FileReplaceOptions& options = {});

} // namespace platform::file
