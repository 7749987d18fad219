#pragma once
// The lock a writer of a store file (ini files, the env files, the registry store) holds from
// its read of the file until its new contents stand in the file, so that two writers that
// change the same file one after the other never work from the same old contents: every update
// that reports success is in the file.
//
// The lock is a write lock of the open file description (fcntl F_OFD_SETLKW, the whole file)
// on the file itself: no file is made beside the store (the folder of a shared installation
// may take no new file), and it binds every open of the file, also a second thread of this
// process. The file is opened for reading and writing to take it, so that a user who may only
// read the store cannot hold its writers up. A writer that puts a new file in the old one's
// place by a rename leaves the lock on the old file: the next writer, once it holds that lock,
// sees that the name now leads to another file and locks that one instead.
//
// A store that does not exist yet is created under a lock of its folder (flock), held only
// while it is created: of two writers that create it, the second finds it made and locks it.
// A folder that this user cannot open for reading gives no lock for the creation.
//
// Waiting for the lock waits as long as the other writer holds it. The lock is given up with
// the object. Within one thread, a store's lock must not be taken twice.
#include "platform/file/Descriptor.h"
#include "platform/file/FileReplace.h"

#include <cstdint>
#include <string>

namespace platform::file {

class CStoreLock {
public:
    // Locks the file that replacing `path` would replace (ResolveReplacementTarget's rules).
    explicit CStoreLock(const std::string& path);
    ~CStoreLock();
    CStoreLock(const CStoreLock&) = delete;
    CStoreLock& operator=(const CStoreLock&) = delete;

    // 0 when the file (or, for a missing file, its creation) is locked; otherwise the errno of
    // the failure: the refusals of ResolveReplacementTarget, EISDIR and EINVAL for a file that
    // is not a regular file, EACCES for one that this user may not read and write.
    int Error() const { return m_error; }
    // Why Error() is EACCES, when the replacement's rules refused the file.
    ReplacementRefusal Refusal() const { return m_refusal; }
    // The file exists and is locked; false for a file that does not exist yet.
    bool Exists() const { return m_file.Get() >= 0; }
    // Reads the locked file whole into `content`: 0, ENOENT for a missing file, EFBIG when it
    // holds more than `limit` bytes, ENOMEM when it does not fit in memory, or the errno of the
    // read; `content` is empty on failure.
    int Read(std::string& content, std::uint64_t limit) const;

private:
    int LockExisting(const std::string& target);
    int LockCreation(const std::string& target);

    FileDescriptor m_file;
    FileDescriptor m_folder;
    int m_error = 0;
    ReplacementRefusal m_refusal = ReplacementRefusal::None;
};

} // namespace platform::file
