#include "platform/file/Journal.h"
#include "platform/file/AccessCheck.h"
#include "platform/file/FileIdentity.h"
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
#include <grp.h>
#include <pwd.h>
#include <string_view>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace platform::file {

namespace {

constexpr char kMagic[8] = {'K', 'S', 'J', 'R', 'N', 'L', '3', '\n'};
// magic, then the words: the file's inode and size, the number of ranges, the checksum, the
// file's birth time (seconds and nanoseconds, 0 where the file system keeps none), the identity of
// its file system, its handle's type and length; then the handle's bytes.
constexpr std::size_t kHeaderWords = 9;
constexpr std::size_t kHandleAt = 8 + kHeaderWords * 8;
constexpr std::size_t kHeaderBytes = kHandleAt + sizeof(FileHandle::data);
constexpr std::size_t kRangeBytes = 16;
// A file with more holes than this is journaled from its last range on as if it had none.
constexpr std::size_t kMostRanges = 1024;
// The bytes go through a buffer of this size: memory does not grow with the file.
constexpr std::size_t kBlock = 1 << 20;
// The marker's states: the journal is being made (the file is untouched), or it stands whole and
// the file may be changed; or root holds the old contents in kRootMarker.
constexpr char kPending = 'P';
constexpr char kArmed = 'A';
constexpr char kRootHeld = 'T';
// Root's marker that holds the old contents of a small file itself, always armed: its magic, then
// the words kInlineWords, then the old contents. Only a process with CAP_SYS_ADMIN can set or read
// a trusted attribute: nobody else can have made it.
constexpr const char* kRootMarker = "trusted.ks-journal";
constexpr char kInlineMagic[8] = {'I', 'K', 'S', 'J', 'R', 'N', '3', '\n'};
// The file's inode, size and birth time (seconds, nanoseconds), and the checksum over them and the
// old contents.
constexpr std::size_t kInlineWords = 5;
constexpr std::size_t kInlineHeaderBytes = sizeof kInlineMagic + kInlineWords * 8;
// The largest marker that holds the old contents: what one block of extended attributes takes
// on the common file systems (a larger one goes into a journal file; so does one that the file
// system refuses).
constexpr std::size_t kInlineMost = 4000;
// The longest marker that names a journal file: a journal whose path is longer goes where the
// path is shorter (the state folder), as one whose folder is refused.
constexpr std::size_t kMarkerMost = 1024;

// One line about a journal that is not honoured, in the debugger output.
void Note(const std::string& what, const std::string& journal)
{
    platform::win::OutputDebugString("ks-tessal: rollback journal " + journal + ": " + what + "\n");
}

using Checksum = CContentChecksum;

// Whether an error of making a journal in the file's folder sends it to the state folder: the
// folder is refused, or the journal's path does not fit into the marker.
bool GoesElsewhere(int error)
{
    return error == EACCES || error == EPERM || error == EROFS || error == ENAMETOOLONG || error == E2BIG ||
           error == ERANGE;
}

// Whether `user` may write the open file (`status`) now, with the groups that the user database
// gives the user now, never those of some file.
bool MayWriteNow(uid_t user, int file, const struct stat& status)
{
    return user == 0 || UserMay(user, GroupsOf(user), file, status, kMayWrite);
}

// Whether nobody but root may write the open file of root's (`status`): neither its group bits
// (the mask of an ACL) nor everybody's grant writing.
bool OnlyRootWrites(const struct stat& status)
{
    return status.st_uid == 0 && (status.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// The checksum over what comes first: the file's inode, size, birth time, file system and
// handle, and the table of its data ranges (each its offset and length).
template <class Ranges>
Checksum SumOfHead(std::uint64_t inode, std::uint64_t size, const FileBirth& born, std::uint64_t fileSystem,
                   const FileHandle& handle, const Ranges& ranges)
{
    Checksum sum;
    for (const std::uint64_t word : {inode, size, static_cast<std::uint64_t>(born.seconds),
                                     static_cast<std::uint64_t>(born.nanoseconds), fileSystem,
                                     static_cast<std::uint64_t>(handle.type), static_cast<std::uint64_t>(handle.bytes),
                                     static_cast<std::uint64_t>(ranges.size())})
        sum.AddWord(word);
    sum.Add(handle.data.data(), handle.data.size());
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

// Whether nobody but the writers of the open file (`file`, `status`) may put another entry at a
// name in the folder that `folder` describes, or remove one: the folder is root's or a writer's,
// and those whom its group or everybody's bits let write it may write the file too (its group is
// the file's and the file is group-writable, or everybody may write both), unless it is sticky.
bool OnlyWritersMayChange(const struct stat& folder, int file, const struct stat& status)
{
    if (folder.st_uid != 0 && !MayWriteNow(folder.st_uid, file, status))
        return false;
    if ((folder.st_mode & S_ISVTX) != 0)
        return true;
    if ((folder.st_mode & S_IWOTH) != 0 && (status.st_mode & S_IWOTH) == 0)
        return false;
    return (folder.st_mode & S_IWGRP) == 0 || (status.st_mode & S_IWOTH) != 0 ||
           (folder.st_gid == status.st_gid && (status.st_mode & S_IWGRP) != 0);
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

// Root's marker of the open file ("" where there is none, or where it cannot be read): 0 or an
// errno.
int ReadRootMarker(int file, std::string& value)
{
    value.clear();
    char text[kInlineMost + 1];
    const ssize_t n = ::fgetxattr(file, kRootMarker, text, sizeof text);
    if (n < 0)
        return errno == ENODATA || errno == ENOTSUP || errno == EPERM ? 0 : errno == ERANGE ? EIO : errno;
    value.assign(text, static_cast<std::size_t>(n));
    return 0;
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

// What a file's marker says: the state of the journal, its maker and its full path; or, for root's
// marker that holds the old contents (state kRootHeld), that value.
struct CJournal::Marker {
    char state = 0;
    uid_t owner = 0;
    std::string folder;
    std::string name;
    std::string held; // root's marker: the old contents with their header

    std::string Text() const { return std::string(1, state) + " " + std::to_string(owner) + " " + folder + "/" + name; }

    // Reads the marker of the open file: 0 (`state` 0 where there is none, or where root's marker
    // none), EIO for one that says nothing that a writer of the suite writes (or that root holds
    // the old contents, where this user cannot look), or an errno.
    int Read(int file)
    {
        char text[kMarkerMost + 64];
        const ssize_t n = ::fgetxattr(file, kJournalMarker, text, sizeof text);
        if (n < 0 && errno != ENODATA && errno != ENOTSUP)
            return errno == ERANGE ? EIO : errno;
        const std::string_view value(text, n < 0 ? 0 : static_cast<std::size_t>(n));
        if (n < 0)
            return 0;
        if (value.size() == 1 && value[0] == kRootHeld) {
            if (::geteuid() != 0)
                return EIO; // only root may look at root's marker
            state = kRootHeld;
            return ReadRootMarker(file, held);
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

    // Sets the marker: 0, ENAMETOOLONG where it would not fit into kMarkerMost, or an errno.
    int Write(int file, int flags) const
    {
        const std::string text = Text();
        if (text.size() > kMarkerMost)
            return ENAMETOOLONG;
        if (::fsetxattr(file, kJournalMarker, text.data(), text.size(), flags) == 0)
            return 0;
        return errno == ENOSPC || errno == ERANGE ? E2BIG : errno; // a long path that the file system does not take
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

// Takes what names the open file (`status`) for as long as it lives, here or on any other file
// system: its inode, birth time, handle and the identity of its file system.
void CJournal::TakeIdentity(int file, const struct stat& status)
{
    m_inode = static_cast<std::uint64_t>(status.st_ino);
    m_born = BirthOfFile(file);
    m_fileSystem = FileSystemOf(file);
    m_handle = HandleOfFile(file);
}

// Marks the file and creates the journal of a new name in `folder` (its full path
// `folderPath`): 0 or an errno. The marker comes first, so that a writer killed at any point
// leaves nothing that the file does not lead to. The journal is the file's owner's where root
// makes it (so that every writer of the file may take it up), else its maker's.
int CJournal::Create(int folder, const std::string& folderPath, int file, const struct stat& status)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        Marker marker;
        marker.state = kPending;
        marker.owner = ::geteuid() == 0 && MayWriteNow(status.st_uid, file, status) ? status.st_uid : ::geteuid();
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
        m_owner = marker.owner;
        m_folder.Reset(::fcntl(folder, F_DUPFD_CLOEXEC, 0));
        if (m_folder.Get() < 0)
            return errno;
        return Share(file, status);
    }
    return EEXIST;
}

// Gives the new journal the file's group (and root's, the file's owner where that owner may write
// the file) and the file's read bits
// for its group and everybody, where the group could be given: nobody may read it who may not
// read the file. 0 or an errno.
int CJournal::Share(int file, const struct stat& status)
{
    const bool give = ::geteuid() == 0 && MayWriteNow(status.st_uid, file, status);
    const uid_t owner = give ? status.st_uid : static_cast<uid_t>(-1);
    const bool grouped = ::fchown(m_fd.Get(), owner, status.st_gid) == 0;
    if (!grouped && owner != static_cast<uid_t>(-1))
        return errno;
    const mode_t mode = 0600 | (status.st_mode & (grouped ? 0044 : 0004));
    return ::fchmod(m_fd.Get(), mode) == 0 ? 0 : errno;
}

// Creates the journal where only writers of the file may change it: the file's folder, else the
// state folder (also where the file's folder is refused or its path does not fit into the
// marker). 0 or an errno.
int CJournal::Place(int folder, int file, const struct stat& status)
{
    struct stat held {};
    std::string path;
    int error = EACCES;
    if (folder >= 0 && ::fstat(folder, &held) == 0 && OnlyWritersMayChange(held, file, status))
        error = PathOfFolder(folder, path);
    if (error == 0)
        error = Create(folder, path, file, status);
    if (GoesElsewhere(error)) {
        Remove(file);
        FileDescriptor state;
        error = OpenStateFolder(true, state, &path);
        if (error == 0)
            error = Create(state.Get(), path, file, status);
    }
    return error;
}

int CJournal::Write(int folder, int file, const struct stat& status)
{
    TakeIdentity(file, status);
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
    if (error == 0)
        error = Mark(file, kArmed);
    if (error == 0 && ::fsync(file) != 0)
        error = errno;
    if (error != 0)
        Remove(file);
    return error;
}

// Sets the marker that leads to the held journal, in `state`: 0 or an errno.
int CJournal::Mark(int file, char state) const
{
    Marker marker;
    marker.state = state;
    marker.owner = m_owner;
    marker.name = m_name;
    if (const int error = PathOfFolder(m_folder.Get(), marker.folder))
        return error;
    return marker.Write(file, 0);
}

// Root's marker of a small file of root's that nobody else may write holds its old contents
// itself: one value of the file, set and flushed with the file in one step, so that neither a
// journal file nor its folder is flushed. The file's own marker says kRootHeld beside it, so that
// readers who may not look at root's marker know that it stands. 0, E2BIG where a journal file
// is written instead, or an errno (nothing is left behind).
int CJournal::WriteInline(int file, const struct stat& status)
{
    if (::geteuid() != 0 || !OnlyRootWrites(status) || m_size > kInlineMost - kInlineHeaderBytes)
        return E2BIG;
    std::string value(kInlineHeaderBytes + static_cast<std::size_t>(m_size), '\0');
    if (const int error = ReadAt(file, value.data() + kInlineHeaderBytes, static_cast<std::size_t>(m_size), 0))
        return error;
    std::uint64_t words[kInlineWords] = {m_inode, m_size, static_cast<std::uint64_t>(m_born.seconds),
                                         m_born.nanoseconds, 0};
    words[kInlineWords - 1] = InlineSum(words, std::string_view(value).substr(kInlineHeaderBytes));
    std::memcpy(value.data(), kInlineMagic, sizeof kInlineMagic);
    std::memcpy(value.data() + sizeof kInlineMagic, words, sizeof words);
    if (::fsetxattr(file, kRootMarker, value.data(), value.size(), 0) != 0)
        return errno == ENOSPC || errno == E2BIG || errno == ERANGE || errno == ENOTSUP || errno == EPERM ? E2BIG : errno;
    m_inline = true;
    m_inlineOld = value.substr(kInlineHeaderBytes);
    const char held = kRootHeld;
    int error = ::fsetxattr(file, kJournalMarker, &held, 1, 0) == 0 ? 0 : errno;
    if (error == 0 && ::fsync(file) != 0)
        error = errno;
    if (error != 0)
        Remove(file);
    return error;
}

// Takes the old contents from root's marker that holds them, where it is whole and the file's: it
// names the file's inode and birth time as they are now, and the size and checksum of exactly the
// bytes it holds. 0, or EIO (a line says why).
int CJournal::TakeInline(const std::string& value)
{
    std::uint64_t words[kInlineWords] = {};
    const bool whole = value.size() >= kInlineHeaderBytes &&
                       std::memcmp(value.data(), kInlineMagic, sizeof kInlineMagic) == 0;
    if (whole)
        std::memcpy(words, value.data() + sizeof kInlineMagic, sizeof words);
    const std::string_view bytes = whole ? std::string_view(value).substr(kInlineHeaderBytes) : std::string_view();
    const std::uint64_t now[kInlineWords - 1] = {m_inode, bytes.size(), static_cast<std::uint64_t>(m_born.seconds),
                                                 m_born.nanoseconds};
    if (!whole || !std::equal(std::begin(now), std::end(now), words) || InlineSum(words, bytes) != words[kInlineWords - 1]) {
        Note("held in root's marker of the file, not whole or not the file's: the file is left as it stands",
             "of inode " + std::to_string(m_inode));
        return EIO;
    }
    m_size = bytes.size();
    m_inlineOld.assign(bytes);
    m_inline = true;
    return 0;
}

// Removes root's marker that holds the old contents and the file's marker, flushed: from then on
// no recovery rolls the file back. 0 or an errno.
int CJournal::DropInline(int file) noexcept
{
    if (::fremovexattr(file, kRootMarker) != 0 && errno != ENODATA)
        return errno;
    if (::fremovexattr(file, kJournalMarker) != 0 && errno != ENODATA)
        return errno;
    return ::fsync(file) == 0 ? 0 : errno;
}

// Writes the table and the bytes, then the header with the checksum over all of it.
int CJournal::Fill(int file)
{
    if (const int error = ::posix_fallocate(m_fd.Get(), 0, 1); error == ENOSPC)
        return error;
    Checksum sum = SumOfHead(m_inode, m_size, m_born, m_fileSystem, m_handle, m_ranges);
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
    const std::uint64_t words[kHeaderWords] = {m_inode,
                                               m_size,
                                               m_ranges.size(),
                                               m_checksum,
                                               static_cast<std::uint64_t>(m_born.seconds),
                                               m_born.nanoseconds,
                                               m_fileSystem,
                                               static_cast<std::uint64_t>(m_handle.type),
                                               m_handle.bytes};
    static_assert(8 + sizeof words == kHandleAt);
    std::memcpy(header + 8, words, sizeof words);
    std::memcpy(header + kHandleAt, m_handle.data.data(), m_handle.data.size());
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
    if (const int error = Mark(file, kPending))
        return error;
    return ::fsync(file) == 0 ? 0 : errno;
}

// Opens the journal that `marker` names when it passes every check of a journal that a writer
// of the file (`status`) made: 0 with the journal and its folder held, or an errno (EPERM where
// it fails a check; a line says which).
int CJournal::OpenNamed(const Marker& marker, int file, const struct stat& status)
{
    const std::string path = marker.folder + "/" + marker.name;
    FileDescriptor folder;
    if (const int error = WalkToFolder(marker.folder, folder)) {
        Note(std::string("its folder cannot be reached (") + std::strerror(error) + ")", path);
        return error;
    }
    struct stat held {};
    if (::fstat(folder.Get(), &held) != 0)
        return errno;
    if (!OnlyWritersMayChange(held, file, status)) {
        Note("its folder lets users who may not write the file replace it: not used", path);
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
    // The kernel says who made it (or whom root gave it to); what the marker says proves nothing.
    if (!S_ISREG(journal.st_mode) || journal.st_nlink != 1 || (journal.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        Note("not a private file of one name: not used", path);
        return EPERM;
    }
    if (!MayWriteNow(journal.st_uid, file, status)) {
        Note("made by user " + std::to_string(journal.st_uid) + ", who may not write the file now: not used", path);
        return EPERM;
    }
    m_folder = std::move(folder);
    m_fd = std::move(fd);
    m_name = marker.name;
    m_owner = journal.st_uid;
    return 0;
}

int CJournal::FindHot(int file, const struct stat& status, bool recover)
{
    Release();
    Marker marker;
    if (const int error = marker.Read(file)) {
        if (error == EIO)
            Note("the file's marker cannot be read or says what only root may look at: the file is left as it stands",
                 "of inode " + std::to_string(status.st_ino));
        return error;
    }
    if (marker.state == 0)
        return recover ? DropStrayRootMarker(file) : 0;
    TakeIdentity(file, status);
    if (marker.state == kRootHeld && marker.held.empty()) {
        // Root's marker went first at the end of a write, or never stood: the file is as written.
        if (recover && ::fremovexattr(file, kJournalMarker) != 0 && errno != ENODATA)
            return errno;
        return 0;
    }
    if (marker.state == kRootHeld)
        return TakeInline(marker.held);
    const int opened = OpenNamed(marker, file, status);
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
        return opened == ENOMEM ? opened : EIO;
    if (ReadHeader() != 0 || m_checksum == 0 || !Verify()) {
        Note("not whole or not the file's: the file is left as it stands", marker.folder + "/" + marker.name);
        Release();
        return EIO;
    }
    return 0;
}

// Root's marker without the file's marker beside it was set by a writer that never changed a
// byte (the file's marker comes second, and both are flushed before the file changes): a writer
// of root's removes it. 0 or an errno.
int CJournal::DropStrayRootMarker(int file) noexcept
{
    if (::geteuid() != 0 || ::fremovexattr(file, kRootMarker) == 0)
        return 0;
    return errno == ENODATA || errno == ENOTSUP ? 0 : errno;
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
    // The file's own, on its own file system: its inode, birth time and handle as they are now.
    FileHandle handle;
    handle.type = static_cast<int>(words[7]);
    handle.bytes = words[8] <= handle.data.size() ? static_cast<unsigned>(words[8]) : ~0u;
    std::memcpy(handle.data.data(), header + kHandleAt, handle.data.size());
    if (words[0] != m_inode || words[4] != static_cast<std::uint64_t>(m_born.seconds) ||
        words[5] != m_born.nanoseconds || words[6] != m_fileSystem || !(handle == m_handle) || words[2] > kMostRanges)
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
    Checksum sum = SumOfHead(m_inode, m_size, m_born, m_fileSystem, m_handle, m_ranges);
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
