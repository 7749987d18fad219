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
// shows, names the journal's full path, and says whether the journal is still being made
// ("pending": the file was not touched yet) or stands whole ("armed": the file may be torn). A
// user attribute does not say who set it, so nothing it claims is taken on trust: it only leads to
// the journal, whose owner the kernel records. Root's write of a small file of root's that nobody
// else may write keeps the old contents (up to 4,000 bytes with their header) in a trusted
// attribute (kRootMarker: only root can set or read one), with the file's marker saying so: one
// value of the file, flushed with the file, where a journal file would take a flush of its own
// and of its folder; other readers of such a file meet EIO while it stands.
// Readers and writers look for a journal only where the marker says, whatever name or
// environment they come by; a file without the marker has no hot journal. A file system without
// user extended attributes takes no in-place write (EOPNOTSUPP).
//
// The journal has an unpredictable name (".ks-journal-" and 8 random hex digits, created with
// O_EXCL), so nothing planted at a name stops a writer. It stands in the file's folder where
// nobody but the writers of the file may put an entry there or remove one (the folder is root's
// or a writer's, and those whom its group or everybody's bits let write it may write the file too,
// or it is sticky: a team folder whose group is the file's qualifies, so that every writer of the
// file can take up a killed writer's journal and remove it), otherwise in the writer's own state
// folder ($XDG_STATE_HOME/ks-tessal where that folder is the user's own and nobody else may write
// it, otherwise ~/.local/state/ks-tessal with the home of the user database; made 0700), also
// where the journal's path would not fit into the marker (1,024 bytes). It has the file's group
// (root's journal also the file's owner, where that owner may write the file), and the file's read bits for its group and everybody
// where the group could be given: nobody may read it who may not read the file.
//
// A journal is honoured only if the user whom the kernel records as its owner may write the file
// now (root; else by the file's permission bits or ACL, with the groups that the user database
// gives that user now): a journal of a user who has since lost write access is never honoured.
// Besides, the journal is a regular file with one name, writable only by its owner; its folder
// lets nobody but the file's writers replace it; its header names the file by what no other file
// can have while the journal stands (its file handle with the inode's generation, its inode and
// birth time, and the identity of its file system, which stays the same when the file system is
// attached again elsewhere); and its claims are bounded by what it holds (the ranges lie within
// the size, in order, and their bytes are exactly the rest of the journal; a checksum covers all
// of it). An armed journal that fails any of these, or that cannot be reached or opened, is never
// read from nor rolled back: the reader and the writer fail with EIO and leave it as it stands,
// and a line goes to the debugger output (platform/win/DebugOutput.h) saying why.
//
// That a writer is at work, only the file's write lock says (a lock that needs the file open for
// writing): the journal takes no lock, so no lock of a user who may only read holds anybody up
// there.
#include "platform/file/Descriptor.h"
#include "platform/file/FileIdentity.h"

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
    void TakeIdentity(int file, const struct stat& status);
    int WriteInline(int file, const struct stat& status);
    int TakeInline(const std::string& value);
    int DropInline(int file) noexcept;
    int DropStrayRootMarker(int file) noexcept;
    int Place(int folder, int file, const struct stat& status);
    int Create(int folder, const std::string& folderPath, int file, const struct stat& status);
    int Share(int file, const struct stat& status);
    int Mark(int file, char state) const;
    int Fill(int file);
    int ReadHeader();
    int OpenNamed(const Marker& marker, int file, const struct stat& status);
    int CheckBounds() const;
    bool Verify();
    template <class Sink>
    int ForEachBlock(Sink sink);
    void Unlink() noexcept;
    int Disarm(int file) noexcept;

    FileDescriptor m_fd;
    FileDescriptor m_folder;
    std::string m_name;
    uid_t m_owner = 0; // the journal's owner
    // What names the file: its inode, birth time (0 where the file system keeps none), file
    // system and handle (empty where the file system gives none).
    std::uint64_t m_inode = 0;
    FileBirth m_born;
    std::uint64_t m_fileSystem = 0;
    FileHandle m_handle;
    std::uint64_t m_size = 0;
    std::uint64_t m_checksum = 0;
    std::vector<Range> m_ranges;
    // The old contents of a small file, held in root's marker rather than in a journal file.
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
