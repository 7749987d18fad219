#pragma once
// Opening a named file to read it, for readers of files that a user names (projects, response
// files ...). Only a regular file is opened: a named pipe, a device such as /dev/zero or a folder
// is refused before a byte is read, and opening never waits (a named pipe without a writer would
// block an ordinary open for good).
//
// Every reader of a named file reads it by one path (ReadRegularFile, OpenRegularFile and the
// trees' OpenRegularFileAt of FileTree.h all take it): under the file's read lock, which a writer
// in place holds out (InPlaceWrite.h; waited for at most as long as writers wait), and, where a
// writer was killed in the middle of an in-place write and left the file torn (a hot journal,
// Journal.h), from the old contents that the journal holds. So a reader, a copy or an archive
// entry gets the old contents or the new ones, whole, never a torn mix.
#include <cstdint>
#include <cstdio>
#include <limits>
#include <memory>
#include <string>
#include <sys/stat.h>

#include "platform/file/Descriptor.h"
#include "platform/file/FileIdentity.h"
#include "platform/file/PathWalk.h"

namespace platform::file {

struct FileCloser {
    void operator()(std::FILE* file) const noexcept { std::fclose(file); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

struct RegularFile {
    FilePtr stream;      // open for reading; null on failure
    long long size = 0;  // the file's size when it was opened
    long long modified = 0; // its modification time then, in seconds since 1970
    int error = 0;       // the errno of a failure; EISDIR: a folder, EINVAL: another non-regular file
    struct stat status {}; // the file when it was opened: which file it is, its size and times
};

// How long a reader holds the file's read lock.
enum class ReadLock {
    // Until the file is closed: a reader that reads the file through, at once (a parse, a copy).
    WhileOpen,
    // Only while the file is opened, and only where its marker says that a writer is at work in
    // place or was killed at it: a stream that its caller keeps open and reads piece by piece
    // (fio_open), which must hold no writer out for as long as it is open, nor a lock that
    // another handle takes (fio_lock).
    AtOpen,
};

inline constexpr std::uint64_t kNoReadBound = std::numeric_limits<std::uint64_t>::max();

// Opens the file at `path` (symbolic links followed) for reading, when it is a regular file, by
// the readers' path above (`size` then counts what the stream gives). Errors besides those of
// opening: ETIMEDOUT (a writer held the file longer than writers wait), EIO (a killed writer's
// journal that cannot be honoured or reached), EFBIG (old contents beyond `limit`, or beyond the
// file size limit that an unnamed copy of them takes).
RegularFile OpenRegularFile(const std::string& path, std::uint64_t limit = kNoReadBound,
                            ReadLock lock = ReadLock::WhileOpen);
// Opens the existing regular file at `path` for reading and writing ("r+") by the rules of every
// writer (OpenFileForWriting of FileReplace.h: a link of another user is refused).
RegularFile OpenRegularFileToUpdate(const std::string& path);

// Reads the regular file at `path` whole into `content`; 0 on success, else the errno of the
// failure with `content` empty: those of OpenRegularFile, EFBIG when the file holds more than
// `limit` bytes (also when it grows beyond them while it is read), ENOMEM when it does not fit in
// memory. `status` (if given) receives what the file was when it was opened (before a byte was
// read): which file it is (device and inode), its size and times. `identity` (if given) tells
// the file read from every later one (FileIdentity.h).
int ReadRegularFile(const std::string& path, std::string& content, std::uint64_t limit,
                    struct stat* status = nullptr, FileIdentity* identity = nullptr);

// Takes the readers' view of the regular file open on `fd` for reading (`status` describes it):
// 0 with `fd` the file, under its read lock as `lock` says; 0 with `fd` an unnamed file holding
// the old contents of a hot journal (`status.st_size` their size, `old` set true where given);
// or an errno as for OpenRegularFile.
[[gnu::visibility("hidden")]] int TakeReadersView(FileDescriptor& fd, struct stat& status, std::uint64_t limit,
                                                  ReadLock lock, bool* old = nullptr);

// Walks to the file at `path` to read it, every link followed (PathWalk.h, LinkRule::Any; a link
// at the end by the kernel): 0 and `held` set (`status` describes what the name leads to), ENOENT
// when nothing has the name, or the errno of the walk.
int WalkToReadable(const std::string& path, HeldName& held);

// What the file at `path` is (links followed), by the same walk: 0 and `status` set, or an errno.
int LookAtFile(const std::string& path, struct stat& status);

} // namespace platform::file
