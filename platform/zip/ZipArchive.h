#pragma once
// The archive layer: writes ZIP archives (deflate; entries under a password with the traditional
// PKWARE encryption, which every common unzip tool reads) through libzip.
//
// An archive is built in a temporary file beside the target (".ziptmp-<process id>-<random>"),
// which the archive holds locked (flock) from its creation, and which is renamed over the target
// only by a successful Close, so a failed or abandoned archive leaves an existing file as it was.
// libzip writes nothing but that file. A process ended by a signal while an archive is open or
// being written (SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGPIPE) removes it at once and ends as the
// signal says; signals are never held back while the archive is written. What a process ended by
// SIGKILL leaves is removed by the next archive opened in that folder: a temporary file that
// nobody holds locked any more, whatever process id its name shows (the writer may run in another
// pid namespace or on another machine). The target is replaced by the rules of
// platform::file::CFileReplacement: a link of another user is not followed, and a target that is
// not a regular file is refused. Every failure raises CZipException; nothing reports failure
// through a return value.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <ctime>
#include <memory>
#include <algorithm>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/file/PathWalk.h"

namespace platform::file {
class CFileReplacement;
}

struct zip;
struct zip_source;

namespace platform::zip {

// A failed archive operation. Cause() is the errno of a failed system call, or the libzip error
// code of a failed libzip call (IsLibzipError() tells which), or 0 for a misuse of the layer.
class CZipException : public std::runtime_error {
public:
    enum class Origin { Usage, System, Libzip };

    // outOfMemory: the failure is a lack of memory (always so for the errno ENOMEM).
    CZipException(Origin origin, int cause, std::string fileName, const std::string& message,
                  bool outOfMemory = false);

    Origin GetOrigin() const noexcept { return m_origin; }
    bool IsLibzipError() const noexcept { return m_origin == Origin::Libzip; }
    int Cause() const noexcept { return m_cause; }
    // The archive or source file the failure concerns (may be empty).
    const std::string& FileName() const noexcept { return m_fileName; }
    // Whether the operation failed for want of memory (the layer's, libzip's or zlib's).
    bool IsOutOfMemory() const noexcept { return m_outOfMemory; }

private:
    Origin m_origin;
    int m_cause;
    std::string m_fileName;
    bool m_outOfMemory;
};

// A growing block of bytes in memory that an archive entry is made from. The bytes lie in
// chunks of a fixed size that never move: growing adds a chunk and copies nothing, and an archive
// reads the chunks where they are. Adding the file to an archive takes a snapshot of its content
// that costs no copy either: the file only ever appends, so writing to it afterwards does not
// change the added entry.
class CZipMemFile {
public:
    // growBytes: the size of each chunk, the step the storage grows by.
    explicit CZipMemFile(std::size_t growBytes = 1024);
    CZipMemFile(const CZipMemFile&) = delete;
    CZipMemFile& operator=(const CZipMemFile&) = delete;

    // Appends length bytes (which may be bytes of this file).
    void Write(const void* data, std::size_t length);
    // Appends length bytes, each run of them put into the room by copy(from, count, to), which may
    // change them on the way (to never overlaps from unless from is this file's content).
    template <typename Copy>
    void WriteWith(const unsigned char* bytes, std::size_t length, Copy copy)
    {
        while (length > 0) {
            const std::span<unsigned char> room = Room();
            const std::size_t count = std::min(length, room.size());
            copy(bytes, count, room.data());
            Commit(count);
            bytes += count;
            length -= count;
        }
    }

    // The room that the next bytes go into: the free end of the last chunk, or a new chunk when
    // that is full; never empty. Bytes put there become content with Commit; until then they
    // are no part of the file or of any snapshot, and a Write puts its bytes over them.
    std::span<unsigned char> Room()
    {
        if (m_next == m_end)
            AddChunk();
        return {m_next, m_end};
    }
    // Makes the first count bytes of Room() (count at most its size) the end of the content.
    void Commit(std::size_t count)
    {
        if (count > static_cast<std::size_t>(m_end - m_next))
            RefuseCommit();
        m_next += count;
        m_length += count;
    }

    std::size_t GetLength() const noexcept { return m_length; }
    std::size_t GetChunkSize() const noexcept { return m_chunkBytes; }
    // The content as it lies in its chunks, in order; only the last one is shorter than a chunk.
    std::vector<std::span<const unsigned char>> GetChunks() const;

private:
    friend class CZipArchive;
    // The chunks, shared with the snapshots; bytes that are part of a content never change.
    using Chunks = std::vector<std::unique_ptr<unsigned char[]>>;

    void AddChunk();
    [[noreturn]] static void RefuseCommit();

    std::size_t m_chunkBytes;
    std::size_t m_length = 0;
    std::shared_ptr<Chunks> m_chunks;
    // The room: the free end of the last chunk.
    unsigned char* m_next = nullptr;
    unsigned char* m_end = nullptr;
};

class CZipArchive {
public:
    // Open modes: only creating a new archive (which replaces an existing file on Close).
    static constexpr int zipCreate = 4;
    // Compression levels: -1 the default (zlib's 6), 0 stored without compression, 1..9 deflate.
    static constexpr int levelDefault = -1;
    static constexpr int levelStore = 0;
    static constexpr int levelBest = 9;

    CZipArchive();
    // An archive that was opened and not closed is abandoned: its temporary file is removed and
    // the target stays as it was.
    ~CZipArchive();
    CZipArchive(const CZipArchive&) = delete;
    CZipArchive& operator=(const CZipArchive&) = delete;

