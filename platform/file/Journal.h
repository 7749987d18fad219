#pragma once
// The rollback journal of a file written in place.
//
// Before a byte of the file changes, its old contents are copied into a journal, and the journal
// is flushed to the disk (its folder as well); the journal is removed once the new contents
// stand in the file and are flushed. A journal that outlives its writer (SIGKILL, a power cut)
// is hot: the file may be torn, and whoever finds it next under the file's lock puts the old
// contents back (a writer) or reads them from the journal (a reader).
//
// Where the journal is, the file itself says: a user extended attribute on the file
// (kJournalMarker), which only a writer of the file may set and which every name of the file
// shows, names the journal's owner and its full path, and says whether the journal is still being
// made ("pending": the file was not touched yet) or stands whole ("armed": the file may be torn).
// The marker of a small file (old contents that fit into a marker of 4,000 bytes, where
// the file system takes such a value) holds the old contents itself, armed from the start: one
// value of the file, flushed with the file, where a journal file would take a flush of its own
// and of its folder. Only a writer of the file can have set it; it is honoured only while the file
// has the inode, birth time, owner, group and permission bits that it names (so a marker set
// while others might write the file is not honoured once they may not), and while its size and
// checksum match the bytes it holds.
// Readers and writers look for a journal only where the marker says, whatever name or
// environment they come by; a file without the marker has no hot journal. A file system without
// user extended attributes takes no in-place write (EOPNOTSUPP).
//
// The journal has an unpredictable name (".ks-journal-" and 8 random hex digits, created with
// O_EXCL), so nothing planted at a name stops a writer. It stands in the file's folder where the
// writer may create files there and nobody else may replace them (the folder is root's or the
// writer's, and others may not write it or it is sticky), otherwise in the writer's own state
// folder ($XDG_STATE_HOME/ks-tessal where that folder is the user's own and nobody else may
// write it, otherwise ~/.local/state/ks-tessal with the home of the user database; made 0700).
// Its writer holds it locked (flock) from its creation to its removal.
//
// A journal is honoured only where nobody who may not write the file could have made it: the
// marker names its owner, who is root, the file's owner, or (for a file its group or everybody
// may write) one of them; the journal is a regular file with one name, owned by that user and
// writable only by its owner; its folder is root's or the owner's, and nobody else may write it
// unless it is sticky; its header names the file (inode and birth time, both as they are now) and
// its claims are bounded by what it holds (the ranges lie within the size, in order, and their
// bytes are exactly the rest of the journal; a checksum covers all of it). An armed journal that
// fails any of these is never read from nor rolled back: the reader and the writer fail with EIO
// and leave it as it stands, and a line goes to the debugger output (platform/win/DebugOutput.h)
// saying why.
#include "platform/file/Descriptor.h"

#include <cstdint>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>
#include <vector>

namespace platform::file {

// The helpers below are the file layer's own (not exported).

// The name of the marker on a file written in place.
inline constexpr const char* kJournalMarker = "user.ks-journal";
// The start of every journal's name.
inline constexpr const char* kJournalPrefix = ".ks-journal-";

// Walks to this user's state folder (held O_PATH), made (0700) when `create`: 0 and `path` set
// (its full path), or an errno. A folder that is not this user's own or that another user may
// write is refused (EACCES).
[[gnu::visibility("hidden")]] int OpenStateFolder(bool create, FileDescriptor& folder, std::string* path = nullptr);

class [[gnu::visibility("hidden")]] CJournal {
public:
    CJournal() = default;
    CJournal(const CJournal&) = delete;
    CJournal& operator=(const CJournal&) = delete;
    // A journal still held here is left as it stands: hot, as a killed writer's would be.
    ~CJournal() = default;

    // Copies the old contents of the open `file` (`status` describes it) into a new journal in
    // `folder` (the file's) or else in the state folder, marks the file, and flushes both: 0 or an
    // errno (EFBIG beyond the file size limit, EOPNOTSUPP where the file takes no marker;
    // nothing is left behind on failure). Needs the file's write lock.
    int Write(int folder, int file, const struct stat& status);
    // After the new contents are flushed: the marker says pending again (flushed), and then the
    // journal and the marker go.
    // 0, or an errno (the write did not finish: the journal stays armed).
    int Finish(int file) noexcept;

    // What the marker of the open `file` says: 0 with Exists() false (no hot journal: read the
    // file), 0 with Exists() true (an armed journal that passed every check: its old contents are
    // what the file holds), EIO for an armed journal that cannot be honoured, or an errno.
    // `recover` (a writer, under the file's write lock): an unfinished journal and its marker
    // are removed.
    int FindHot(int file, const struct stat& status, bool recover);

    // Puts the old contents back into `file` and flushes it: 0 or an errno.
    int RollBack(int file);
    // The old contents into `content`: 0, EFBIG when they exceed `limit`, EIO for a journal that
    // is not whole, or an errno.
    int ReadOld(std::string& content, std::uint64_t limit);

    // Removes the file's marker and the journal (only while its name still leads to it).
    void Remove(int file) noexcept;
    // Gives the journal up unremoved.
    void Release() noexcept;

    bool Exists() const { return m_fd.Get() >= 0 || m_inline; }
    const std::string& Name() const { return m_name; }

private:
    struct Range {
        std::uint64_t offset;
        std::uint64_t length;
    };
    struct Marker;
    int WriteInline(int file, const struct stat& status);
    int TakeInline(const std::string& value, const struct stat& status);
    int DropInline(int file) noexcept;
    int Place(int folder, int file, const struct stat& status);
    int Create(int folder, const std::string& folderPath, int file);
    int Fill(int file);
    int ReadHeader();
    int OpenNamed(const Marker& marker, const struct stat& status);
    int CheckBounds() const;
    bool Verify();
    template <class Sink>
    int ForEachBlock(Sink sink);
    void Unlink() noexcept;
    int Disarm(int file) noexcept;

    FileDescriptor m_fd;
    FileDescriptor m_folder;
    std::string m_name;
    std::uint64_t m_inode = 0;
    std::uint64_t m_size = 0;
    std::uint64_t m_checksum = 0;
    std::uint64_t m_bornSeconds = 0; // the file's birth time, 0 where the file system keeps none
    std::uint64_t m_bornNanoseconds = 0;
    std::vector<Range> m_ranges;
    // The old contents of a small file, held in its marker rather than in a journal file.
    bool m_inline = false;
    std::string m_inlineOld;
};

// Whether the open file bears a journal's marker (a writer at work, or one killed at work).
[[gnu::visibility("hidden")]] bool HasJournalMarker(int file);

// Rolls back and removes a hot journal of the open `file` (the caller holds the file's write
// lock); removes an unfinished one with its marker. 0 (also when there is none), EIO for a
// journal that cannot be honoured (the file is left as it stands), or an errno.
[[gnu::visibility("hidden")]] int RecoverHotJournal(int file);

} // namespace platform::file
