#pragma once
// For tests of what tells a file read from a later one (platform/file/FileIdentity.h): the file
// system without handles, and a name whose file is replaced until the read file's inode number
// comes back.
#include <functional>
#include <string>
#include <sys/types.h>

namespace platform::file::testing {

// While it lives, every file looks as on a file system that gives no handle: files are told apart
// by birth time, size and checksum alone.
class NoFileHandles {
public:
    NoFileHandles();
    ~NoFileHandles();
    NoFileHandles(const NoFileHandles&) = delete;
    NoFileHandles& operator=(const NoFileHandles&) = delete;
};

// The inode number of the file at `path` (0 where there is none).
ino_t InodeOf(const std::string& path);

// Calls `replaceTwice` (which puts two new files in turn at `path`) until the file system has
// given the file at `path` the inode number `read` back (ext4 hands a freed number out again at
// once): false when it never did within 500 rounds.
bool ReplaceUntilInodeReused(const std::string& path, ino_t read, const std::function<void()>& replaceTwice);

} // namespace platform::file::testing
