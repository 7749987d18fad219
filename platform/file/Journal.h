#pragma once
// The rollback journal of a file written in place.
//
// Before a byte of the file changes, its old contents are copied into a journal, and the journal
// is flushed to the disk (its folder as well); the journal is removed once the new contents
// stand in the file and are flushed. A journal that outlives its writer (SIGKILL, a power cut)
// is hot: the file may be torn, and whoever finds it next under the file's lock puts the old
// contents back (a writer) or reads them from the journal (a reader).
//
// The journal is named after the file's device and inode (".ks-journal-<device>-<inode>") and
// stands in the file's folder where the writer may create files there, otherwise in the
// writer's own state folder ($XDG_STATE_HOME/ks-tessal, by default ~/.local/state/ks-tessal).
// Its writer holds it locked (flock) from its creation to its removal: a journal nobody holds
// locked has no live writer. It holds a header (the file's device, inode and size, the number of
// data ranges, a checksum over everything, and the file's birth time where the file system keeps
// one, so that a journal left for a removed file never passes for that of a new file that got its
// inode number), the table of the file's data ranges (the holes of
// a sparse file are not copied) and their bytes. A journal whose checksum does not match was not
// finished: the file was not touched yet, and the journal is only removed.
#include "platform/file/Descriptor.h"

#include <cstdint>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace platform::file {

// The helpers below are the file layer's own (not exported).

// The journal of the file `status` describes.
[[gnu::visibility("hidden")]] std::string JournalName(const struct stat& status);

// Walks to this user's state folder (held O_PATH), made (0700) when `create`: 0 or an errno.
[[gnu::visibility("hidden")]] int OpenStateFolder(bool create, FileDescriptor& folder);

class [[gnu::visibility("hidden")]] CJournal {
public:
    CJournal() = default;
    CJournal(const CJournal&) = delete;
    CJournal& operator=(const CJournal&) = delete;
    // A journal still held here is left as it stands: hot, as a killed writer's would be.
    ~CJournal() = default;

    // Copies the old contents of the open `file` (`status` describes it) into a new journal in
    // `folder` or else in the state folder, and flushes it: 0 or an errno (EFBIG beyond the file
    // size limit; nothing is left behind on failure). Needs the file's write lock.
    int Write(int folder, int file, const struct stat& status);

    // Finds a hot journal of the open file `file` (`status`) in its folder (`folder`, held by the walk
    // to the file; -1 where it is not known) or the state folder: true when one is found (its
    // header and checksum are checked by the calls below). A journal with a live writer is not
    // hot.
    bool FindHot(int folder, int file, const struct stat& status);

    // Whether the found journal is whole: its checksum matches.
    bool Verify();
    // Puts the old contents back into `file` and flushes it: 0 or an errno.
    int RollBack(int file);
    // The old contents into `content`: 0, EFBIG when they exceed `limit`, EIO for a journal that
    // is not whole, or an errno.
    int ReadOld(std::string& content, std::uint64_t limit);

    // Removes the journal (only while its name still leads to it).
    void Remove() noexcept;
    // Gives the journal up unremoved.
    void Release() noexcept;

    bool Exists() const { return m_fd.Get() >= 0; }
    int Folder() const { return m_folder.Get(); }
    const std::string& Name() const { return m_name; }

private:
    struct Range {
        std::uint64_t offset;
        std::uint64_t length;
    };
    int Create(int folder, const struct stat& status);
    int Fill(int file, const struct stat& status);
    int ReadHeader();
    bool Open(int folder);
    template <class Sink>
    int ForEachBlock(Sink sink);

    FileDescriptor m_fd;
    FileDescriptor m_folder;
    std::string m_name;
    std::uint64_t m_device = 0;
    std::uint64_t m_inode = 0;
    std::uint64_t m_size = 0;
    std::uint64_t m_checksum = 0;
    std::uint64_t m_bornSeconds = 0; // the file's birth time, 0 where it is not known
    std::uint64_t m_bornNanoseconds = 0;
    std::vector<Range> m_ranges;
};

// Rolls back and removes a hot journal of the open `file` that stands in `folder` (the caller
// holds the file's write lock); removes an unfinished one. 0 (also when there is none) or an
// errno.
[[gnu::visibility("hidden")]] int RecoverHotJournal(int folder, int file);

} // namespace platform::file
