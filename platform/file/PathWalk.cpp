#include "platform/file/PathWalk.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <unistd.h>
#include <utility>
#include <vector>

namespace platform::file {

namespace {

// At most this many links are followed on one walk (the kernel's own bound).
constexpr int kMaxLinks = 40;

// The folder path one level up: what ".." leads to as the path was written.
void DropLastPart(std::string& folder)
{
    if (folder.empty() || folder == "/")
        return;
    folder = FolderOfPath(folder);
}

// Whether the path names a folder by its form: "", "/", "a/", "a/.", "a/..".
bool NamesFolderByForm(std::string_view path)
{
    if (path.empty() || path.back() == '/')
        return true;
    const std::size_t slash = path.rfind('/');
    const std::string_view last = path.substr(slash == std::string_view::npos ? 0 : slash + 1);
    return last == "." || last == "..";
}

// The walk itself: a held folder, the parts still to go, and the links followed so far.
class PathWalk {
public:
    explicit PathWalk(const WalkOptions& options) : m_options(options) {}

    // Holds the folder that `path` starts at and queues its parts.
    int Start(const std::string& path);
    // Walks every queued part, each a folder.
    int Folders();
    // Walks every queued part but the last as folders, and looks at the last.
    int ToName(bool namesFolder, HeldName& out);

    FileDescriptor& Folder() { return m_folder; }
    bool MadeLast() const { return m_madeLast; }
    WalkRefusal Refusal() const { return m_refusal; }

private:
    // Which folder the walk held before it went down a level: ".." leads back to it.
    struct Above {
        dev_t device;
        ino_t inode;
        std::string path;
    };

    int Restart(bool absolute);
    int Up();
    int Down(FileDescriptor item, const std::string& part);
    int Step(const std::string& part);
    int Make(const std::string& part, FileDescriptor& item);
    int Follow(const FileDescriptor& link, const struct stat& status, std::string& text);

