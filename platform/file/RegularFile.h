#pragma once
// Opening a named file to read it, for readers of files that a user names (projects, response
// files ...). Only a regular file is opened: a named pipe, a device such as /dev/zero or a folder
// is refused before a byte is read, and opening never waits (a named pipe without a writer would
// block an ordinary open for good).
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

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
};

// Opens the file at `path` (symbolic links followed) for reading, when it is a regular file;
// `update` opens an existing file for reading and writing ("r+") by the rules of every writer
// (OpenFileForWriting of FileReplace.h: a link of another user is refused).
RegularFile OpenRegularFile(const std::string& path, bool update = false);

// Reads the regular file at `path` whole into `content`; 0 on success, else the errno of the
// failure with `content` empty: those of OpenRegularFile, EFBIG when the file holds more than
// `limit` bytes (also when it grows beyond them while it is read), ENOMEM when it does not fit in
// memory. `modified` (if given) receives the file's modification time.
int ReadRegularFile(const std::string& path, std::string& content, std::uint64_t limit,
                    long long* modified = nullptr);

} // namespace platform::file
