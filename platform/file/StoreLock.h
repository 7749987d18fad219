#pragma once
// The lock a writer of a store file (ini files, the env files, the registry store) holds from
// its read of the file until its new contents stand in the file, so that two writers that
// change the same file one after the other never work from the same old contents: every update
// that reports success is in the file.
//
// The store's path is walked once (PathWalk.h, by the replacement's rules of FileReplace.h); the
// lock, the read and the writer's replacement (CFileReplacement on Place()) all act on the
// folder and the name that this walk handed out, never on the path again.
//
// The lock is a write lock of the open file description (fcntl F_OFD_SETLK, the whole file) on
// the file itself: no file is made beside the store (the folder of a shared installation may
// take no new file), and it binds every open of the file, also a second thread of this process.
// A writer that puts a new file in the old one's place by a rename leaves the lock on the old
// file: the next writer, once it holds that lock, sees that the name now leads to another file
// and locks that one instead. A store that does not exist yet is created here, empty, with
// O_EXCL, and what was created is locked: of two writers that create it, one creates it and the
// other finds it made and waits for its lock. An empty store that this lock created is removed
// again when the lock is given up while the name still leads to it unchanged (the writer failed).
//
// No writer waits without a bound: the lock is waited for at most kStoreLockWaitSeconds for one
// holder (a store that another writer replaced or made meanwhile is looked at again, and the
// wait for its lock starts afresh; at most 1000 times, then ETIMEDOUT). A writer that holds it
// longer (or is stopped), or a reader that holds a read lock on the store, makes the waiting
// writer fail with ETIMEDOUT (also in errno); nothing is written then, and the store stays as it
// was. The lock is given up with the object. Within one thread, a store's lock must not be
// taken twice.
//
// Writers go first: a writer that waits puts up a sign (a write lock of the last byte a lock can
// name, beyond the contents), and readers (InPlaceWrite.h) step back while it is up, for half
// their wait at most, so that a writer waits for the readers already in and never for new ones:
// readers that take turns can no longer keep it out. Only a user who may write the file can put
// up the sign. A user who may only read the file can hold a read lock as long as it likes: writers
// then wait out their bound and fail with ETIMEDOUT, changing nothing, and readers, once they have
// stepped back for half their wait, read the file as it stands (no writer can change it meanwhile).
// No other lock that such a user can take (flock, OFD or POSIX read locks of any byte, on the file
// or on a journal) holds anybody up.
#include "platform/file/Descriptor.h"
#include "platform/file/FileIdentity.h"
#include "platform/file/FileReplace.h"
#include "platform/file/PathWalk.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace platform::file {

// How long a writer waits for a store's lock at most, in seconds.
inline constexpr int kStoreLockWaitSeconds = 5;

// For tests: called once a store's new contents stand in its place, while its writer still holds
// the lock: another process may put a file of its own at the name at that moment. Empty: none.
using StoreWrittenHook = std::function<void(const HeldName& place)>;
void SetStoreWrittenHook(StoreWrittenHook hook);

class CStoreLock {
public:
    // Locks the file that replacing `path` would replace (ResolveReplacementTarget's rules). A
    // store that does not exist yet is created with `newFileMode` as it stands; negative: with
    // the permissions of any new file (0666 less the umask).
    explicit CStoreLock(const std::string& path, int newFileMode = -1);
    ~CStoreLock();
    CStoreLock(const CStoreLock&) = delete;
    CStoreLock& operator=(const CStoreLock&) = delete;

    // 0 when the file is locked; otherwise the errno of the failure: the refusals of
    // ResolveReplacementTarget, EISDIR and EINVAL for a file that is not a regular file, EACCES
    // for one that this user may not read and write (or create), ETIMEDOUT when the lock was
    // not had within kStoreLockWaitSeconds.
    int Error() const { return m_error; }
    // Why Error() is EACCES, when the replacement's rules refused the file.
    ReplacementRefusal Refusal() const { return m_refusal; }
    // The file had contents of its own when it was locked: false for a store that this lock
    // created.
    bool Exists() const { return m_file.Get() >= 0 && !m_created; }
    // The locked file's descriptor (open for reading and writing), -1 on failure.
    int File() const { return m_file.Get(); }
    // The folder and the name that the walk handed out: where the writer puts the new contents.
    const HeldName& Place() const { return m_place; }
    // Reads the locked file whole into `content`: 0, ENOENT for a store that this lock created,
    // EFBIG when it holds more than `limit` bytes, ENOMEM when it does not fit in memory, or the
    // errno of the read; `content` is empty on failure.
    int Read(std::string& content, std::uint64_t limit) const;

    // Whether the locked file is the file that a cache read (FileIdentity.h), never another one
    // that has its name or its inode number now; for a cache that found no file (`read.known`
    // false): whether there is still none, i.e. this lock created the store.
    bool HoldsFileRead(const FileIdentity& read) const;
    // Puts `contents` in the locked file's place (ReplaceFileAtomically on Place()) and tells
    // which file holds them now: 0 and `written` set, or an errno.
    int Replace(std::string_view contents, FileIdentity& written, const FileReplaceOptions& options = {}) const;
    // The same through a replacement that the writer made on Place() and found without error
    // (for writers that tell its refusals apart themselves); `written` null: not needed.
    int Replace(CFileReplacement& replacement, std::string_view contents, FileIdentity* written) const;

private:
    struct Deadline;
    int LockFound(const Deadline& deadline, FileDescriptor& fd);
    int LockCreated(int newFileMode, const Deadline& deadline, FileDescriptor& fd);
    static bool NameLeadsTo(const HeldName& place, int fd);
    static void NoteHeld(int fd, bool held);

    HeldName m_place;
    FileDescriptor m_file;
    bool m_created = false;
    int m_error = 0;
    ReplacementRefusal m_refusal = ReplacementRefusal::None;
};

} // namespace platform::file