    // Starts a new archive that Close will write to path. Fails at once when the folder cannot
    // take a file, path names a folder (EISDIR) or another file that is not a regular file
    // (EINVAL), or a link on the way may not be followed (EACCES). Removes the temporary files
    // that archives of ended processes left in the folder. volumeSize must be 0 (no split
    // archives).
    void Open(std::string_view path, int mode = zipCreate, unsigned long long volumeSize = 0);

    // Entries added after this call are encrypted with password; an empty password ends the
    // encryption for later entries. codePage is accepted for the callers' sake: the password's
    // bytes are used as they stand.
    void SetPassword(std::string_view password, int codePage = -1);

    // Adds the memory file's whole content (as it is now) under entryName. smartness and
    // bufferSize are tuning hints of the callers that this layer has no use for.
    void AddNewFile(const CZipMemFile& file, std::string_view entryName, int level = levelDefault,
                    int smartness = 7, unsigned long bufferSize = 65536);

    // Adds the file at diskPath under entryName; the file must be a readable regular file now.
    // What is seen of it now (device, inode, size, modification and change time) is recorded and
    // the file is closed again: the archive holds no descriptor of it until it is written. Close
    // then opens it again for its entry and stores exactly the size seen here; a file that is no
    // longer the same (replaced, changed, even by a named pipe, also with its modification time
    // set back) or that ends early fails the Close. After its bytes are read the file is asked
    // again through the descriptor read: one that changed while it was read (size, modification
    // or change time) fails the Close as well ("file changed as we read it"), so an entry never
    // holds a torn mix of old and new bytes. Anything but a regular file (a named pipe, a device,
    // a folder) counts as missing (Cause() ENOENT) and is never read.
    void AddNewFile(std::string_view diskPath, std::string_view entryName, int level = levelDefault,
                    int smartness = 7, unsigned long bufferSize = 65536);

    // Adds the file at diskPath under the name EntryNameForPath(diskPath, fullPath).
    void AddNewFile(std::string_view diskPath, int level = levelDefault, bool fullPath = true,
                    int smartness = 7, unsigned long bufferSize = 65536);

    // The entry name for a disk path: with fullPath the path without its leading '/' and "./"
    // parts, and without empty parts; else its last part. Only '/' separates: a '\' is a
    // character of a Linux name and stays one, so two files never share a name. Empty when no
    // name remains or the path has a ".." part (such a name would point outside the folder that
    // the archive is unpacked into).
    static std::string EntryNameForPath(std::string_view diskPath, bool fullPath = true);

    // The index of the entry with exactly this name (case-sensitive), or -1; found by a hash of
    // the names, so adding entries takes the same time per entry however many there are.
    long FindFile(std::string_view entryName) const;
    std::size_t GetCount() const noexcept { return m_names.size(); }
    bool IsClosed() const noexcept { return m_zip == nullptr; }

    // Writes the archive and renames it over the target (or writes it into the target in place,
    // by the replacement's rules). When another export replaced the target meanwhile, this later
    // one wins: its archive goes to the file at the name now; where that keeps failing, the
    // failure says so ("Ein anderer Export hat sie inzwischen ersetzt"). afterException != 0
    // abandons the archive instead (as the destructor does). updateTimeStamp sets the file's modification
    // time to the newest entry's. A file added from disk that cannot be read as it was checked
    // fails it with the file's name and what was wrong with it.
    void Close(int afterException = 0, bool updateTimeStamp = false);

    // Called while Close writes the archive, with the share written so far (0 to 1), about every
    // thousandth of it: a program keeps its window alive meanwhile. Set after Open; an empty
    // handler calls nothing. What the handler throws is dropped (it runs inside libzip).
    using ProgressHandler = std::function<void(double share)>;
    void SetProgressHandler(ProgressHandler handler);

    // The first failure of a file that the archive read from disk while it was written.
    struct SourceFailure {
        int cause = 0; // an errno; ESTALE: the file changed after it was added
        std::string fileName;
        std::string message;
    };

private:
    void RequireOpen(const char* operation) const;
    void AddSource(::zip_source* source, std::string_view entryName, int level,
                   std::time_t mtime);
    [[noreturn]] void ThrowLibzip(const std::string& what) const;
    [[noreturn]] void ThrowCloseFailure() const;
    void WriteEmptyArchive();
    int CommitAgain(int bytes);
    void Abandon() noexcept;

    // The temporary file as libzip's archive source writes it.
    struct Output;

    ::zip* m_zip = nullptr;
    std::string m_target;
    std::unique_ptr<platform::file::CFileReplacement> m_replacement; // the file being written
    platform::file::HeldName m_place; // its folder and name, as Open walked to them
    std::unique_ptr<Output> m_output;
    std::string m_password;
    std::unordered_map<std::string, long> m_names; // entry name -> index
    // The chunks of the memory files whose bytes libzip reads when the archive is closed.
    std::vector<std::shared_ptr<const CZipMemFile::Chunks>> m_buffers;
    // Shared with the sources of the files added from disk.
    std::shared_ptr<SourceFailure> m_sourceFailure;
    std::time_t m_newest = 0;
    ProgressHandler m_progress;
};

namespace testing {
// For tests that change a file while an archive reads it: called after every piece that an
// archive reads of a file added from disk, with the file's path and the bytes read of it so far.
// An empty hook (the default) calls nothing.
using SourceReadHook = std::function<void(const std::string& path, std::uint64_t bytesRead)>;
void SetSourceReadHook(SourceReadHook hook);
} // namespace testing

} // namespace platform::zip