    WalkOptions m_options;
    FileDescriptor m_folder;
    std::string m_folderPath;
    std::deque<std::string> m_parts;
    std::vector<Above> m_above;
    int m_links = 0;
    bool m_madeLast = false;
    WalkRefusal m_refusal = WalkRefusal::None;
};

int PathWalk::Restart(bool absolute)
{
    m_above.clear();
    if (absolute) {
        m_folder.Reset(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
        m_folderPath = "/";
    } else {
        m_folder.Reset(::openat(m_options.base, ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
        m_folderPath.clear();
        if (m_options.base == AT_FDCWD) {
            if (char* current = ::getcwd(nullptr, 0)) {
                m_folderPath = current;
                std::free(current);
            }
        }
    }
    return m_folder.Get() < 0 ? errno : 0;
}

int PathWalk::Start(const std::string& path)
{
    if (path.empty())
        return ENOENT;
    if (const int error = Restart(path.front() == '/'))
        return error;
    m_parts = PathParts(path);
    return 0;
}

int PathWalk::Follow(const FileDescriptor& link, const struct stat& status, std::string& text)
{
    if (m_options.links == LinkRule::Trusted) {
        struct stat folder {};
        if (::fstat(m_folder.Get(), &folder) != 0)
            return errno;
        if (!LinkMayBeFollowed(status, folder)) {
            m_refusal = WalkRefusal::ForeignLink;
            return EACCES;
        }
    }
    if (++m_links > kMaxLinks)
        return ELOOP;
    if (const int error = ReadLinkText(link.Get(), text))
        return error;
    if (!text.empty() && text.front() == '/')
        return Restart(true);
    return 0;
}

// Makes the missing folder `part` and holds it; one that another process made meanwhile is
// taken as found.
int PathWalk::Make(const std::string& part, FileDescriptor& item)
{
    const bool made = ::mkdirat(m_folder.Get(), part.c_str(), m_options.folderMode) == 0;
    if (!made && errno != EEXIST)
        return errno;
    item.Reset(::openat(m_folder.Get(), part.c_str(), kHoldFlags));
    if (item.Get() < 0)
        return errno;
    m_madeLast = made && m_parts.empty();
    return 0;
}

// ".." goes back to the folder that the walk held before it went down, never to whatever the
// held folder's ".." is by then: a folder of another user's on the way, moved elsewhere between
// two steps, would otherwise take the rest of the walk along (ESTALE). Above the folder where the
// walk started (or restarted at a link to an absolute path) ".." is what the kernel gives: the
// start was not reached through anything that could have moved meanwhile.
int PathWalk::Up()
{
    FileDescriptor parent(::openat(m_folder.Get(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (parent.Get() < 0)
        return errno;
    if (!m_above.empty()) {
        struct stat status {};
        if (::fstat(parent.Get(), &status) != 0)
            return errno;
        const Above& above = m_above.back();
        if (status.st_dev != above.device || status.st_ino != above.inode)
            return ESTALE;
        m_folderPath = above.path;
        m_above.pop_back();
    } else {
        DropLastPart(m_folderPath);
    }
    m_folder = std::move(parent);
    return 0;
}

// Holds the folder `item`, found as `part` in the held folder.
int PathWalk::Down(FileDescriptor item, const std::string& part)
{
    struct stat held {};
    if (::fstat(m_folder.Get(), &held) != 0)
        return errno;
    m_above.push_back({held.st_dev, held.st_ino, m_folderPath});
    m_folder = std::move(item);
    m_folderPath = JoinPath(m_folderPath, part);
    return 0;
}

int PathWalk::Step(const std::string& part)
{
    if (part == "..")
        return Up();
    FileDescriptor item(::openat(m_folder.Get(), part.c_str(), kHoldFlags));
    if (item.Get() < 0 && errno == ENOENT && m_options.makeFolders) {
        if (const int error = Make(part, item))
            return error;
    }
    if (item.Get() < 0) {
        if (errno == EACCES)
            m_refusal = WalkRefusal::FolderDenied;
        return errno;
    }
    struct stat status {};
    if (::fstat(item.Get(), &status) != 0)
        return errno;
    if (S_ISLNK(status.st_mode)) {
        std::string text;
        if (const int error = Follow(item, status, text))
            return error;
        const std::deque<std::string> more = PathParts(text);
        m_parts.insert(m_parts.begin(), more.begin(), more.end());
        return 0;
    }
    if (!S_ISDIR(status.st_mode))
        return ENOTDIR;
    return Down(std::move(item), part);
}

int PathWalk::Folders()
{
    while (!m_parts.empty()) {
        const std::string part = std::move(m_parts.front());
        m_parts.pop_front();
        m_madeLast = false;
        if (const int error = Step(part))
            return error;
    }
    return 0;
}

int PathWalk::ToName(bool namesFolder, HeldName& out)
{
    if (namesFolder || m_parts.empty()) {
        const int error = Folders();
        return error != 0 ? error : EISDIR;
    }
    std::string last = std::move(m_parts.back());
    m_parts.pop_back();
    bool throughLink = false;
    for (;;) {
        if (const int error = Folders())
            return error;
        FileDescriptor item(::openat(m_folder.Get(), last.c_str(), kHoldFlags));
        struct stat status {};
        if (item.Get() < 0) {
            if (errno == EACCES)
                m_refusal = WalkRefusal::FolderDenied;
            if (errno != ENOENT)
                return errno;
        } else if (::fstat(item.Get(), &status) != 0) {
            return errno;
        }
        if (item.Get() >= 0 && S_ISLNK(status.st_mode) && m_options.followLast) {
            std::string text;
            if (const int error = Follow(item, status, text))
                return error;
            throughLink = true;
            m_parts = PathParts(text);
            if (NamesFolderByForm(text) || m_parts.empty()) {
                const int error = Folders();
                return error != 0 ? error : EISDIR;
            }
            last = std::move(m_parts.back());
            m_parts.pop_back();
            continue;
        }
        out.folder = std::move(m_folder);
        out.folderPath = std::move(m_folderPath);
        out.name = std::move(last);
        out.exists = item.Get() >= 0;
        out.throughLink = throughLink;
        out.status = status;
        return 0;
    }
}

} // namespace

bool LinkMayBeFollowed(const struct stat& link, const struct stat& folder)
{
    if (link.st_uid == ::geteuid() || link.st_uid == 0)
        return true;
    return (folder.st_mode & S_ISVTX) != 0 && folder.st_uid == link.st_uid;
}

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

std::string JoinPath(const std::string& folder, const std::string& name)
{
    if (folder.empty())
        return name;
    return folder == "/" ? "/" + name : folder + "/" + name;
}

std::string FolderOfPath(std::string_view path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string_view::npos)
        return {};
    return slash == 0 ? std::string("/") : std::string(path.substr(0, slash));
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

std::string HeldName::Path() const
{
    return JoinPath(folderPath, name);
}

int HeldName::CopyTo(HeldName& other) const
{
    other.folder.Reset(::fcntl(folder.Get(), F_DUPFD_CLOEXEC, 0));
    if (other.folder.Get() < 0)
        return errno;
    other.folderPath = folderPath;
    other.name = name;
    other.exists = exists;
    other.throughLink = throughLink;
    other.status = status;
    other.refusal = refusal;
    return 0;
}

int WalkToName(const std::string& path, HeldName& out, const WalkOptions& options)
{
    PathWalk walk(options);
    int error = walk.Start(path);
    if (error == 0)
        error = walk.ToName(NamesFolderByForm(path), out);
    out.refusal = error == EACCES ? walk.Refusal() : WalkRefusal::None;
    return error;
}

int WalkToFolder(const std::string& path, FileDescriptor& folder, const WalkOptions& options, bool* made)
{
    PathWalk walk(options);
    int error = walk.Start(path);
    if (error == 0)
        error = walk.Folders();
    if (error != 0)
        return error;
    if (made != nullptr)
        *made = walk.MadeLast();
    folder = std::move(walk.Folder());
    return 0;
}

int OpenHeldFolder(int held, FileDescriptor& folder)
{
    folder.Reset(::openat(held, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return folder.Get() < 0 ? errno : 0;
}

} // namespace platform::file
