#include "platform/file/Journal.h"
#include "platform/file/PathWalk.h"

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <new>
#include <mutex>
#include <pwd.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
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

constexpr char kMagic[8] = {'K', 'S', 'J', 'R', 'N', 'L', '1', '\n'};
// magic, device, inode, size, number of ranges, checksum, the file's birth time (seconds and
// nanoseconds, 0 where unknown).
constexpr std::size_t kHeaderBytes = 64;
constexpr std::size_t kRangeBytes = 16;
// A file with more holes than this is journaled from its last range on as if it had none.
constexpr std::size_t kMostRanges = 1024;
// The bytes go through a buffer of this size: memory does not grow with the file.
constexpr std::size_t kBlock = 1 << 20;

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

// The checksum over what comes first: the file's device, inode and size and the table of its
// data ranges (each its offset and length).
template <class Ranges>
Checksum SumOfHead(std::uint64_t device, std::uint64_t inode, std::uint64_t size, const Ranges& ranges)
{
    Checksum sum;
    for (const std::uint64_t word : {device, inode, size, static_cast<std::uint64_t>(ranges.size())})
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

// The path of this user's state folder ("" when there is no home): it is walked, never opened
// as a whole.
std::string StateFolderPath()
{
    if (const char* state = std::getenv("XDG_STATE_HOME"); state != nullptr && state[0] == '/')
        return std::string(state) + "/ks-tessal";
    std::string home;
    if (const char* env = std::getenv("HOME"); env != nullptr && env[0] == '/') {
        home = env;
    } else {
        passwd entry {};
        passwd* found = nullptr;
        char buffer[4096];
        if (::getpwuid_r(::geteuid(), &entry, buffer, sizeof buffer, &found) != 0 || found == nullptr)
            return {};
        home = found->pw_dir;
    }
    return home + "/.local/state/ks-tessal";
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

std::string JournalName(const struct stat& status)
{
    char name[64];
    std::snprintf(name, sizeof name, ".ks-journal-%llx-%llx", static_cast<unsigned long long>(status.st_dev),
                  static_cast<unsigned long long>(status.st_ino));
    return name;
}

namespace {

// Where the state folder was last found: its deepest folder that existed then (held) and the
// rest of its path below that one. Every reader and writer of a file looks for a journal there,
// and most find no state folder at all: the look starts from the held folder, not from "/".
struct StateFolderCache {
    std::mutex mutex;
    std::string path;
    uid_t user = 0;
    FileDescriptor base;
    std::string rest;
};

// Never destroyed: files may still be written while the program ends.
StateFolderCache& Cache()
{
    alignas(StateFolderCache) static std::byte storage[sizeof(StateFolderCache)];
    static StateFolderCache* const cache = ::new (storage) StateFolderCache;
    return *cache;
}

// Finds the deepest folder of `path` that exists: 0 with `base` held and `rest` the part of the
// path below it, or an errno.
int FindDeepestFolder(const std::string& path, FileDescriptor& base, std::string& rest)
{
    std::string folder = path;
    rest.clear();
    for (;;) {
        const int error = WalkToFolder(folder, base);
        if (error != ENOENT)
            return error;
        const std::string above = FolderOfPath(folder);
        if (above.empty() || above == folder)
            return ENOENT;
        const std::string name = folder.substr(above.size() + (above.back() == '/' ? 0 : 1));
        rest = rest.empty() ? name : name + "/" + rest;
        folder = above;
    }
}

// The state folder without making it, by way of the cache.
int LookUpStateFolder(const std::string& path, FileDescriptor& folder)
{
    StateFolderCache& cache = Cache();
    const std::lock_guard<std::mutex> lock(cache.mutex);
    struct stat held {};
    const bool valid = cache.base.Get() >= 0 && cache.path == path && cache.user == ::geteuid() &&
                       ::fstat(cache.base.Get(), &held) == 0 && held.st_nlink > 0; // not removed since
    if (!valid) {
        cache.base.Reset(-1);
        FileDescriptor base;
        std::string rest;
        if (const int error = FindDeepestFolder(path, base, rest))
            return error;
        cache.path = path;
        cache.user = ::geteuid();
        cache.base = std::move(base);
        cache.rest = std::move(rest);
    }
    if (cache.rest.empty()) {
        folder.Reset(::fcntl(cache.base.Get(), F_DUPFD_CLOEXEC, 0));
        return folder.Get() < 0 ? errno : 0;
    }
    WalkOptions options;
    options.base = cache.base.Get();
    return WalkToFolder(cache.rest, folder, options);
}

} // namespace

int OpenStateFolder(bool create, FileDescriptor& folder)
{
    const std::string path = StateFolderPath();
    if (path.empty())
        return ENOENT;
    if (!create)
        return LookUpStateFolder(path, folder);
    WalkOptions options;
    options.makeFolders = true;
    options.folderMode = 0700;
    return WalkToFolder(path, folder, options);
}

// Creates the journal file in `folder`, locked: 0 or an errno. A journal of this name that
// nobody holds is a killed writer's that was not finished (the file's own lock, which the caller
// holds, was given up with it after a recovery found nothing to roll back): it is replaced.
int CJournal::Create(int folder, const struct stat& status)
{
    m_name = JournalName(status);
    for (int attempt = 0; attempt < 2; ++attempt) {
        m_fd.Reset(::openat(folder, m_name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (m_fd.Get() >= 0)
            break;
        if (errno != EEXIST)
            return errno;
        const FileDescriptor old(::openat(folder, m_name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        if (old.Get() < 0 || ::flock(old.Get(), LOCK_EX | LOCK_NB) != 0)
            return EBUSY;
        ::unlinkat(folder, m_name.c_str(), 0);
    }
    if (m_fd.Get() < 0)
        return EEXIST;
    m_folder.Reset(::fcntl(folder, F_DUPFD_CLOEXEC, 0));
    if (m_folder.Get() < 0 || ::flock(m_fd.Get(), LOCK_EX) != 0) {
        const int error = errno;
        Remove();
        return error;
    }
    // Readable by whoever may read the file, so that a reader finds the old contents there.
    (void)::fchmod(m_fd.Get(), status.st_mode & 0644);
    return 0;
}

int CJournal::Write(int folder, int file, const struct stat& status)
{
    m_device = static_cast<std::uint64_t>(status.st_dev);
    m_inode = static_cast<std::uint64_t>(status.st_ino);
    BirthOf(file, m_bornSeconds, m_bornNanoseconds);
    m_size = static_cast<std::uint64_t>(status.st_size);
    m_ranges.clear();
    std::uint64_t bytes = kHeaderBytes;
    for (const auto& [begin, end] : DataRanges(file, m_size)) {
        m_ranges.push_back({begin, end - begin});
        bytes += kRangeBytes + (end - begin);
    }
    // The room first: a file size limit never ends the writer halfway (SIGXFSZ).
    rlimit limit {};
    if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY && bytes > limit.rlim_cur)
        return EFBIG;
    int error = Create(folder, status);
    if (error == EACCES || error == EPERM || error == EROFS) {
        FileDescriptor state;
        error = OpenStateFolder(true, state);
        if (error == 0)
            error = Create(state.Get(), status);
    }
    if (error == 0)
        error = Fill(file, status);
    if (error == 0 && ::fdatasync(m_fd.Get()) != 0)
        error = errno;
    if (error == 0)
        error = SyncFolder(m_folder.Get());
    if (error != 0)
        Remove();
    return error;
}

// Writes the table and the bytes, then the header with the checksum over all of it.
int CJournal::Fill(int file, const struct stat& status)
{
    if (const int error = ::posix_fallocate(m_fd.Get(), 0, 1); error == ENOSPC)
        return error;
    Checksum sum = SumOfHead(m_device, m_inode, m_size, m_ranges);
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
    (void)status;
    m_checksum = sum.Value();
    unsigned char header[kHeaderBytes] = {};
    std::memcpy(header, kMagic, sizeof kMagic);
    const std::uint64_t words[] = {m_device, m_inode, m_size, m_ranges.size(), m_checksum, m_bornSeconds, m_bornNanoseconds};
    static_assert(8 + sizeof words <= kHeaderBytes);
    std::memcpy(header + 8, words, sizeof words);
    return WriteAt(m_fd.Get(), header, sizeof header, 0);
}

// Opens the journal `m_name` in `folder` when nobody writes it: true with the journal held
// (shared) and its folder kept.
bool CJournal::Open(int folder)
{
    FileDescriptor fd(::openat(folder, m_name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (fd.Get() < 0)
        return false;
    struct stat journal {};
    if (::fstat(fd.Get(), &journal) != 0 || !S_ISREG(journal.st_mode) || ::flock(fd.Get(), LOCK_SH | LOCK_NB) != 0)
        return false; // a live writer's
    m_folder.Reset(::fcntl(folder, F_DUPFD_CLOEXEC, 0));
    if (m_folder.Get() < 0)
        return false;
    m_fd = std::move(fd);
    return true;
}

bool CJournal::FindHot(int folder, int file, const struct stat& status)
{
    m_name = JournalName(status);
    m_device = static_cast<std::uint64_t>(status.st_dev);
    m_inode = static_cast<std::uint64_t>(status.st_ino);
    BirthOf(file, m_bornSeconds, m_bornNanoseconds);
    if (folder < 0 || !Open(folder)) {
        FileDescriptor state;
        if (OpenStateFolder(false, state) != 0 || !Open(state.Get()))
            return false;
    }
    if (ReadHeader() != 0) {
        m_ranges.clear();
        m_size = 0;
        m_checksum = 0; // unfinished: Verify fails, and a writer removes it
    }
    return true;
}

// Reads the header and the table of the found journal: 0, or EIO when they are not whole or
// name another file.
int CJournal::ReadHeader()
{
    unsigned char header[kHeaderBytes];
    if (ReadAt(m_fd.Get(), header, sizeof header, 0) != 0 || std::memcmp(header, kMagic, sizeof kMagic) != 0)
        return EIO;
    std::uint64_t words[7];
    std::memcpy(words, header + 8, sizeof words);
    if (words[0] != m_device || words[1] != m_inode || words[3] > kMostRanges)
        return EIO;
    // Another file than the journal's that has its inode number now (the journal's was removed).
    const bool bothBorn = (words[5] | words[6]) != 0 && (m_bornSeconds | m_bornNanoseconds) != 0;
    if (bothBorn && (words[5] != m_bornSeconds || words[6] != m_bornNanoseconds))
        return EIO;
    m_size = words[2];
    m_checksum = words[4];
    std::vector<unsigned char> table(static_cast<std::size_t>(words[3]) * kRangeBytes);
    if (ReadAt(m_fd.Get(), table.data(), table.size(), kHeaderBytes) != 0)
        return EIO;
    m_ranges.clear();
    for (std::size_t i = 0; i < words[3]; ++i) {
        const Range range{Word(&table[i * kRangeBytes]), Word(&table[i * kRangeBytes + 8])};
        if (range.offset > m_size || range.length > m_size - range.offset)
            return EIO;
        m_ranges.push_back(range);
    }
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
    Checksum sum = SumOfHead(m_device, m_inode, m_size, m_ranges);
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
    content.assign(static_cast<std::size_t>(m_size), '\0');
    const int error = ForEachBlock([&content](std::uint64_t offset, const char* bytes, std::size_t size) {
        std::memcpy(content.data() + offset, bytes, size);
        return 0;
    });
    if (error != 0)
        std::string().swap(content);
    return error;
}

void CJournal::Remove() noexcept
{
    if (m_fd.Get() >= 0 && m_folder.Get() >= 0) {
        struct stat opened {};
        struct stat named {};
        if (::fstat(m_fd.Get(), &opened) == 0 &&
            ::fstatat(m_folder.Get(), m_name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
            opened.st_dev == named.st_dev && opened.st_ino == named.st_ino)
            ::unlinkat(m_folder.Get(), m_name.c_str(), 0);
    }
    Release();
}

void CJournal::Release() noexcept
{
    m_fd.Reset(-1);
    m_folder.Reset(-1);
}

int RecoverHotJournal(int folder, int file)
{
    struct stat status {};
    if (::fstat(file, &status) != 0)
        return errno;
    CJournal journal;
    if (!journal.FindHot(folder, file, status))
        return 0;
    if (!journal.Verify()) {
        journal.Remove(); // never finished: the file was not touched
        return 0;
    }
    if (const int error = journal.RollBack(file))
        return error;
    journal.Remove();
    return 0;
}

} // namespace platform::file
