#pragma once
// Which file a reader read, told apart from every file that later has its name.
//
// The device and inode number alone do not tell it: a file system hands a freed inode number out
// again at once (ext4 does, to the next file made), so a file replaced twice may have the number
// of the file that was read. What a replacement always changes is taken besides: the file
// handle of the file system (it holds the inode's generation, which a reused inode number never
// keeps), and where the file system gives no handle, the birth time together with the size and
// a checksum of the contents (the birth time alone is kept only to the clock's tick, which two
// files made in a row may share). A file that only moved to another layer is still the file read:
// an overlay (a container's root file system, which gives no handles) copies a file of its lower
// layer up when it is first opened for writing, which gives it a new birth time but keeps its
// inode number, owner, group, permissions and modification time; with those and its contents as
// they were read, it is taken for the file read.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <sys/types.h>

namespace platform::file {

struct FileIdentity {
    bool known = false; // false: no file was read
    dev_t device = 0;
    ino_t inode = 0;
    // The file system's handle of the file (name_to_handle_at); empty where it has none.
    int handleType = 0;
    unsigned handleBytes = 0;
    std::array<unsigned char, 128> handle {};
    // Where there is no handle: the birth time (0 where unknown), the size and the checksum of
    // the contents.
    std::int64_t bornSeconds = 0;
    std::uint32_t bornNanoseconds = 0;
    std::uint64_t size = 0;
    std::uint64_t checksum = 0;
    // What a copy to another layer keeps: the owner, group, mode and modification time.
    std::uint32_t owner = 0;
    std::uint32_t group = 0;
    std::uint32_t mode = 0;
    std::int64_t modifiedSeconds = 0;
    std::uint32_t modifiedNanoseconds = 0;
};

// The file open on `fd`, whose contents are `contents` (what was read from it, or what was
// written into it). `known` is false when the file cannot be looked at.
FileIdentity IdentifyFile(int fd, std::string_view contents);
// The same for a file that was not read: its contents are read here where they are needed.
FileIdentity IdentifyOpenFile(int fd);

// Whether the file open on `fd` is the file that `identity` describes: the same file (never
// another one that got its inode number), and where the file system gives no handle, one that
// still holds the contents that were read.
bool IsIdentifiedFile(const FileIdentity& identity, int fd);

// For tests: every file looks as on a file system that gives no handle (true), so that files are
// told apart by birth time, size and checksum alone; false: as its file system says.
void PretendNoFileHandles(bool pretend);

} // namespace platform::file
