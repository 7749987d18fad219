#pragma once
// Opening a named file to read it, for readers of files that a user names (projects, response
// files ...). Only a regular file is opened: a named pipe, a device such as /dev/zero or a folder
// is refused before a byte is read, and opening never waits (a named pipe without a writer would
// block an ordinary open for good).
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <sys/stat.h>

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

// Opens the file at `path` (symbolic links followed) for reading, when it is a regular file.
RegularFile OpenRegularFile(const std::string& path);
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

// Walks to the file at `path` to read it, every link followed (PathWalk.h, LinkRule::Any; a link
// at the end by the kernel): 0 and `held` set (`status` describes what the name leads to), ENOENT
// when nothing has the name, or the errno of the walk.
int WalkToReadable(const std::string& path, HeldName& held);

// What the file at `path` is (links followed), by the same walk: 0 and `status` set, or an errno.
int LookAtFile(const std::string& path, struct stat& status);

} // namespace platform::file
