#include "platform/file/FileTree.h"
#include "platform/file/FileReplace.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <random>
#include <string_view>
#include <unistd.h>
#include <utility>
#include <vector>

namespace platform::file {

namespace {

// At most this many links are followed on the way to a folder (the kernel's own bound).
constexpr int kMaxLinks = 40;
constexpr int kPathFlags = O_PATH | O_NOFOLLOW | O_CLOEXEC;
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;

// ------------------------------------------------------------------------------------------
// Walking a path

// Walks folder by folder on descriptors (O_PATH), following only the links the rule allows and,
// when asked, making each missing folder.
class FolderWalk {
public:
    explicit FolderWalk(bool create, mode_t mode = 0777, int base = AT_FDCWD)
        : m_create(create), m_mode(mode), m_base(base) {}
    // Walks all of `parts`: 0 and Folder() the last folder, or an errno.
    int Run(const std::string& path, std::deque<std::string> parts);
    // Follows `last`, a name in Folder(), while it is a link that may be followed: 0 and `last`
    // the name of what is not a link (or does not exist), Folder() its folder; or an errno.
    int FollowLast(std::string& last);
    FileDescriptor& Folder() { return m_folder; }
    bool MadeLast() const { return m_madeLast; }

private:
    int Start(bool absolute);
    int Step(const std::string& part);
    int Follow(const FileDescriptor& link, const struct stat& status);
    int Make(const std::string& part, FileDescriptor& item);

