#include "platform/file/Journal.h"
#include "platform/file/FileReplace.h"
#include "platform/file/PathWalk.h"
#include "platform/win/DebugOutput.h"

#include <cerrno>
#include <charconv>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <algorithm>
#include <fcntl.h>
#include <limits>
#include <memory>
#include <new>
#include <pwd.h>
#include <string_view>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace platform::file {

namespace {

// The birth time of the open file where its file system keeps one, else 0.
void BirthOf(int file, std::uint64_t& seconds, std::uint64_t& nanoseconds)
{
    struct statx status {};
    seconds = nanoseconds = 0;
    if (::statx(file, "", AT_EMPTY_PATH | AT_STATX_DONT_SYNC, STATX_BTIME, &status) == 0 &&
        (status.stx_mask & STATX_BTIME) != 0) {
        seconds = static_cast<std::uint64_t>(status.stx_btime.tv_sec);
        nanoseconds = status.stx_btime.tv_nsec;
    }
}

constexpr char kMagic[8] = {'K', 'S', 'J', 'R', 'N', 'L', '2', '\n'};
// magic, the file's inode and size, the number of ranges, the checksum, the file's birth time
// (seconds and nanoseconds, 0 where the file system keeps none), a word kept 0.
constexpr std::size_t kHeaderBytes = 64;
constexpr std::size_t kHeaderWords = 7;
constexpr std::size_t kRangeBytes = 16;
// A file with more holes than this is journaled from its last range on as if it had none.
constexpr std::size_t kMostRanges = 1024;
// The bytes go through a buffer of this size: memory does not grow with the file.
constexpr std::size_t kBlock = 1 << 20;
// The marker's two states: the journal is being made (the file is untouched), or it stands
// whole and the file may be changed.
constexpr char kPending = 'P';
constexpr char kArmed = 'A';
// A marker that holds the old contents itself (a small file), always armed: its magic, then the
// words kInlineWords, then the old contents.
constexpr char kInline = 'I';
constexpr char kInlineMagic[8] = {kInline, 'K', 'S', 'J', 'R', 'N', 'L', '\n'};
// The file's inode, size, birth time (seconds, nanoseconds), owner, group and permission bits
// when the marker was set, and the checksum over all of them and the old contents.
constexpr std::size_t kInlineWords = 8;
constexpr std::size_t kInlineHeaderBytes = sizeof kInlineMagic + kInlineWords * 8;
// The largest marker that holds the old contents: what one block of extended attributes takes
// on the common file systems (a larger one goes into a journal file; so does one that the file
// system refuses).
constexpr std::size_t kInlineMost = 4000;

// One line about a journal that is not honoured, in the debugger output.
void Note(const std::string& what, const std::string& journal)
{
    platform::win::OutputDebugString("ks-tessal: rollback journal " + journal + ": " + what + "\n");
}

// A 64-bit checksum of a stream of bytes, fed in pieces of any size.
class Checksum {
public:
    void Add(const void* data, std::size_t size)
    {
        const auto* bytes = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < size; ++i) {
            m_word |= static_cast<std::uint64_t>(bytes[i]) << (8 * m_filled);
            if (++m_filled == 8)
                Mix();
        }
    }
    void AddWord(std::uint64_t word) { Add(&word, sizeof word); }
    std::uint64_t Value()
    {
        if (m_filled != 0)
            Mix();
        return m_state ^ (m_count * 0x9E3779B97F4A7C15ull);
    }

private:
    void Mix()
    {
        m_state = (m_state ^ m_word) * 0xFF51AFD7ED558CCDull;
        m_state ^= m_state >> 31;
        m_word = 0;
        m_filled = 0;
        ++m_count;
    }
    std::uint64_t m_state = 0x243F6A8885A308D3ull;
    std::uint64_t m_word = 0;
    std::uint64_t m_count = 0;
    unsigned m_filled = 0;
};

// The checksum over what comes first: the file's inode, size and birth time and the table of
// its data ranges (each its offset and length).
template <class Ranges>
Checksum SumOfHead(std::uint64_t inode, std::uint64_t size, std::uint64_t bornSeconds, std::uint64_t bornNanoseconds,
                   const Ranges& ranges)
{
    Checksum sum;
    for (const std::uint64_t word : {inode, size, bornSeconds, bornNanoseconds, static_cast<std::uint64_t>(ranges.size())})
        sum.AddWord(word);
    for (const auto& range : ranges) {
        sum.AddWord(range.offset);
        sum.AddWord(range.length);
    }
    return sum;
}

