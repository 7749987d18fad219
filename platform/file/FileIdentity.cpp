#include "platform/file/FileIdentity.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <functional>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace platform::file {

namespace {

std::uint64_t Checksum(std::string_view contents)
{
    return static_cast<std::uint64_t>(std::hash<std::string_view>{}(contents));
}

std::atomic<bool> g_noHandles{false};

// The file's handle, where its file system gives one: false otherwise.
bool HandleOf(int fd, FileIdentity& identity)
{
    if (g_noHandles.load(std::memory_order_relaxed))
        return false;
    struct {
        file_handle head;
        unsigned char bytes[sizeof identity.handle];
    } handle {};
    handle.head.handle_bytes = sizeof identity.handle;
    int mount = 0;
    if (::name_to_handle_at(fd, "", &handle.head, &mount, AT_EMPTY_PATH) != 0)
        return false;
    identity.handleType = handle.head.handle_type;
    identity.handleBytes = handle.head.handle_bytes;
    std::memcpy(identity.handle.data(), handle.head.f_handle, handle.head.handle_bytes);
    return true;
}

// The contents of the open file, from its start: false when they cannot be read.
bool ContentsOf(int fd, std::uint64_t size, std::string& contents)
{
    try {
        contents.resize(static_cast<std::size_t>(size));
    } catch (...) {
        return false;
    }
    std::size_t done = 0;
    while (done < contents.size()) {
        const ssize_t n = ::pread(fd, contents.data() + done, contents.size() - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    char more = 0;
    return ::pread(fd, &more, 1, static_cast<off_t>(done)) == 0; // nothing behind what was read
}

// The parts that need no reading of the contents.
FileIdentity Look(int fd)
{
    FileIdentity identity;
    struct statx status {};
    if (::statx(fd, "", AT_EMPTY_PATH | AT_STATX_SYNC_AS_STAT, STATX_BASIC_STATS | STATX_BTIME, &status) != 0)
        return identity;
    identity.known = true;
    identity.device = ::makedev(status.stx_dev_major, status.stx_dev_minor);
    identity.inode = static_cast<ino_t>(status.stx_ino);
    identity.size = status.stx_size;
    identity.owner = status.stx_uid;
    identity.group = status.stx_gid;
    identity.mode = status.stx_mode;
    identity.modifiedSeconds = status.stx_mtime.tv_sec;
    identity.modifiedNanoseconds = status.stx_mtime.tv_nsec;
    if ((status.stx_mask & STATX_BTIME) != 0) {
        identity.bornSeconds = status.stx_btime.tv_sec;
        identity.bornNanoseconds = status.stx_btime.tv_nsec;
    }
    HandleOf(fd, identity);
    return identity;
}

} // namespace

FileIdentity IdentifyFile(int fd, std::string_view contents)
{
    FileIdentity identity = Look(fd);
    if (identity.known && identity.handleBytes == 0)
        identity.checksum = Checksum(contents);
    return identity;
}

FileIdentity IdentifyOpenFile(int fd)
{
    FileIdentity identity = Look(fd);
    std::string contents;
    if (identity.known && identity.handleBytes == 0)
        identity.known = ContentsOf(fd, identity.size, contents);
    if (identity.known && identity.handleBytes == 0)
        identity.checksum = Checksum(contents);
    return identity;
}

bool IsIdentifiedFile(const FileIdentity& identity, int fd)
{
    const FileIdentity now = Look(fd);
    if (!identity.known || !now.known || now.device != identity.device || now.inode != identity.inode)
        return false;
    if (identity.handleBytes != 0 || now.handleBytes != 0)
        return now.handleType == identity.handleType && now.handleBytes == identity.handleBytes &&
               std::memcmp(now.handle.data(), identity.handle.data(), now.handleBytes) == 0;
    const bool born = now.bornSeconds == identity.bornSeconds && now.bornNanoseconds == identity.bornNanoseconds;
    // Born anew with everything else kept: copied up to another layer, not replaced.
    const bool copiedUp = now.owner == identity.owner && now.group == identity.group && now.mode == identity.mode &&
                          now.modifiedSeconds == identity.modifiedSeconds &&
                          now.modifiedNanoseconds == identity.modifiedNanoseconds;
    if (!(born || copiedUp) || now.size != identity.size)
        return false;
    std::string contents;
    return ContentsOf(fd, now.size, contents) && Checksum(contents) == identity.checksum;
}

void PretendNoFileHandles(bool pretend)
{
    g_noHandles.store(pretend, std::memory_order_relaxed);
}

} // namespace platform::file
