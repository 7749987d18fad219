/*
 * Records which file a descriptor leads to and later tells whether another descriptor leads to the
 * same one. Look gathers the status and the handle; IdentifyFile and IdentifyOpenFile add a
 * checksum only where there is no handle, from contents passed in or read here. IsIdentifiedFile
 * looks afresh and compares device and inode, then the handles, or without them the birth time or
 * kept metadata, the size and the checksum. The flag g_noHandles is shared by all calls and forces
 * the way without handles.
 */
#include "platform/file/FileIdentity.h"

#include <atomic>
#include <bit>
#include <cerrno>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace platform::file {

namespace {

// Relaxed access is enough, as the flag publishes no other data.
std::atomic<bool> g_noHandles{false};

// The contents of the open file, from its start: false when they cannot be read.
bool ContentsOf(int fd, std::uint64_t size, std::string& contents)
{
    // A size that cannot be allocated throws here and counts as contents that cannot be read.
    try {
        contents.resize(static_cast<std::size_t>(size));
    } catch (...) {
        return false;
    }
    std::size_t done = 0;
    while (done < contents.size()) {
        // pread leaves the descriptor's own offset alone, so a caller's reading is not disturbed.
        const ssize_t n = ::pread(fd, contents.data() + done, contents.size() - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR)
            continue;
        // Zero bytes before the expected size means that the file shrank after its status was
        // taken.
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    char more = 0;
    return ::pread(fd, &more, 1, static_cast<off_t>(done)) == 0; // nothing behind what was read
}

// The one look at a file's status that every fact below comes from: false when it fails.
bool StatusOf(int fd, struct statx& status)
{
    return ::statx(fd, "", AT_EMPTY_PATH | AT_STATX_SYNC_AS_STAT, STATX_BASIC_STATS | STATX_BTIME, &status) == 0;
}

FileBirth BirthIn(const struct statx& status)
{
    // Without this bit the birth field holds nothing usable; two unknown births compare equal,
    // which leaves size and checksum to decide.
    if ((status.stx_mask & STATX_BTIME) == 0)
        return {};
    return {status.stx_btime.tv_sec, status.stx_btime.tv_nsec};
}

// The parts that need no reading of the contents.
FileIdentity Look(int fd)
{
    FileIdentity identity;
    struct statx status {};
    if (!StatusOf(fd, status))
        return identity;
    identity.known = true;
    identity.device = ::makedev(status.stx_dev_major, status.stx_dev_minor);
    identity.inode = static_cast<ino_t>(status.stx_ino);
    identity.size = status.stx_size;
    identity.born = BirthIn(status);
    identity.handle = HandleOfFile(fd);
    identity.owner = status.stx_uid;
    identity.group = status.stx_gid;
    identity.mode = status.stx_mode;
    identity.modifiedSeconds = status.stx_mtime.tv_sec;
    identity.modifiedNanoseconds = status.stx_mtime.tv_nsec;
    return identity;
}

} // namespace

bool FileHandle::operator==(const FileHandle& other) const
{
    // The bound on `bytes` keeps memcmp inside the array. Two empty handles of one type are equal,
    // so IsIdentifiedFile first checks that at least one side has a handle.
    return type == other.type && bytes == other.bytes && bytes <= data.size() &&
           std::memcmp(data.data(), other.data.data(), bytes) == 0;
}

FileHandle HandleOfFile(int fd)
{
    FileHandle result;
    if (g_noHandles.load(std::memory_order_relaxed))
        return result;
    struct {
        file_handle head;
        unsigned char bytes[sizeof result.data];
    } handle {};
    // Going in, this is the room available; coming back, the length used. A handle that needs more
    // than 128 bytes makes the call fail, so the copy below fits.
    handle.head.handle_bytes = sizeof result.data;
    int mount = 0;
    if (::name_to_handle_at(fd, "", &handle.head, &mount, AT_EMPTY_PATH) != 0)
        return result;
    result.type = handle.head.handle_type;
    result.bytes = handle.head.handle_bytes;
    std::memcpy(result.data.data(), handle.head.f_handle, handle.head.handle_bytes);
    return result;
}

FileBirth BirthOfFile(int fd)
{
    struct statx status {};
    return StatusOf(fd, status) ? BirthIn(status) : FileBirth{};
}

std::uint64_t FileSystemOf(int fd)
{
    struct statfs status {};
    if (::fstatfs(fd, &status) != 0)
        return 0;
    std::uint32_t words[2] = {};
    static_assert(sizeof words == sizeof status.f_fsid);
    std::memcpy(words, &status.f_fsid, sizeof words);
    // Words 1 and 2 become 0x0000000100000002.
    return static_cast<std::uint64_t>(words[0]) << 32 | words[1];
}

void CContentChecksum::Add(const void* data, std::size_t size)
{
    const auto* bytes = static_cast<const unsigned char*>(data);
    std::size_t i = 0;
    // Whole words at once where none is begun (the bytes of a word go in from its low end).
    if constexpr (std::endian::native == std::endian::little) {
        // Runs only on a word boundary; after a piece that ended inside a word, the byte loop
        // below takes this whole piece, with the same result.
        for (; m_filled == 0 && i + 8 <= size; i += 8) {
            std::memcpy(&m_word, bytes + i, 8);
            m_filled = 8;
            Mix();
        }
    }
    for (; i < size; ++i) {
        // The third byte of a word, with m_filled at 2, is shifted by 16 bits. The partial word
        // stays for the next call, so 3 bytes and then 5 mix the same word as 8 at once.
        m_word |= static_cast<std::uint64_t>(bytes[i]) << (8 * m_filled);
        if (++m_filled == 8)
            Mix();
    }
}

std::uint64_t CContentChecksum::Value()
{
    // Mixes an unfinished word with its missing high bytes zero, which ends the stream: bytes
    // added afterwards would start a new word.
    if (m_filled != 0)
        Mix();
    return m_state ^ (m_count * 0x9E3779B97F4A7C15ull);
}

void CContentChecksum::Mix()
{
    m_state = (m_state ^ m_word) * 0xFF51AFD7ED558CCDull;
    // Multiplying carries bits only upwards; the shift brings high bits back down so that they
    // affect the low ones.
    m_state ^= m_state >> 31;
    // Add puts bytes in with OR, so the word must be zero before the next one begins.
    m_word = 0;
    m_filled = 0;
    ++m_count;
}

std::uint64_t ChecksumOf(std::string_view contents)
{
    CContentChecksum sum;
    sum.Add(contents.data(), contents.size());
    return sum.Value();
}

FileIdentity IdentifyFile(int fd, std::string_view contents)
{
    FileIdentity identity = Look(fd);
    if (identity.known && identity.handle.bytes == 0)
        identity.checksum = ChecksumOf(contents);
    return identity;
}

FileIdentity IdentifyOpenFile(int fd)
{
    FileIdentity identity = Look(fd);
    std::string contents;
    // Contents that cannot be read whole make the identity unknown, so it will match no file
    // instead of carrying a checksum of nothing.
    if (identity.known && identity.handle.bytes == 0)
        identity.known = ContentsOf(fd, identity.size, contents);
    if (identity.known && identity.handle.bytes == 0)
        identity.checksum = ChecksumOf(contents);
    return identity;
}

bool IsIdentifiedFile(const FileIdentity& identity, int fd)
{
    const FileIdentity now = Look(fd);
    if (!identity.known || !now.known || now.device != identity.device || now.inode != identity.inode)
        return false;
    // If either side has a handle, the handles alone decide: a handle against none is unequal, and
    // a file rewritten in place is still the same file.
    if (identity.handle.bytes != 0 || now.handle.bytes != 0)
        return now.handle == identity.handle;
    // Born anew with everything else kept: copied up to another layer, not replaced.
    const bool copiedUp = now.owner == identity.owner && now.group == identity.group && now.mode == identity.mode &&
                          now.modifiedSeconds == identity.modifiedSeconds &&
                          now.modifiedNanoseconds == identity.modifiedNanoseconds;
    // The size must match in either case, and is compared first because it spares reading the
    // contents.
    if (!(now.born == identity.born || copiedUp) || now.size != identity.size)
        return false;
    std::string contents;
    return ContentsOf(fd, now.size, contents) && ChecksumOf(contents) == identity.checksum;
}

void PretendNoFileHandles(bool pretend)
{
    // Affects later looks only: an identity taken with a handle does not match while this is on,
    // because the new look has none.
    g_noHandles.store(pretend, std::memory_order_relaxed);
}

} // namespace platform::file