int ReadAt(int fd, void* data, std::size_t size, std::uint64_t offset)
{
    auto* bytes = static_cast<char*>(data);
    for (std::size_t done = 0; done < size;) {
        const ssize_t n = ::pread(fd, bytes + done, size - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return n == 0 ? EIO : errno; // shorter than it was a moment ago
        done += static_cast<std::size_t>(n);
    }
    return 0;
}

int WriteAt(int fd, const void* data, std::size_t size, std::uint64_t offset)
{
    const auto* bytes = static_cast<const char*>(data);
    for (std::size_t done = 0; done < size;) {
        const ssize_t n = ::pwrite(fd, bytes + done, size - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        done += static_cast<std::size_t>(n);
    }
    return 0;
}

std::uint64_t Word(const unsigned char* bytes)
{
    std::uint64_t word = 0;
    std::memcpy(&word, bytes, sizeof word);
    return word;
}

int SyncFolder(int folder)
{
    // A folder held by O_PATH cannot be flushed: opened again through it.
    const FileDescriptor fd(::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.Get() < 0)
        return errno;
    return ::fsync(fd.Get()) == 0 || errno == EINVAL ? 0 : errno;
}

// The full path of the held folder, as the kernel knows it (no link on the way): 0 or an errno.
int PathOfFolder(int folder, std::string& path)
{
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", folder);
    char target[4096];
    const ssize_t n = ::readlink(link, target, sizeof target);
    if (n <= 0 || static_cast<std::size_t>(n) >= sizeof target || target[0] != '/')
        return n < 0 ? errno : ENAMETOOLONG;
    path.assign(target, static_cast<std::size_t>(n));
    return 0;
}

// Whether a folder that `folder` describes keeps what `owner` puts there from everybody else:
// it is root's or `owner`'s, and nobody else may write it, or it is sticky.
bool KeepsFrom(const struct stat& folder, uid_t owner)
{
    if (folder.st_uid != 0 && folder.st_uid != owner)
        return false;
    return (folder.st_mode & (S_IWGRP | S_IWOTH)) == 0 || (folder.st_mode & S_ISVTX) != 0;
}

// Whether a user may have made a journal of the file `file` describes as a writer of it: root,
// the file's owner, or, for a file that its group or everybody may write, a user of its group
// (the journal `journal` describes has the file's group) or anybody.
bool MayHaveWritten(uid_t user, const struct stat& journal, const struct stat& file)
{
    if (user == 0 || user == file.st_uid || (file.st_mode & S_IWOTH) != 0)
        return true;
    return (file.st_mode & S_IWGRP) != 0 && journal.st_gid == file.st_gid;
}

// The folder that `path` names when it is this user's own and nobody else may write it.
bool OwnFolder(const std::string& path)
{
    FileDescriptor folder;
    struct stat status {};
    return WalkToFolder(path, folder) == 0 && ::fstat(folder.Get(), &status) == 0 &&
           status.st_uid == ::geteuid() && (status.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// The path of this user's state folder ("" when there is none): below $XDG_STATE_HOME where that
// folder is this user's own, else below the home that the user database gives (never the one
// that the environment says: a program run with another user's environment is not that user).
std::string StateFolderPath()
{
    if (const char* state = std::getenv("XDG_STATE_HOME"); state != nullptr && state[0] == '/' && OwnFolder(state))
        return std::string(state) + "/ks-tessal";
    passwd entry {};
    passwd* found = nullptr;
    char buffer[4096];
    if (::getpwuid_r(::geteuid(), &entry, buffer, sizeof buffer, &found) != 0 || found == nullptr ||
        found->pw_dir == nullptr || found->pw_dir[0] != '/')
        return {};
    return std::string(found->pw_dir) + "/.local/state/ks-tessal";
}

// The checksum of a marker that holds the old contents: its words but the last, then the bytes.
std::uint64_t InlineSum(const std::uint64_t (&words)[kInlineWords], std::string_view bytes)
{
    Checksum sum;
    for (std::size_t i = 0; i + 1 < kInlineWords; ++i)
        sum.AddWord(words[i]);
    sum.Add(bytes.data(), bytes.size());
    return sum.Value();
}

// The ranges of the file that hold data, in order (one range for a file without holes).
std::vector<std::pair<std::uint64_t, std::uint64_t>> DataRanges(int file, std::uint64_t size)
{
    std::vector<std::pair<std::uint64_t, std::uint64_t>> ranges;
    std::uint64_t at = 0;
    while (at < size) {
        const off_t data = ::lseek(file, static_cast<off_t>(at), SEEK_DATA);
        if (data < 0 && errno == ENXIO)
            break; // a hole to the end
        const off_t hole = data < 0 ? -1 : ::lseek(file, data, SEEK_HOLE);
        if (data < 0 || hole < 0 || ranges.size() + 1 == kMostRanges) {
            ranges.emplace_back(data < 0 ? at : static_cast<std::uint64_t>(data), size);
            break;
        }
        const std::uint64_t end = std::min<std::uint64_t>(static_cast<std::uint64_t>(hole), size);
        ranges.emplace_back(static_cast<std::uint64_t>(data), end);
        at = end;
    }
    return ranges;
}

} // namespace

// What a file's marker says: the state of the journal, its owner and its full path; or, for a
// marker that holds the old contents itself (state kInline), its whole value.
struct CJournal::Marker {
    char state = 0;
    uid_t owner = 0;
    std::string folder;
    std::string name;
    std::string held; // the old contents with their header (kInline)

    std::string Text() const { return std::string(1, state) + " " + std::to_string(owner) + " " + folder + "/" + name; }

    // Reads the marker of the open file: 0 (`state` 0 where there is none), EIO for one that
    // says nothing that a writer of the suite writes, or an errno.
    int Read(int file)
    {
        char text[4200];
        static_assert(kInlineMost <= sizeof text);
        const ssize_t n = ::fgetxattr(file, kJournalMarker, text, sizeof text);
        if (n < 0)
            return errno == ENODATA || errno == ENOTSUP ? 0 : errno == ERANGE ? EIO : errno;
        const std::string_view value(text, static_cast<std::size_t>(n));
        if (n > 0 && text[0] == kInline) {
            state = kInline;
            held.assign(value);
            return 0;
        }
        return Parse(value) ? 0 : EIO;
    }

    bool Parse(std::string_view value)
    {
        if (value.size() < 4 || (value[0] != kPending && value[0] != kArmed) || value[1] != ' ')
            return false;
        const char* end = value.data() + value.size();
        unsigned long long user = 0;
        const auto [rest, error] = std::from_chars(value.data() + 2, end, user);
        if (error != std::errc() || rest == end || *rest != ' ' || user > static_cast<uid_t>(-1))
            return false;
        const std::string_view path(rest + 1, static_cast<std::size_t>(end - rest - 1));
        const std::size_t slash = path.rfind('/');
        if (path.empty() || path[0] != '/' || slash == std::string_view::npos)
            return false;
        name = std::string(path.substr(slash + 1));
        folder = slash == 0 ? "/" : std::string(path.substr(0, slash));
        state = value[0];
        owner = static_cast<uid_t>(user);
        // Only a name of the form that writers give their journals.
        const std::size_t prefix = std::strlen(kJournalPrefix);
        if (name.size() != prefix + 8 || name.compare(0, prefix, kJournalPrefix) != 0)
            return false;
        for (std::size_t i = prefix; i < name.size(); ++i) {
            if (std::strchr("0123456789abcdef", name[i]) == nullptr || name[i] == '\0')
                return false;
        }
        return true;
    }

    int Write(int file, int flags) const
    {
        const std::string text = Text();
        return ::fsetxattr(file, kJournalMarker, text.data(), text.size(), flags) == 0 ? 0 : errno;
    }
};

int OpenStateFolder(bool create, FileDescriptor& folder, std::string* path)
{
    const std::string wanted = StateFolderPath();
    if (wanted.empty())
        return ENOENT;
    WalkOptions options;
    options.makeFolders = create;
    options.folderMode = 0700;
    if (const int error = WalkToFolder(wanted, folder, options))
        return error;
    struct stat status {};
    if (::fstat(folder.Get(), &status) != 0)
        return errno;
    if (status.st_uid != ::geteuid() || (status.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        Note("the state folder is not this user's own: not used", wanted);
        folder.Reset(-1);
        return EACCES;
    }
    if (path != nullptr)
        return PathOfFolder(folder.Get(), *path);
    return 0;
}

// Marks the file and creates the journal of a new name in `folder` (its full path
// `folderPath`), locked: 0 or an errno. The marker comes first, so that a writer killed at any
// point leaves nothing that the file does not lead to.
int CJournal::Create(int folder, const std::string& folderPath, int file)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        Marker marker;
        marker.state = kPending;
        marker.owner = ::geteuid();
        marker.folder = folderPath;
        marker.name = kJournalPrefix + RandomNamePart();
        if (const int error = marker.Write(file, 0))
            return error;
        m_fd.Reset(::openat(folder, marker.name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (m_fd.Get() < 0 && errno == EEXIST)
            continue; // whatever stands at the name is left alone
        if (m_fd.Get() < 0)
            return errno;
        m_name = marker.name;
        m_folder.Reset(::fcntl(folder, F_DUPFD_CLOEXEC, 0));
        if (m_folder.Get() < 0 || ::flock(m_fd.Get(), LOCK_EX) != 0)
            return errno;
        return 0;
    }
    return EEXIST;
}

// Creates the journal where it is kept from everybody else: the file's folder, else the state
// folder. 0 or an errno.
int CJournal::Place(int folder, int file, const struct stat& status)
{
    struct stat held {};
    std::string path;
    int error = EACCES;
    if (folder >= 0 && ::fstat(folder, &held) == 0 && KeepsFrom(held, ::geteuid()) && PathOfFolder(folder, path) == 0)
        error = Create(folder, path, file);
    if (error == EACCES || error == EPERM || error == EROFS) {
        Release();
        FileDescriptor state;
        error = OpenStateFolder(true, state, &path);
        if (error == 0)
            error = Create(state.Get(), path, file);
    }
    if (error != 0)
        return error;
    // Readable by whoever may read the file, so that a reader finds the old contents there; of
    // the file's group, so that another writer of the file knows it for a writer's.
    if (::geteuid() != 0 && status.st_uid != ::geteuid())
        (void)::fchown(m_fd.Get(), static_cast<uid_t>(-1), status.st_gid);
    (void)::fchmod(m_fd.Get(), 0600 | (status.st_mode & 0044));
    return 0;
}

int CJournal::Write(int folder, int file, const struct stat& status)
{
    m_inode = static_cast<std::uint64_t>(status.st_ino);
    BirthOf(file, m_bornSeconds, m_bornNanoseconds);
    m_size = static_cast<std::uint64_t>(status.st_size);
    if (const int error = WriteInline(file, status); error != E2BIG)
        return error;
    m_ranges.clear();
    std::uint64_t bytes = kHeaderBytes;
    for (const auto& [begin, end] : DataRanges(file, m_size)) {
        m_ranges.push_back({begin, end - begin});
        bytes += kRangeBytes + (end - begin);
    }
    // The room first: a file size limit never ends the writer halfway (SIGXFSZ).
    if (const int error = CheckFileSizeLimit(bytes))
        return error;
    int error = Place(folder, file, status);
    if (error == 0)
        error = Fill(file);
    if (error == 0 && ::fdatasync(m_fd.Get()) != 0)
        error = errno;
    if (error == 0)
        error = SyncFolder(m_folder.Get());
    // Armed, and flushed with the file before a byte of it changes.
    if (error == 0) {
        Marker marker;
        marker.state = kArmed;
        marker.owner = ::geteuid();
        marker.name = m_name;
        error = PathOfFolder(m_folder.Get(), marker.folder);
        if (error == 0)
            error = marker.Write(file, XATTR_REPLACE);
    }
    if (error == 0 && ::fsync(file) != 0)
        error = errno;
    if (error != 0)
        Remove(file);
    return error;
}

// The marker of a small file holds its old contents itself: one value of the file, set and
// flushed with the file in one step, so that neither a journal file nor its folder is flushed.
// 0, E2BIG where they do not fit into the marker (the caller writes a journal file), or an errno
// (nothing is left behind).
int CJournal::WriteInline(int file, const struct stat& status)
{
    if (m_size > kInlineMost - kInlineHeaderBytes)
        return E2BIG;
    std::string value(kInlineHeaderBytes + static_cast<std::size_t>(m_size), '\0');
    if (const int error = ReadAt(file, value.data() + kInlineHeaderBytes, static_cast<std::size_t>(m_size), 0))
        return error;
    std::uint64_t words[kInlineWords] = {m_inode, m_size, m_bornSeconds, m_bornNanoseconds, status.st_uid,
                                         status.st_gid, status.st_mode & 07777u, 0};
    words[kInlineWords - 1] = InlineSum(words, std::string_view(value).substr(kInlineHeaderBytes));
    std::memcpy(value.data(), kInlineMagic, sizeof kInlineMagic);
    std::memcpy(value.data() + sizeof kInlineMagic, words, sizeof words);
    if (::fsetxattr(file, kJournalMarker, value.data(), value.size(), 0) != 0)
        return errno == ENOSPC || errno == E2BIG || errno == ERANGE ? E2BIG : errno;
    m_inline = true;
    m_inlineOld = value.substr(kInlineHeaderBytes);
    if (::fsync(file) == 0)
        return 0;
    const int error = errno;
    Remove(file);
    return error;
}

// Takes the old contents from a marker that holds them, where it is whole and the file's: it
// names the file's inode and birth time, its owner, group and permission bits as they are now
// (a marker set while others might write the file is not honoured once they may not), and the
// size and checksum of exactly the bytes it holds. 0, or EIO (a line says why).
int CJournal::TakeInline(const std::string& value, const struct stat& status)
{
    std::uint64_t words[kInlineWords] = {};
    const bool whole = value.size() >= kInlineHeaderBytes &&
                       std::memcmp(value.data(), kInlineMagic, sizeof kInlineMagic) == 0;
    if (whole)
        std::memcpy(words, value.data() + sizeof kInlineMagic, sizeof words);
    const std::string_view bytes = whole ? std::string_view(value).substr(kInlineHeaderBytes) : std::string_view();
    const std::uint64_t now[kInlineWords - 1] = {m_inode, bytes.size(), m_bornSeconds, m_bornNanoseconds,
                                                 status.st_uid, status.st_gid, status.st_mode & 07777u};
    if (!whole || !std::equal(std::begin(now), std::end(now), words) || InlineSum(words, bytes) != words[kInlineWords - 1]) {
        Note("held in the file's marker, not whole or not the file's as it is now: the file is left as it stands",
             "of inode " + std::to_string(status.st_ino));
        return EIO;
    }
    m_size = bytes.size();
    m_inlineOld.assign(bytes);
    m_inline = true;
    return 0;
}

// Removes a marker that holds the old contents, flushed: from then on no recovery rolls the file
// back. 0 or an errno.
int CJournal::DropInline(int file) noexcept
{
    if (::fremovexattr(file, kJournalMarker) != 0 && errno != ENODATA)
        return errno;
    return ::fsync(file) == 0 ? 0 : errno;
}

// Writes the table and the bytes, then the header with the checksum over all of it.
int CJournal::Fill(int file)
{
    if (const int error = ::posix_fallocate(m_fd.Get(), 0, 1); error == ENOSPC)
        return error;
    Checksum sum = SumOfHead(m_inode, m_size, m_bornSeconds, m_bornNanoseconds, m_ranges);
    std::vector<unsigned char> table(m_ranges.size() * kRangeBytes);
    for (std::size_t i = 0; i < m_ranges.size(); ++i) {
        std::memcpy(&table[i * kRangeBytes], &m_ranges[i].offset, 8);
        std::memcpy(&table[i * kRangeBytes + 8], &m_ranges[i].length, 8);
    }
    if (const int error = WriteAt(m_fd.Get(), table.data(), table.size(), kHeaderBytes))
        return error;
    const std::unique_ptr<char[]> block(new (std::nothrow) char[kBlock]);
    if (!block)
        return ENOMEM;
    std::uint64_t at = kHeaderBytes + table.size();
    for (const Range& range : m_ranges) {
        for (std::uint64_t done = 0; done < range.length;) {
            const std::size_t piece = static_cast<std::size_t>(std::min<std::uint64_t>(kBlock, range.length - done));
            if (const int error = ReadAt(file, block.get(), piece, range.offset + done))
                return error;
            sum.Add(block.get(), piece);
            if (const int error = WriteAt(m_fd.Get(), block.get(), piece, at))
                return error;
            done += piece;
            at += piece;
        }
    }
    m_checksum = sum.Value();
    unsigned char header[kHeaderBytes] = {};
    std::memcpy(header, kMagic, sizeof kMagic);
    const std::uint64_t words[kHeaderWords] = {m_inode, m_size, m_ranges.size(), m_checksum, m_bornSeconds,
                                               m_bornNanoseconds, 0};
    static_assert(8 + sizeof words <= kHeaderBytes);
    std::memcpy(header + 8, words, sizeof words);
    return WriteAt(m_fd.Get(), header, sizeof header, 0);
}

int CJournal::Finish(int file) noexcept
{
    if (m_inline) {
        const int error = DropInline(file);
        Release();
        return error;
    }
    // Pending again and flushed: from here on no recovery rolls the file back, and a writer
    // killed before the end leaves a journal that the marker still leads the next writer to.
    if (const int error = Disarm(file))
        return error; // the journal stays armed: the write did not finish
    Unlink();
    Release();
    (void)::fremovexattr(file, kJournalMarker);
    return 0;
}

// Sets the marker back to pending (the file holds what a finished write or a roll-back left),
// flushed: 0 or an errno.
int CJournal::Disarm(int file) noexcept
{
    Marker marker;
    marker.state = kPending;
    marker.owner = ::geteuid();
    marker.name = m_name;
    if (const int error = PathOfFolder(m_folder.Get(), marker.folder))
        return error;
    if (const int error = marker.Write(file, 0))
        return error;
    return ::fsync(file) == 0 ? 0 : errno;
}

// Opens the journal that `marker` names when it passes every check of a journal that a writer
// of the file (`status`) made: 0 with the journal and its folder held, or an errno (EPERM where
// it fails a check; a line says which).
int CJournal::OpenNamed(const Marker& marker, const struct stat& status)
{
    const std::string path = marker.folder + "/" + marker.name;
    if (marker.owner != 0 && marker.owner != status.st_uid && (status.st_mode & (S_IWGRP | S_IWOTH)) == 0) {
        Note("made by a user who may not write the file: not used", path);
        return EPERM;
    }
    FileDescriptor folder;
    if (const int error = WalkToFolder(marker.folder, folder)) {
        Note(std::string("its folder cannot be reached (") + std::strerror(error) + ")", path);
        return error;
    }
    struct stat held {};
    if (::fstat(folder.Get(), &held) != 0)
        return errno;
    if (!KeepsFrom(held, marker.owner)) {
        Note("its folder lets other users replace it: not used", path);
        return EPERM;
    }
    FileDescriptor fd(::openat(folder.Get(), marker.name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (fd.Get() < 0) {
        const int error = errno;
        if (error != ENOENT)
            Note(std::string("cannot be opened (") + std::strerror(error) + ")", path);
        return error;
    }
    struct stat journal {};
    if (::fstat(fd.Get(), &journal) != 0)
        return errno;
    if (!S_ISREG(journal.st_mode) || journal.st_nlink != 1 || journal.st_uid != marker.owner ||
        (journal.st_mode & (S_IWGRP | S_IWOTH)) != 0 || !MayHaveWritten(journal.st_uid, journal, status)) {
        Note("not a private file of one name of a writer of the file: not used", path);
        return EPERM;
    }
    if (::flock(fd.Get(), LOCK_SH | LOCK_NB) != 0)
        return EBUSY; // its writer is still at work
    m_folder = std::move(folder);
    m_fd = std::move(fd);
    m_name = marker.name;
    return 0;
}

int CJournal::FindHot(int file, const struct stat& status, bool recover)
{
    Release();
    Marker marker;
    if (const int error = marker.Read(file)) {
        if (error == EIO)
            Note("the file's marker cannot be read: the file is left as it stands", "of inode " + std::to_string(status.st_ino));
        return error;
    }
    if (marker.state == 0)
        return 0;
    m_inode = static_cast<std::uint64_t>(status.st_ino);
    BirthOf(file, m_bornSeconds, m_bornNanoseconds);
    if (marker.state == kInline)
        return TakeInline(marker.held, status);
    const int opened = OpenNamed(marker, status);
    if (marker.state == kPending) {
        // The file was not touched: readers read it, a writer clears what was begun.
        if (recover) {
            if (opened == 0 && ReadHeader() == 0) // never another file's
                Unlink();
            else if (opened == 0 || opened == EPERM)
                Note("left as it stands", marker.folder + "/" + marker.name);
            Release();
            if (::fremovexattr(file, kJournalMarker) != 0 && errno != ENODATA)
                return errno;
        }
        Release();
        return 0;
    }
    if (opened == ENOENT)
        Note("gone while the file may be torn: the file is left as it stands", marker.folder + "/" + marker.name);
    if (opened != 0)
        return opened == EBUSY || opened == ENOMEM ? opened : EIO;
    if (ReadHeader() != 0 || m_checksum == 0 || !Verify()) {
        Note("not whole or not the file's: the file is left as it stands", marker.folder + "/" + marker.name);
        Release();
        return EIO;
    }
    return 0;
}

// Reads the header and the table of the found journal: 0 (with m_checksum 0 for a journal whose
// header was not written yet), or EIO when they are not whole, name another file or claim more
// than the journal holds.
int CJournal::ReadHeader()
{
    m_checksum = 0;
    m_ranges.clear();
    unsigned char header[kHeaderBytes] = {};
    if (ReadAt(m_fd.Get(), header, sizeof header, 0) != 0) {
        struct stat journal {};
        return ::fstat(m_fd.Get(), &journal) == 0 && journal.st_size <= static_cast<off_t>(kHeaderBytes) ? 0 : EIO;
    }
    static const unsigned char kUnwritten[kHeaderBytes] = {};
    if (std::memcmp(header, kUnwritten, sizeof header) == 0)
        return 0;
    if (std::memcmp(header, kMagic, sizeof kMagic) != 0)
        return EIO;
    std::uint64_t words[kHeaderWords];
    std::memcpy(words, header + 8, sizeof words);
    // The file's own: its inode and its birth time as they are now (0 only where neither the
    // journal nor the file has one).
    if (words[0] != m_inode || words[4] != m_bornSeconds || words[5] != m_bornNanoseconds || words[2] > kMostRanges)
        return EIO;
    m_size = words[1];
    std::vector<unsigned char> table(static_cast<std::size_t>(words[2]) * kRangeBytes);
    if (ReadAt(m_fd.Get(), table.data(), table.size(), kHeaderBytes) != 0)
        return EIO;
    for (std::size_t i = 0; i < words[2]; ++i)
        m_ranges.push_back({Word(&table[i * kRangeBytes]), Word(&table[i * kRangeBytes + 8])});
    if (const int error = CheckBounds())
        return error;
    m_checksum = words[3];
    return 0;
}

// Whether the claims of the header hold: the ranges lie within the size, in order and apart,
// and their bytes are exactly what the journal holds after its table.
int CJournal::CheckBounds() const
{
    if (m_size > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max()))
        return EIO;
    std::uint64_t end = 0;
    std::uint64_t bytes = kHeaderBytes + m_ranges.size() * kRangeBytes;
    for (const Range& range : m_ranges) {
        if (range.offset < end || range.offset > m_size || range.length > m_size - range.offset)
            return EIO;
        end = range.offset + range.length;
        bytes += range.length;
    }
    struct stat journal {};
    if (::fstat(m_fd.Get(), &journal) != 0 || static_cast<std::uint64_t>(journal.st_size) != bytes)
        return EIO;
    return 0;
}

// Hands every block of the old contents to `sink(offset in the file, bytes, size)`, checking the
// checksum on the way: 0, EIO when the journal is not whole, or the sink's errno. The sink has
// seen the bytes before the checksum is known: callers verify first where that matters.
template <class Sink>
int CJournal::ForEachBlock(Sink sink)
{
    if (m_fd.Get() < 0 || m_checksum == 0)
        return EIO;
    Checksum sum = SumOfHead(m_inode, m_size, m_bornSeconds, m_bornNanoseconds, m_ranges);
    const std::unique_ptr<char[]> block(new (std::nothrow) char[kBlock]);
    if (!block)
        return ENOMEM;
    std::uint64_t at = kHeaderBytes + m_ranges.size() * kRangeBytes;
    for (const Range& range : m_ranges) {
        for (std::uint64_t done = 0; done < range.length;) {
            const std::size_t piece = static_cast<std::size_t>(std::min<std::uint64_t>(kBlock, range.length - done));
            if (ReadAt(m_fd.Get(), block.get(), piece, at) != 0)
                return EIO;
            sum.Add(block.get(), piece);
            if (const int error = sink(range.offset + done, block.get(), piece))
                return error;
            done += piece;
            at += piece;
        }
    }
    struct stat journal {};
    if (::fstat(m_fd.Get(), &journal) != 0 || static_cast<std::uint64_t>(journal.st_size) != at)
        return EIO;
    return sum.Value() == m_checksum ? 0 : EIO;
}

bool CJournal::Verify()
{
    return ForEachBlock([](std::uint64_t, const char*, std::size_t) { return 0; }) == 0;
}

int CJournal::RollBack(int file)
{
    // The room first: under a file size limit the roll-back fails with EFBIG, the journal kept
    // hot, and never ends the process by SIGXFSZ halfway.
    if (const int error = CheckFileSizeLimit(m_size))
        return error;
    if (m_inline) {
        if (const int error = WriteAt(file, m_inlineOld.data(), m_inlineOld.size(), 0))
            return error;
        if (::ftruncate(file, static_cast<off_t>(m_inlineOld.size())) != 0 || ::fsync(file) != 0)
            return errno;
        return 0;
    }
    if (!Verify())
        return EIO;
    // A file without holes is written over; one with holes is emptied first, so that its holes
    // read as zeros again.
    const bool whole = m_ranges.size() == 1 && m_ranges[0].offset == 0 && m_ranges[0].length == m_size;
    if (!whole && ::ftruncate(file, 0) != 0)
        return errno;
    const int error = ForEachBlock([file](std::uint64_t offset, const char* bytes, std::size_t size) {
        return WriteAt(file, bytes, size, offset);
    });
    if (error != 0)
        return error;
    if (::ftruncate(file, static_cast<off_t>(m_size)) != 0 || ::fsync(file) != 0)
        return errno;
    return 0;
}

int CJournal::ReadOld(std::string& content, std::uint64_t limit)
{
    if (m_size > limit)
        return EFBIG;
    if (m_inline) {
        content = m_inlineOld;
        return 0;
    }
    content.assign(static_cast<std::size_t>(m_size), '\0');
    const int error = ForEachBlock([&content](std::uint64_t offset, const char* bytes, std::size_t size) {
        std::memcpy(content.data() + offset, bytes, size);
        return 0;
    });
    if (error != 0)
        std::string().swap(content);
    return error;
}

// Removes the journal's name, only while it still leads to the journal that is held.
void CJournal::Unlink() noexcept
{
    if (m_fd.Get() < 0 || m_folder.Get() < 0)
        return;
    struct stat opened {};
    struct stat named {};
    if (::fstat(m_fd.Get(), &opened) == 0 &&
        ::fstatat(m_folder.Get(), m_name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
        opened.st_dev == named.st_dev && opened.st_ino == named.st_ino)
        ::unlinkat(m_folder.Get(), m_name.c_str(), 0);
}

void CJournal::Remove(int file) noexcept
{
    if (m_inline) {
        (void)DropInline(file); // where it stays, the next reader or writer finds the old contents
        Release();
        return;
    }
    if (m_fd.Get() >= 0 && Disarm(file) != 0) {
        Release(); // left armed: the next reader or writer puts the old contents back
        return;
    }
    Unlink();
    Release();
    (void)::fremovexattr(file, kJournalMarker);
}

void CJournal::Release() noexcept
{
    m_fd.Reset(-1);
    m_folder.Reset(-1);
    m_inline = false;
    std::string().swap(m_inlineOld);
}

bool HasJournalMarker(int file)
{
    return ::fgetxattr(file, kJournalMarker, nullptr, 0) >= 0;
}

int RecoverHotJournal(int file)
{
    struct stat status {};
    if (::fstat(file, &status) != 0)
        return errno;
    CJournal journal;
    if (const int error = journal.FindHot(file, status, true))
        return error;
    if (!journal.Exists())
        return 0;
    if (const int error = journal.RollBack(file))
        return error;
    // The old contents stand (flushed): the marker goes first, flushed, then the journal.
    return journal.Finish(file);
}

} // namespace platform::file
