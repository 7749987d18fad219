#include "platform/file/FileTree.h"
#include "platform/file/FileReplace.h"
#include "platform/file/TreeWalk.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace platform::file {

namespace {

int Flush(int fd)
{
    return ::fsync(fd) == 0 ? 0 : errno;
}

int SetMode(int fd, mode_t mode)
{
    return ::fchmod(fd, mode & 07777) == 0 ? 0 : errno;
}

// How the entries of one copy are made.
struct CopyRules {
    bool flush = false;     // each file is on the disk before it takes its name
    bool keepOwner = false; // a move: the owner, the group and the times stay the source's
};

// Gives the copy `fd` of `source` the source's owner and group where this user may (a move, as
// mv does): the owner where it may, else the group alone where it may.
void KeepOwner(int fd, const struct stat& source)
{
    if (::fchown(fd, source.st_uid, source.st_gid) != 0)
        (void)::fchown(fd, static_cast<uid_t>(-1), source.st_gid);
}

// Gives the made copy `fd` of `source` its final owner (a move), permissions and times (a move):
// 0 or the errno of its permissions (times that may not be set stay as they are).
int FinishCopy(int fd, const struct stat& source, const CopyRules& rules)
{
    if (rules.keepOwner)
        KeepOwner(fd, source);
    struct stat copy {};
    if (::fstat(fd, &copy) != 0)
        return errno;
    const mode_t mode = S_ISREG(source.st_mode) ? CopyPermissions(source, copy.st_uid, copy.st_gid) : source.st_mode;
    if (const int error = SetMode(fd, mode))
        return error;
    if (rules.keepOwner) {
        const timespec times[2] = {source.st_atim, source.st_mtim};
        (void)::futimens(fd, times);
    }
    return 0;
}

// Copies the regular file `name` of `from` into the new file `made` of `to`, created private
// and given its final permissions when it is whole.
int CopyFileTo(int from, const std::string& name, int to, const std::string& made, const CopyRules& rules)
{
    FileDescriptor in;
    struct stat status {};
    if (const int error = OpenRegularFileAt(from, name, in, status))
        return error;
    FileDescriptor out(::openat(to, made.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (out.Get() < 0)
        return errno;
    int error = CopyFileData(in.Get(), out.Get(), status.st_size);
    if (error == 0)
        error = FinishCopy(out.Get(), status, rules);
    if (error == 0 && rules.flush)
        error = Flush(out.Get());
    if (error == 0)
        error = out.Close();
    if (error != 0)
        ::unlinkat(to, made.c_str(), 0);
    return error;
}

int CopyLinkTo(int from, const std::string& name, int to, const std::string& made, const CopyRules& rules)
{
    FileDescriptor link(::openat(from, name.c_str(), kHoldFlags));
    if (link.Get() < 0)
        return errno;
    std::string text;
    struct stat status {};
    if (const int error = ReadLinkText(link.Get(), text))
        return error;
    if (::fstat(link.Get(), &status) != 0)
        return errno;
    if (::symlinkat(text.c_str(), to, made.c_str()) != 0)
        return errno;
    if (rules.keepOwner) {
        if (::fchownat(to, made.c_str(), status.st_uid, status.st_gid, AT_SYMLINK_NOFOLLOW) != 0)
            (void)::fchownat(to, made.c_str(), static_cast<uid_t>(-1), status.st_gid, AT_SYMLINK_NOFOLLOW);
        const timespec times[2] = {status.st_atim, status.st_mtim};
        (void)::utimensat(to, made.c_str(), times, AT_SYMLINK_NOFOLLOW);
    }
    return 0;
}

int CopyNonFolder(int from, const std::string& name, int to, const std::string& made, const CopyRules& rules)
{
    struct stat status {};
    if (::fstatat(from, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0)
        return errno;
    return S_ISLNK(status.st_mode) ? CopyLinkTo(from, name, to, made, rules)
                                   : CopyFileTo(from, name, to, made, rules);
}

// Renames the private sibling `made` to `name`: over what has the name, or only where nothing has
// it. The sibling is removed when it cannot be renamed.
int Place(int folder, const std::string& made, const std::string& name, bool replace)
{
    const int result = replace ? ::renameat(folder, made.c_str(), folder, name.c_str())
                               : ::renameat2(folder, made.c_str(), folder, name.c_str(), RENAME_NOREPLACE);
    if (result == 0)
        return 0;
    const int error = errno;
    RemoveEntryAt(folder, made);
    return error;
}

// Copies a file or link, as `placement` says.
int CopyNonFolderAt(int from, const std::string& name, int to, const std::string& targetName,
                    CopyPlacement placement, const CopyRules& rules)
{
    if (placement == CopyPlacement::Fresh)
        return CopyNonFolder(from, name, to, targetName, rules);
    const bool replace = placement == CopyPlacement::Replace;
    struct stat old {};
    // Only a file that is there is kept safe by flushing its replacement first.
    const bool replacing = replace && ::fstatat(to, targetName.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0;
    // A folder, pipe, device or socket that has the name is not replaced by a file.
    if (replacing && !S_ISREG(old.st_mode) && !S_ISLNK(old.st_mode))
        return S_ISDIR(old.st_mode) ? EISDIR : EINVAL;
    const std::string made = SiblingName(targetName);
    CopyRules sibling = rules;
    sibling.flush = rules.flush || replacing;
    if (const int error = CopyNonFolder(from, name, to, made, sibling))
        return error;
    return Place(to, made, targetName, replace);
}

// Makes the folder `name` in `folder`, private (0700; never one that is there), and opens it: 0
// or an errno. Another folder in its place since it was made (the folder is another user's) is
// refused.
int MakePrivateFolder(int folder, const std::string& name, FileDescriptor& made)
{
    if (::mkdirat(folder, name.c_str(), 0700) != 0)
        return errno;
    made.Reset(::openat(folder, name.c_str(), kTreeFolderFlags));
    if (made.Get() < 0)
        return errno == ELOOP ? EACCES : errno;
    struct stat status {};
    if (::fstat(made.Get(), &status) != 0)
        return errno;
    return status.st_uid == ::geteuid() && (status.st_mode & 077) == 0 ? 0 : EACCES;
}

// The target side of a tree copy: the folders it made or merged into, on one descriptor.
class TargetFolders {
public:
    // `merge`: the top folder existed already, and so may folders of the same names below it.
    TargetFolders(int top, bool merge, const CopyRules& rules)
        : m_current(::fcntl(top, F_DUPFD_CLOEXEC, 0)), m_topMerged(merge), m_rules(rules) {}
    int Current() const { return m_current.Get(); }
    bool Ok() const { return m_current.Get() >= 0; }
    // Whether the current folder existed before the copy (its entries are put there as the
    // copy's placement says, and it keeps its own mode).
    bool Merging() const { return m_levels.empty() ? m_topMerged : m_levels.back().merged; }
    // Goes into the folder `name` for the source folder `source`: the one that has the name, when
    // the current folder is merged into and it is a folder (never a link); otherwise one made
    // here, private (never one that is there).
    int Enter(const std::string& name, const struct stat& source);
    // Gives a made folder its final mode (and owner and times, for a move) and goes back up
    // through "..".
    int Leave();

private:
    struct Below {
        struct stat source {};
        dev_t aboveDevice = 0;
        ino_t aboveInode = 0;
        bool merged = false;
    };

    FileDescriptor m_current;
    std::vector<Below> m_levels; // the folders entered down to the current one
    bool m_topMerged;
    CopyRules m_rules;
};

int TargetFolders::Enter(const std::string& name, const struct stat& source)
{
    FileDescriptor sub;
    bool merged = false;
    if (Merging()) {
        sub.Reset(::openat(m_current.Get(), name.c_str(), kTreeFolderFlags));
        merged = sub.Get() >= 0;
        if (!merged && errno != ENOENT)
            return errno == ELOOP || errno == ENOTDIR ? EEXIST : errno; // a file or link has the name
    }
    if (!merged) {
        if (const int error = MakePrivateFolder(m_current.Get(), name, sub))
            return error;
    }
    struct stat here {};
    if (::fstat(m_current.Get(), &here) != 0)
        return errno;
    m_levels.push_back({source, here.st_dev, here.st_ino, merged});
    m_current = std::move(sub);
    return 0;
}

int TargetFolders::Leave()
{
    const Below below = m_levels.back();
    FileDescriptor up;
    if (const int error = OpenFolderAbove(m_current.Get(), below.aboveDevice, below.aboveInode, up))
        return error;
    // Its final mode only now: a folder without write permission takes its contents first.
    const int error = below.merged ? 0 : FinishCopy(m_current.Get(), below.source, m_rules);
    m_current = std::move(up);
    m_levels.pop_back();
    return error;
}

// Whether the folder `inner` is the folder `outer` or lies somewhere below it: its ".." chain
// is walked up to the root.
bool IsWithin(int inner, int outer)
{
    struct stat top {};
    if (::fstat(outer, &top) != 0)
        return false;
    FileDescriptor current(::openat(inner, ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
    struct stat here {};
    while (current.Get() >= 0 && ::fstat(current.Get(), &here) == 0) {
        if (here.st_dev == top.st_dev && here.st_ino == top.st_ino)
            return true;
        FileDescriptor up(::openat(current.Get(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
        struct stat above {};
        if (up.Get() < 0 || ::fstat(up.Get(), &above) != 0 ||
            (above.st_dev == here.st_dev && above.st_ino == here.st_ino))
            return false; // the root
        current = std::move(up);
    }
    return false;
}

// A copy of a tree: the source walked and the target made level by level.
class TreeCopy {
public:
    TreeCopy(int target, CopyPlacement placement, const CopyRules& rules)
        : m_target(target, placement != CopyPlacement::Fresh, rules), m_placement(placement), m_rules(rules) {}
    TreeCopyResult Run(int source);

private:
    int Descend();
    void CopyFiles();
    int Ascend();

    TreeWalk m_source;
    TargetFolders m_target;
    CopyPlacement m_placement;
    CopyRules m_rules;
    TreeCopyResult m_result;
};

int TreeCopy::Descend()
{
    Level& level = m_source.Top();
    const std::string name = std::move(level.folders.back().name);
    level.folders.pop_back();
    if (const int error = m_source.Enter(name))
        return error;
    if (const int error = m_target.Enter(name, m_source.Top().status)) {
        m_source.Leave();
        return error;
    }
    return 0;
}

void TreeCopy::CopyFiles()
{
    Level& level = m_source.Top();
    const CopyPlacement placement = m_target.Merging() ? m_placement : CopyPlacement::Fresh;
    for (const Entry& entry : level.others) {
        const int error = CopyNonFolderAt(m_source.Current(), entry.name, m_target.Current(), entry.name,
                                          placement, m_rules);
        if (error != 0 && m_result.fileError == 0)
            m_result.fileError = error;
    }
    level.others.clear();
}

int TreeCopy::Ascend()
{
    const int target = m_target.Leave();
    const int source = m_source.Leave();
    return target != 0 ? target : source;
}

TreeCopyResult TreeCopy::Run(int source)
{
    if (!m_target.Ok())
        return {errno, 0};
    if (IsWithin(m_target.Current(), source))
        return {EINVAL, 0}; // a folder cannot take a copy of itself
    FileDescriptor top(::openat(source, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (top.Get() < 0)
        return {errno, 0};
    if (const int error = m_source.Begin(std::move(top)))
        return {error, 0};
    for (;;) {
        Level& level = m_source.Top();
        if (!level.folders.empty() && m_result.error == 0) {
            m_result.error = Descend();
            continue;
        }
        if (m_result.error == 0)
            CopyFiles();
        if (m_source.Depth() == 1)
            return m_result;
        if (const int error = Ascend()) {
            if (m_result.error == 0)
                m_result.error = error;
            return m_result; // the tree moved: nothing more is touched
        }
    }
}

// Copies the folder `name` of `from` to `targetName` in `to`: into a private sibling that takes
// the name when it is whole.
int CopyFolderAt(int from, const std::string& name, int to, const std::string& targetName, const CopyRules& rules)
{
    FileDescriptor source(::openat(from, name.c_str(), kTreeFolderFlags));
    if (source.Get() < 0)
        return errno == ELOOP ? ENOTDIR : errno;
    struct stat status {};
    if (::fstat(source.Get(), &status) != 0)
        return errno;
    const std::string made = SiblingName(targetName);
    FileDescriptor target;
    if (const int error = MakePrivateFolder(to, made, target))
        return error; // what has the name now is not this copy's to remove
    TreeCopy copy(target.Get(), CopyPlacement::Fresh, CopyRules{false, rules.keepOwner});
    const TreeCopyResult result = copy.Run(source.Get());
    int error = result.error != 0 ? result.error : result.fileError;
    if (error == 0 && rules.flush && ::syncfs(target.Get()) != 0)
        error = errno;
    if (error == 0)
        error = FinishCopy(target.Get(), status, rules);
    if (error != 0) {
        RemoveTreeAt(to, made);
        return error;
    }
    return Place(to, made, targetName, false);
}

} // namespace

namespace {

// Copies the bytes [begin, end) of `from` to the same place in `to`.
int CopyRange(int from, int to, off_t begin, off_t end)
{
    char buffer[1 << 16];
    while (begin < end) {
        const std::size_t want = static_cast<std::size_t>(std::min<off_t>(end - begin, sizeof buffer));
        const ssize_t n = ::pread(from, buffer, want, begin);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        if (n == 0)
            return 0; // shorter than it was: the rest is copied as a hole
        for (ssize_t done = 0; done < n;) {
            const ssize_t written = ::pwrite(to, buffer + done, static_cast<std::size_t>(n - done), begin + done);
            if (written < 0 && errno == EINTR)
                continue;
            if (written < 0)
                return errno;
            done += written;
        }
        begin += n;
    }
    return 0;
}

// The next stretch of data at or after `at`: [begin, end), or begin == size when only a hole
// follows.
void NextData(int fd, off_t at, off_t size, off_t& begin, off_t& end)
{
    begin = ::lseek(fd, at, SEEK_DATA);
    if (begin < 0) {
        begin = errno == ENXIO ? size : at; // ENXIO: a hole to the end; else no hole information
        end = size;
        return;
    }
    end = ::lseek(fd, begin, SEEK_HOLE);
    if (end < 0 || end > size)
        end = size;
}

} // namespace

int CopyFileData(int from, int to, off_t size)
{
    // The room first: a file size limit fails the copy before a byte is written, never ends the
    // process by SIGXFSZ halfway.
    if (const int error = CheckFileSizeLimit(static_cast<std::uint64_t>(size)))
        return error;
    struct stat status {};
    if (::fstat(from, &status) != 0)
        return errno;
    // Most files have no hole: their bytes are copied as one stretch.
    const bool mayHaveHoles = status.st_blocks * 512 < status.st_size;
    off_t at = 0;
    while (at < size) {
        off_t begin = at, end = size;
        if (mayHaveHoles)
            NextData(from, at, size, begin, end);
        if (begin >= size)
            break;
        if (const int error = CopyRange(from, to, begin, end))
            return error;
        at = end;
    }
    // The size, with a hole at the end where the source has one.
    return ::ftruncate(to, size) == 0 ? 0 : errno;
}

mode_t CopyPermissions(const struct stat& source, uid_t owner, gid_t group)
{
    const mode_t mode = source.st_mode & 07777;
    if (owner == source.st_uid && group == source.st_gid)
        return mode;
    return mode & ~static_cast<mode_t>(S_ISUID | S_ISGID);
}

TreeCopyResult CopyTreeContents(int source, int target, CopyPlacement placement, CopyKind kind)
{
    TreeCopy copy(target, placement, CopyRules{false, kind == CopyKind::Move});
    return copy.Run(source);
}

int CopyEntryAt(int sourceFolder, const std::string& name, int targetFolder, const std::string& targetName,
                CopyPlacement placement, bool flush, CopyKind kind)
{
    const CopyRules rules{flush, kind == CopyKind::Move};
    struct stat status {};
    if (::fstatat(sourceFolder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0)
        return errno;
    if (S_ISDIR(status.st_mode))
        return CopyFolderAt(sourceFolder, name, targetFolder, targetName, rules);
    if (placement == CopyPlacement::Fresh)
        placement = CopyPlacement::New;
    return CopyNonFolderAt(sourceFolder, name, targetFolder, targetName, placement, rules);
}

} // namespace platform::file
