#pragma once
// Which file a reader read, told apart from every file that later has its name; and the facts
// that tell one file from another, shared by the caches and the rollback journal (Journal.h).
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

// The helpers up to FileIdentity are the file layer's own (not exported).

// The file system's handle of a file (name_to_handle_at): it names the file for as long as the
// file lives, and never another file that later gets its inode number (it holds the inode's
// generation). `bytes` 0: the file system gives none.
struct FileHandle {
    int type = 0;
    unsigned bytes = 0;
    std::array<unsigned char, 128> data {};

    [[gnu::visibility("hidden")]] bool operator==(const FileHandle& other) const;
};

// A file's birth time; 0 where its file system keeps none.
struct FileBirth {
    std::int64_t seconds = 0;
    std::uint32_t nanoseconds = 0;

    bool operator==(const FileBirth&) const = default;
};

// The handle of the open file (none where its file system gives none, or while
// PretendNoFileHandles is on).
[[gnu::visibility("hidden")]] FileHandle HandleOfFile(int fd);
// The birth time of the open file (0 where unknown).
[[gnu::visibility("hidden")]] FileBirth BirthOfFile(int fd);
// The identity of the file system that holds the open file, the same wherever and however often
// it is attached (statfs's f_fsid: of ext4 and the like, taken from the file system's UUID): 0
// where it cannot be looked at.
[[gnu::visibility("hidden")]] std::uint64_t FileSystemOf(int fd);

// A 64-bit checksum of a stream of bytes, fed in pieces of any size (the same bytes in other
// pieces give the same value).
class [[gnu::visibility("hidden")]] CContentChecksum {
public:
    void Add(const void* data, std::size_t size);
    void AddWord(std::uint64_t word) { Add(&word, sizeof word); }
    std::uint64_t Value();

private:
    void Mix();
    std::uint64_t m_state = 0x243F6A8885A308D3ull;
    std::uint64_t m_word = 0;
    std::uint64_t m_count = 0;
    unsigned m_filled = 0;
};

// The checksum of `contents` in one piece.
[[gnu::visibility("hidden")]] std::uint64_t ChecksumOf(std::string_view contents);

struct FileIdentity {
    bool known = false; // false: no file was read
    dev_t device = 0;
    ino_t inode = 0;
    FileHandle handle; // empty where the file system gives none
    // Where there is no handle: the birth time (0 where unknown), the size and the checksum of
    // the contents.
    FileBirth born;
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
