#pragma once
// Writing a file in place, and reading files that may be written in place.
//
// A file that a new file cannot stand for (FileReplace.h) is written in place, as safely as a
// replaced one: the new contents are gathered in a file of their own (never held in memory), the
// room is checked, and only then, under the file's write lock, the old contents go into a
// rollback journal (Journal.h) that is flushed before the first byte of the file changes. The
// termination signals that a process can catch wait while the file is written (so that a SIGTERM
// or a file size limit never leaves it half-written), and the journal is removed once the new
// contents are flushed. A writer killed in between (SIGKILL, a power cut) leaves a hot journal:
// the next writer puts the old contents back, the next reader reads them from the journal.
//
// The locks: a writer holds a write lock of the open file description (fcntl F_OFD_SETLK, the
// whole file) while it changes the file: the store lock (StoreLock.h) where the caller holds it,
// else one taken for the write. Readers of named files take a read lock for their read, so they
// never see a file half-written. Either waits at most kStoreLockWait for the other, the bound of
// every store-lock wait.
#include "platform/file/StoreLock.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>

namespace platform::file {

// The helpers below are the file layer's own (not exported).

// The longest that a reader or writer of a file waits for another one's lock: the store lock's.
inline constexpr std::chrono::seconds kStoreLockWait{kStoreLockWaitSeconds};

// Takes a lock of the open file description on the whole file (`type`: F_RDLCK or F_WRLCK),
// waiting at most kStoreLockWait: 0, ETIMEDOUT when the other holder did not let go in time, or
// an errno. The lock goes with the file description.
[[gnu::visibility("hidden")]] int LockFileWithin(int fd, short type);
// The same with the wait's end given: the store lock's writers share one end over their looks.
[[gnu::visibility("hidden")]] int LockFileUntil(int fd, short type, std::chrono::steady_clock::time_point deadline);

// The store locks that this thread holds, by device and inode: a lock of another description of
// the same file would wait for this thread's own.
[[gnu::visibility("hidden")]] void NoteStoreLockHeld(dev_t device, ino_t inode, bool held);
[[gnu::visibility("hidden")]] bool ThisThreadHoldsStoreLock(dev_t device, ino_t inode);

// Opens `name` in `folder` without following a link and without blocking, and looks at what
// was opened: only a regular file, and, where `same` is given, only the file it describes (another
// file in its place since it was found is not written). 0 and `opened`/`status` set, or an errno.
[[gnu::visibility("hidden")]] int OpenFoundFile(int folder, const std::string& name, int flags, int mode,
                                                const struct stat* same, FileDescriptor& opened,
                                                struct stat& status);

// Puts back the old contents of the open file where a writer killed in the middle of an
// in-place write left it torn (a hot journal), under the file's write lock taken for it: 0 or an
// errno (EIO: a journal that cannot be honoured; the file is left as it stands). Every opener
// that writes into an existing file calls it first, so that no write builds on a torn text and
// no later recovery undoes a write.
[[gnu::visibility("hidden")]] int RecoverBeforeWriting(int fd);

// A reader's view of an open file: the read lock (unless this thread holds the store lock), and
// the old contents where a hot journal says that the file may be torn (the file's marker leads to
// it, Journal.h). 0 with `journaled` false: read the file; 0 with `journaled` true: `content`
// holds the old contents; or an errno (ETIMEDOUT: a writer held the file longer than the wait
// bound; EIO: a writer was killed and its journal cannot be honoured or reached).
[[gnu::visibility("hidden")]] int PrepareRead(int fd, std::string& content, std::uint64_t limit, bool& journaled);

} // namespace platform::file