    FileDescriptor m_folder;
    std::deque<std::string> m_parts;
    int m_links = 0;
    bool m_create;
    mode_t m_mode;
    int m_base;
    bool m_madeLast = false;
};

int FolderWalk::Start(bool absolute)
{
    if (absolute)
        m_folder.Reset(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
    else
        m_folder.Reset(::openat(m_base, ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
    return m_folder.Get() < 0 ? errno : 0;
}

int FolderWalk::Follow(const FileDescriptor& link, const struct stat& status)
{
    struct stat folder {};
    if (::fstat(m_folder.Get(), &folder) != 0)
        return errno;
    if (!LinkMayBeFollowed(status, folder))
        return EACCES;
    if (++m_links > kMaxLinks)
        return ELOOP;
    std::string text;
    if (const int error = ReadLinkText(link.Get(), text))
        return error;
    if (!text.empty() && text.front() == '/') {
        if (const int error = Start(true))
            return error;
    }
    std::deque<std::string> more = PathParts(text);
    m_parts.insert(m_parts.begin(), more.begin(), more.end());
    return 0;
}

// Makes the missing folder `part` and opens it; one that another process made meanwhile is
// taken as found.
int FolderWalk::Make(const std::string& part, FileDescriptor& item)
{
    const bool made = ::mkdirat(m_folder.Get(), part.c_str(), m_mode) == 0;
    if (!made && errno != EEXIST)
        return errno;
    item.Reset(::openat(m_folder.Get(), part.c_str(), kPathFlags));
    if (item.Get() < 0)
        return errno;
    m_madeLast = made && m_parts.empty();
    return 0;
}

int FolderWalk::Step(const std::string& part)
{
    if (part == "..") {
        FileDescriptor parent(::openat(m_folder.Get(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (parent.Get() < 0)
            return errno;
        m_folder = std::move(parent);
        return 0;
    }
    FileDescriptor item(::openat(m_folder.Get(), part.c_str(), kPathFlags));
    if (item.Get() < 0 && (errno != ENOENT || !m_create))
        return errno;
    if (item.Get() < 0) {
        if (const int error = Make(part, item))
            return error;
    }
    struct stat status {};
    if (::fstat(item.Get(), &status) != 0)
        return errno;
    if (S_ISLNK(status.st_mode))
        return Follow(item, status);
    if (!S_ISDIR(status.st_mode))
        return ENOTDIR;
    m_folder = std::move(item);
    return 0;
}

int FolderWalk::Run(const std::string& path, std::deque<std::string> parts)
{
    if (path.empty())
        return ENOENT;
    if (const int error = Start(path.front() == '/'))
        return error;
    m_parts = std::move(parts);
    while (!m_parts.empty()) {
        const std::string part = std::move(m_parts.front());
        m_parts.pop_front();
        m_madeLast = false;
        if (const int error = Step(part))
            return error;
    }
    return 0;
}

int FolderWalk::FollowLast(std::string& last)
{
    for (;;) {
        FileDescriptor item(::openat(m_folder.Get(), last.c_str(), kPathFlags));
        if (item.Get() < 0)
            return errno == ENOENT ? 0 : errno;
        struct stat status {};
        if (::fstat(item.Get(), &status) != 0)
            return errno;
        if (!S_ISLNK(status.st_mode))
            return 0;
        if (const int error = Follow(item, status))
            return error;
        if (m_parts.empty() || m_parts.back() == "..")
            return EISDIR; // the link names a folder such as "/" or ".."
        last = std::move(m_parts.back());
        m_parts.pop_back();
        while (!m_parts.empty()) {
            const std::string part = std::move(m_parts.front());
            m_parts.pop_front();
            if (const int error = Step(part))
                return error;
        }
    }
}

// Opens the O_PATH folder to read it.
int Readable(FileDescriptor& walked, FileDescriptor& folder)
{
    folder.Reset(::openat(walked.Get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return folder.Get() < 0 ? errno : 0;
}

// ------------------------------------------------------------------------------------------
// Entries and siblings

struct Entry {
    std::string name;
    bool folder = false;
};

// The entries of the open folder without "." and "..", read through a descriptor of its own
// that is closed again. Whether an entry is a folder is taken as it stands (a link is none).
int ListFolder(int folder, std::vector<Entry>& entries)
{
    const int listed = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listed < 0)
        return errno;
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::fdopendir(listed), ::closedir);
    if (!dir) {
        const int error = errno;
        ::close(listed);
        return error;
    }
    errno = 0;
    while (const dirent* item = ::readdir(dir.get())) {
        const std::string_view name = item->d_name;
        if (name == "." || name == "..")
            continue;
        bool isFolder = item->d_type == DT_DIR;
        if (item->d_type == DT_UNKNOWN) {
            struct stat status {};
            isFolder = ::fstatat(folder, item->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(status.st_mode);
        }
        entries.push_back({std::string(name), isFolder});
        errno = 0;
    }
    return errno;
}

// ------------------------------------------------------------------------------------------
// A walk down a tree that holds one descriptor, whatever the depth

struct Level {
    std::string name;         // its name in the folder above
    dev_t device = 0;
    ino_t inode = 0;
    mode_t mode = 0;          // its permission bits
    std::vector<Entry> folders; // still to visit
    std::vector<Entry> others;
};

class TreeWalk {
public:
    // Starts at the open folder (taken over).
    int Begin(FileDescriptor top);
    int Current() const { return m_current.Get(); }
    Level& Top() { return m_levels.back(); }
    std::size_t Depth() const { return m_levels.size(); }
    // Goes into the sub-folder `name` of the current folder, not through a link.
    int Enter(const std::string& name);
    // Goes back up to the folder above, through "..", which must be the folder that was left.
    int Leave();
    // Closes the current folder (its descriptor is no longer needed).
    void Close() { m_current.Reset(-1); }

private:
    int Push(const std::string& name);

    FileDescriptor m_current;
    std::vector<Level> m_levels;
};

int TreeWalk::Push(const std::string& name)
{
    struct stat status {};
    if (::fstat(m_current.Get(), &status) != 0)
        return errno;
    Level level;
    level.name = name;
    level.device = status.st_dev;
    level.inode = status.st_ino;
    level.mode = status.st_mode & 07777;
    std::vector<Entry> entries;
    if (const int error = ListFolder(m_current.Get(), entries))
        return error;
    for (Entry& entry : entries)
        (entry.folder ? level.folders : level.others).push_back(std::move(entry));
    // Visited from the back: keep the listing's order.
    std::reverse(level.folders.begin(), level.folders.end());
    m_levels.push_back(std::move(level));
    return 0;
}

int TreeWalk::Begin(FileDescriptor top)
{
    m_current = std::move(top);
    m_levels.clear();
    return Push("");
}

int TreeWalk::Enter(const std::string& name)
{
    FileDescriptor sub(::openat(m_current.Get(), name.c_str(), kFolderFlags));
    if (sub.Get() < 0)
        return errno == ELOOP ? ENOTDIR : errno;
    FileDescriptor previous = std::move(m_current);
    m_current = std::move(sub);
    if (const int error = Push(name)) {
        m_current = std::move(previous);
        return error;
    }
    return 0;
}

int TreeWalk::Leave()
{
    if (m_levels.size() < 2)
        return EINVAL;
    FileDescriptor up(::openat(m_current.Get(), "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (up.Get() < 0)
        return errno;
    struct stat status {};
    if (::fstat(up.Get(), &status) != 0)
        return errno;
    const Level& above = m_levels[m_levels.size() - 2];
    if (status.st_dev != above.device || status.st_ino != above.inode)
        return ESTALE; // the folder was moved meanwhile: its ".." is another folder
    m_current = std::move(up);
    m_levels.pop_back();
    return 0;
}

// ------------------------------------------------------------------------------------------
// Removal

// Removes one entry of the walk's current folder that is no folder; a folder is entered.
int RemoveOne(TreeWalk& walk, const std::string& name)
{
    if (::unlinkat(walk.Current(), name.c_str(), 0) == 0 || errno == ENOENT)
        return 0;
    if (errno != EISDIR && errno != EPERM)
        return errno;
    const int error = walk.Enter(name);
    if (error == ENOTDIR) // no longer a folder: it goes as it stands
        return ::unlinkat(walk.Current(), name.c_str(), 0) == 0 || errno == ENOENT ? 0 : errno;
    return error;
}

int RemoveContents(TreeWalk& walk)
{
    int first = 0;
    for (;;) {
        Level& level = walk.Top();
        if (!level.folders.empty() || !level.others.empty()) {
            std::vector<Entry>& from = level.others.empty() ? level.folders : level.others;
            const std::string name = std::move(from.back().name);
            from.pop_back();
            if (const int error = RemoveOne(walk, name); error != 0 && first == 0)
                first = error;
            continue;
        }
        if (walk.Depth() == 1)
            return first;
        const std::string name = level.name;
        if (const int error = walk.Leave())
            return first != 0 ? first : error; // the tree moved: nothing more is touched
        if (::unlinkat(walk.Current(), name.c_str(), AT_REMOVEDIR) != 0 && errno != ENOENT && first == 0)
            first = errno;
    }
}

// ------------------------------------------------------------------------------------------
// Copies

int Flush(int fd)
{
    return ::fsync(fd) == 0 ? 0 : errno;
}

int SetMode(int fd, mode_t mode)
{
    return ::fchmod(fd, mode & 07777) == 0 ? 0 : errno;
}

// Copies the regular file `name` of `from` into the new file `made` of `to`, created private
// and given the source's permission bits when it is whole.
int CopyFileTo(int from, const std::string& name, int to, const std::string& made, bool flush)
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
        error = SetMode(out.Get(), status.st_mode);
    if (error == 0 && flush)
        error = Flush(out.Get());
    if (error == 0)
        error = out.Close();
    if (error != 0)
        ::unlinkat(to, made.c_str(), 0);
    return error;
}

int CopyLinkTo(int from, const std::string& name, int to, const std::string& made)
{
    FileDescriptor link(::openat(from, name.c_str(), kPathFlags));
    if (link.Get() < 0)
        return errno;
    std::string text;
    if (const int error = ReadLinkText(link.Get(), text))
        return error;
    return ::symlinkat(text.c_str(), to, made.c_str()) == 0 ? 0 : errno;
}

// Copies a regular file or a link `name` of `from` to `made` in `to` (which nothing has).
int CopyNonFolder(int from, const std::string& name, int to, const std::string& made, bool flush)
{
    struct stat status {};
    if (::fstatat(from, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0)
        return errno;
    return S_ISLNK(status.st_mode) ? CopyLinkTo(from, name, to, made)
                                   : CopyFileTo(from, name, to, made, flush);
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
                    CopyPlacement placement, bool flush)
{
    if (placement == CopyPlacement::Fresh)
        return CopyNonFolder(from, name, to, targetName, flush);
    const bool replace = placement == CopyPlacement::Replace;
    struct stat old {};
    // Only a file that is there is kept safe by flushing its replacement first.
    const bool replacing = replace && ::fstatat(to, targetName.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0;
    // A folder, pipe, device or socket that has the name is not replaced by a file.
    if (replacing && !S_ISREG(old.st_mode) && !S_ISLNK(old.st_mode))
        return S_ISDIR(old.st_mode) ? EISDIR : EINVAL;
    const std::string made = SiblingName(targetName);
    if (const int error = CopyNonFolder(from, name, to, made, flush || replacing))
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
    made.Reset(::openat(folder, name.c_str(), kFolderFlags));
    if (made.Get() < 0)
        return errno == ELOOP ? EACCES : errno;
    struct stat status {};
    if (::fstat(made.Get(), &status) != 0)
        return errno;
    return status.st_uid == ::geteuid() && (status.st_mode & 077) == 0 ? 0 : EACCES;
}

// The target side of a tree copy: the folders it made, on one descriptor.
class TargetFolders {
public:
    explicit TargetFolders(int top) : m_current(::fcntl(top, F_DUPFD_CLOEXEC, 0)) {}
    int Current() const { return m_current.Get(); }
    bool Ok() const { return m_current.Get() >= 0; }
    // Makes the folder `name` (private, never one that is there) and goes into it.
    int Make(const std::string& name, mode_t finalMode);
    // Gives the current folder its final mode and goes back up through "..".
    int Leave();

private:
    FileDescriptor m_current;
    std::vector<mode_t> m_modes; // the final modes of the made folders down to the current one
    std::vector<std::pair<dev_t, ino_t>> m_above; // the folder above each of them
};

int TargetFolders::Make(const std::string& name, mode_t finalMode)
{
    FileDescriptor sub;
    if (const int error = MakePrivateFolder(m_current.Get(), name, sub))
        return error;
    struct stat here {};
    if (::fstat(m_current.Get(), &here) != 0)
        return errno;
    m_above.emplace_back(here.st_dev, here.st_ino);
    m_modes.push_back(finalMode);
    m_current = std::move(sub);
    return 0;
}

int TargetFolders::Leave()
{
    FileDescriptor up(::openat(m_current.Get(), "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (up.Get() < 0)
        return errno;
    struct stat status {};
    if (::fstat(up.Get(), &status) != 0)
        return errno;
    if (status.st_dev != m_above.back().first || status.st_ino != m_above.back().second)
        return ESTALE;
    // Its final mode only now: a folder without write permission takes its contents first.
    const int error = SetMode(m_current.Get(), m_modes.back());
    m_current = std::move(up);
    m_above.pop_back();
    m_modes.pop_back();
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
    TreeCopy(int target, CopyPlacement placement) : m_target(target), m_placement(placement) {}
    TreeCopyResult Run(int source);

private:
    int Descend();
    void CopyFiles();
    int Ascend();

    TreeWalk m_source;
    TargetFolders m_target;
    CopyPlacement m_placement;
    TreeCopyResult m_result;
};

int TreeCopy::Descend()
{
    Level& level = m_source.Top();
    const std::string name = std::move(level.folders.back().name);
    level.folders.pop_back();
    if (const int error = m_source.Enter(name))
        return error;
    if (const int error = m_target.Make(name, m_source.Top().mode)) {
        m_source.Leave();
        return error;
    }
    return 0;
}

void TreeCopy::CopyFiles()
{
    Level& level = m_source.Top();
    const CopyPlacement placement = m_source.Depth() == 1 ? m_placement : CopyPlacement::Fresh;
    for (const Entry& entry : level.others) {
        const int error = CopyNonFolderAt(m_source.Current(), entry.name, m_target.Current(), entry.name,
                                          placement, false);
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
int CopyFolderAt(int from, const std::string& name, int to, const std::string& targetName, bool flush)
{
    FileDescriptor source(::openat(from, name.c_str(), kFolderFlags));
    if (source.Get() < 0)
        return errno == ELOOP ? ENOTDIR : errno;
    struct stat status {};
    if (::fstat(source.Get(), &status) != 0)
        return errno;
    const std::string made = SiblingName(targetName);
    FileDescriptor target;
    if (const int error = MakePrivateFolder(to, made, target))
        return error; // what has the name now is not this copy's to remove
    const TreeCopyResult result = CopyTreeContents(source.Get(), target.Get(), CopyPlacement::Fresh);
    int error = result.error != 0 ? result.error : result.fileError;
    if (error == 0 && flush && ::syncfs(target.Get()) != 0)
        error = errno;
    if (error == 0)
        error = SetMode(target.Get(), status.st_mode);
    if (error != 0) {
        RemoveTreeAt(to, made);
        return error;
    }
    return Place(to, made, targetName, false);
}

// ------------------------------------------------------------------------------------------
// Modes

// Gives the object that `held` (O_PATH, not a link) names the mode, through the process's own
// name of that descriptor: the mode goes to that object, whatever its name leads to by now.
int ChangeHeldMode(int held, mode_t mode)
{
    const std::string name = "/proc/self/fd/" + std::to_string(held);
    return ::chmod(name.c_str(), mode) == 0 ? 0 : errno;
}

// Adds the owner's write permission to the entry `name` of `folder` when it lacks it; `status`
// receives what was found (st_mode 0 when nothing was).
int AddOwnerWriteOne(int folder, const std::string& name, struct stat& status)
{
    status = {};
    FileDescriptor held(::openat(folder, name.c_str(), kPathFlags));
    if (held.Get() < 0)
        return errno;
    if (::fstat(held.Get(), &status) != 0)
        return errno;
    if (S_ISLNK(status.st_mode) || (status.st_mode & S_IWUSR) != 0)
        return 0; // a link has no permissions of its own
    return ChangeHeldMode(held.Get(), (status.st_mode & 07777) | S_IWUSR);
}

// Goes into the folder `name` of the walk's current folder when it is the folder that `found`
// describes (and not one put in its place since).
int EnterFound(TreeWalk& walk, const std::string& name, const struct stat& found)
{
    if (!S_ISDIR(found.st_mode))
        return 0;
    if (const int error = walk.Enter(name))
        return error;
    if (walk.Top().device == found.st_dev && walk.Top().inode == found.st_ino)
        return 0;
    walk.Leave();
    return ESTALE;
}

int AddOwnerWriteBelow(TreeWalk& walk)
{
    int first = 0;
    const auto note = [&first](int error) {
        if (error != 0 && first == 0)
            first = error;
    };
    for (;;) {
        Level& level = walk.Top();
        std::vector<Entry>& from = level.others.empty() ? level.folders : level.others;
        if (!from.empty()) {
            const std::string name = std::move(from.back().name);
            from.pop_back();
            struct stat found {};
            note(AddOwnerWriteOne(walk.Current(), name, found));
            note(EnterFound(walk, name, found));
            continue;
        }
        if (walk.Depth() == 1)
            return first;
        if (const int error = walk.Leave())
            return first != 0 ? first : error;
    }
}

} // namespace

std::deque<std::string> PathParts(std::string_view path)
{
    std::deque<std::string> parts;
    std::size_t start = 0;
    while (start <= path.size()) {
        const std::size_t end = std::min(path.find('/', start), path.size());
        const std::string_view part = path.substr(start, end - start);
        if (!part.empty() && part != ".")
            parts.emplace_back(part);
        start = end + 1;
    }
    return parts;
}

bool LinkMayBeFollowed(const struct stat& link, const struct stat& folder)
{
    if (link.st_uid == ::geteuid() || link.st_uid == 0)
        return true;
    return (folder.st_mode & S_ISVTX) != 0 && folder.st_uid == link.st_uid;
}

int ReadLinkText(int link, std::string& text)
{
    text.assign(256, '\0');
    for (;;) {
        const ssize_t n = ::readlinkat(link, "", text.data(), text.size());
        if (n < 0)
            return errno;
        if (static_cast<std::size_t>(n) < text.size()) {
            text.resize(static_cast<std::size_t>(n));
            return 0;
        }
        if (text.size() >= 65536)
            return ENAMETOOLONG;
        text.resize(text.size() * 2);
    }
}

int OpenFolder(const std::string& path, FileDescriptor& folder)
{
    FolderWalk walk(false);
    if (const int error = walk.Run(path, PathParts(path)))
        return error;
    return Readable(walk.Folder(), folder);
}

int OpenParentFolder(const std::string& path, FileDescriptor& folder, std::string& name, bool followLast, int base)
{
    std::deque<std::string> parts = PathParts(path);
    if (parts.empty() || path.back() == '/' || parts.back() == "..")
        return EINVAL;
    const std::size_t slash = path.rfind('/');
    if (path.compare(slash == std::string::npos ? 0 : slash + 1, std::string::npos, ".") == 0)
        return EINVAL;
    std::string last = std::move(parts.back());
    parts.pop_back();
    FolderWalk walk(false, 0, base);
    if (const int error = walk.Run(path, std::move(parts)))
        return error;
    if (followLast) {
        if (const int error = walk.FollowLast(last))
            return error;
    }
    if (const int error = Readable(walk.Folder(), folder))
        return error;
    name = std::move(last);
    return 0;
}

int CreateFolderPath(const std::string& path, mode_t mode)
{
    FolderWalk walk(true, mode);
    if (const int error = walk.Run(path, PathParts(path)))
        return error;
    return walk.MadeLast() ? 0 : EEXIST;
}

int OpenRegularFileAt(int folder, const std::string& name, FileDescriptor& file, struct stat& status)
{
    struct stat seen {};
    if (::fstatat(folder, name.c_str(), &seen, AT_SYMLINK_NOFOLLOW) != 0)
        return errno;
    if (S_ISLNK(seen.st_mode))
        return ELOOP;
    if (!S_ISREG(seen.st_mode))
        return S_ISDIR(seen.st_mode) ? EISDIR : EINVAL;
    FileDescriptor fd(::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (fd.Get() < 0)
        return errno;
    if (::fstat(fd.Get(), &status) != 0)
        return errno;
    if (status.st_dev != seen.st_dev || status.st_ino != seen.st_ino)
        return ESTALE;
    const int flags = ::fcntl(fd.Get(), F_GETFL);
    if (flags < 0 || ::fcntl(fd.Get(), F_SETFL, flags & ~O_NONBLOCK) != 0)
        return errno;
    file = std::move(fd);
    return 0;
}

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

TreeCopyResult CopyTreeContents(int source, int target, CopyPlacement placement)
{
    TreeCopy copy(target, placement);
    return copy.Run(source);
}

int CopyEntryAt(int sourceFolder, const std::string& name, int targetFolder, const std::string& targetName,
                CopyPlacement placement, bool flush)
{
    struct stat status {};
    if (::fstatat(sourceFolder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0)
        return errno;
    if (S_ISDIR(status.st_mode))
        return CopyFolderAt(sourceFolder, name, targetFolder, targetName, flush);
    if (placement == CopyPlacement::Fresh)
        placement = CopyPlacement::New;
    return CopyNonFolderAt(sourceFolder, name, targetFolder, targetName, placement, flush);
}

int RemoveTreeAt(int folder, const std::string& name)
{
    FileDescriptor top(::openat(folder, name.c_str(), kFolderFlags));
    if (top.Get() < 0)
        return errno == ELOOP ? ENOTDIR : errno;
    TreeWalk walk;
    if (const int error = walk.Begin(std::move(top)))
        return error;
    const int error = RemoveContents(walk);
    walk.Close();
    if (::unlinkat(folder, name.c_str(), AT_REMOVEDIR) == 0)
        return 0;
    return error != 0 ? error : errno;
}

int RemoveEntryAt(int folder, const std::string& name)
{
    if (::unlinkat(folder, name.c_str(), 0) == 0)
        return 0;
    if (errno != EISDIR && errno != EPERM)
        return errno;
    return RemoveTreeAt(folder, name);
}

int AddOwnerWriteAt(int folder, const std::string& name)
{
    struct stat found {};
    const int error = AddOwnerWriteOne(folder, name, found);
    if (!S_ISDIR(found.st_mode))
        return error;
    FileDescriptor top(::openat(folder, name.c_str(), kFolderFlags));
    struct stat opened {};
    int below = top.Get() < 0 || ::fstat(top.Get(), &opened) != 0 ? errno : 0;
    if (below == 0 && (opened.st_dev != found.st_dev || opened.st_ino != found.st_ino))
        below = ESTALE;
    TreeWalk walk;
    if (below == 0)
        below = walk.Begin(std::move(top));
    if (below == 0)
        below = AddOwnerWriteBelow(walk);
    return error != 0 ? error : below;
}

} // namespace platform::file
