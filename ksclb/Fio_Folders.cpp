// The folder and file functions of the fio_ family: copies, moves, renames and removals of files,
// folders and groups, folder creation, listings and sizes, temporary folders, attributes. Every
// path is walked once on folder descriptors (platform/file/FileTree.h) and the work is done
// relative to the folders found.
#include "ksclb/Fio.h"

#include "ksclb/FioInternal.h"
#include "ksclb/Heap.h"
#include "ksclb/Ks.h"
#include "ksclb/KsInternal.h"
#include "platform/file/Descriptor.h"
#include "platform/file/FileReplace.h"
#include "platform/file/FileTree.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace ksclb::fio;
namespace file = platform::file;
using file::FileDescriptor;

namespace {

struct Entry {
    std::string name;
    struct stat info {};
    bool IsFolder() const { return S_ISDIR(info.st_mode); } // a link is never a folder here
};

// The entries of a folder without "." and "..", in the order the system lists them; each
// taken as it stands (lstat), so a symbolic link is an entry of its own. False when the folder
// cannot be listed.
bool ListEntries(const std::string& folder, std::vector<Entry>& entries)
{
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
    if (!dir)
        return false;
    while (const dirent* item = ::readdir(dir.get())) {
        const std::string name = item->d_name;
        if (name == "." || name == "..")
            continue;
        Entry entry{name, {}};
        if (::lstat((folder + "/" + name).c_str(), &entry.info) != 0)
            continue; // gone since it was listed
        entries.push_back(std::move(entry));
    }
    return true;
}

unsigned Saturated32(long long value)
{
    return value > 0xFFFFFFFFLL ? 0xFFFFFFFFu : static_cast<unsigned>(value < 0 ? 0 : value);
}

bool Matches(const char* pattern, const std::string& name)
{
    if (pattern == nullptr || pattern[0] == '\0' || std::strcmp(pattern, "*.*") == 0)
        return true;
    return ::fnmatch(pattern, name.c_str(), 0) == 0;
}

// Joins each name of a NULL-terminated list to the folder.
bool JoinNames(const char* folder, const char* const* names, std::vector<std::string>& out)
{
    for (; *names != nullptr; ++names) {
        bool ok = false;
        out.push_back(MakePath(folder != nullptr ? folder : "", *names, ok));
        if (!ok || out.back().empty())
            return false;
    }
    return true;
}

// A name in a folder that was walked to (see FileTree.h).
struct Found {
    FileDescriptor folder;
    std::string name;
};

// Walks to the folder of `path`: 0 or an errno. `followLast`: a link at the end is followed by
// the link rule.
int Find(const std::string& path, Found& found, bool followLast = false)
{
    return file::OpenParentFolder(path, found.folder, found.name, followLast);
}

// Walks to the folder that holds the folder `folder` names (a trailing separator is no part of
// its name): 0 or an errno.
int FindFolder(const char* folder, Found& found)
{
    bool ok = false;
    std::string path = MakePath(folder, nullptr, ok);
    if (!ok || path.empty())
        return EINVAL;
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return Find(path, found);
}

// The source and the target of a copy or move: `name` in `folder`, and `target_name` (or the
// same name) in `target_folder`. 0 or ENAMETOOLONG.
int SourceAndTarget(const char* folder, const char* name, const char* target_folder, const char* target_name,
                    std::string& source, std::string& target)
{
    bool ok = false;
    source = MakePath(folder, name, ok);
    if (!ok)
        return ENAMETOOLONG;
    target = MakePath(target_folder, target_name != nullptr ? target_name : name, ok);
    return ok ? 0 : ENAMETOOLONG;
}

// Renames without replacing an existing target: 0 or an errno.
int RenameNoReplace(const Found& from, const Found& to)
{
    if (::renameat2(from.folder.Get(), from.name.c_str(), to.folder.Get(), to.name.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    // A file system without the flag: the check and the rename are two steps there.
    struct stat info {};
    if (::fstatat(to.folder.Get(), to.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0)
        return EEXIST;
    return ::renameat(from.folder.Get(), from.name.c_str(), to.folder.Get(), to.name.c_str()) == 0 ? 0 : errno;
}

bool Exists(const Found& found, struct stat& info)
{
    return ::fstatat(found.folder.Get(), found.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0;
}

// Copies the contents of the folder `source` into the folder `target` (see CopyTreeContents):
// true when every entry was copied.
bool CopyContents(int source, int target)
{
    const file::TreeCopyResult result = file::CopyTreeContents(source, target, file::CopyPlacement::Replace);
    return result.error == 0 && result.fileError == 0;
}

// A group copy of one item: a file or link replaces the target; a folder is copied whole under a
// new name (nothing is left of a copy that fails), or into the folder that has the name.
bool CopyItem(const std::string& from, const std::string& to)
{
    Found source, target;
    if (Find(from, source) != 0 || Find(to, target) != 0)
        return false;
    struct stat sourceInfo {}, targetInfo {};
    if (!Exists(source, sourceInfo))
        return false;
    if (!S_ISDIR(sourceInfo.st_mode) || !Exists(target, targetInfo) || !S_ISDIR(targetInfo.st_mode))
        return file::CopyEntryAt(source.folder.Get(), source.name, target.folder.Get(), target.name,
                                 file::CopyPlacement::Replace, false) == 0;
    FileDescriptor sourceFolder(::openat(source.folder.Get(), source.name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    FileDescriptor targetFolder(::openat(target.folder.Get(), target.name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    return sourceFolder.Get() >= 0 && targetFolder.Get() >= 0 && CopyContents(sourceFolder.Get(), targetFolder.Get());
}

bool DeleteItem(const std::string& path)
{
    Found found;
    return Find(path, found) == 0 && file::RemoveEntryAt(found.folder.Get(), found.name) == 0;
}

// Moves the folder `from` into the folder `to` that has its name (a group move): its entries go
// into it, replacing what has their names and merging into sub-folders of the same names, and the
// emptied source goes. 0 or an errno (the source stays where its contents could not all be moved).
int MergeFolder(const Found& from, const Found& to)
{
    FileDescriptor source(::openat(from.folder.Get(), from.name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    FileDescriptor target(::openat(to.folder.Get(), to.name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (source.Get() < 0 || target.Get() < 0)
        return errno;
    const file::TreeCopyResult result =
        file::CopyTreeContents(source.Get(), target.Get(), file::CopyPlacement::Replace, file::CopyKind::Move);
    if (result.error != 0 || result.fileError != 0)
        return result.error != 0 ? result.error : result.fileError;
    if (::syncfs(target.Get()) != 0)
        return errno;
    return file::RemoveTreeAt(from.folder.Get(), from.name);
}

// Moves by a rename, or, to another file system, by a copy that is on the disk before the
// source is removed and keeps the source's owner, group and times (as mv does). `replace`: what
// has the target's name is replaced, and a folder moved onto a folder merges into it. 0 or an
// errno.
int Move(const Found& from, const Found& to, bool replace)
{
    const int renamed = replace ? (::renameat(from.folder.Get(), from.name.c_str(), to.folder.Get(), to.name.c_str()) == 0 ? 0 : errno)
                                : RenameNoReplace(from, to);
    struct stat source {}, target {};
    if (replace && (renamed == ENOTEMPTY || renamed == EEXIST || renamed == EXDEV) && Exists(from, source) &&
        Exists(to, target) && S_ISDIR(source.st_mode) && S_ISDIR(target.st_mode))
        return MergeFolder(from, to);
    if (renamed != EXDEV)
        return renamed;
    if (!replace && Exists(to, target))
        return EEXIST;
    const file::CopyPlacement placement = replace ? file::CopyPlacement::Replace : file::CopyPlacement::New;
    if (const int error = file::CopyEntryAt(from.folder.Get(), from.name, to.folder.Get(), to.name, placement, true,
                                            file::CopyKind::Move))
        return error;
    return file::RemoveEntryAt(from.folder.Get(), from.name);
}

bool MoveItem(const std::string& from, const std::string& to)
{
    Found source, target;
    return Find(from, source) == 0 && Find(to, target) == 0 && Move(source, target, true) == 0;
}

} // namespace

int fio_purge(const char* folder, const char* name)
{
    bool ok = false;
    const std::string path = MakePath(folder, name, ok);
    Found found;
    return ok && Find(path, found) == 0 && ::unlinkat(found.folder.Get(), found.name.c_str(), 0) == 0 ? 0 : -1;
}

int fio_copy(const char* folder, const char* name, const char* target_folder, const char* target_name)
{
    std::string from, to;
    if (const int error = SourceAndTarget(folder, name, target_folder, target_name, from, to))
        return error;
    // A link at the source is followed by the link rule: the file it names is copied. The target
    // is written as every file the suite writes as a whole: by the replacement's link rule and
    // policy (a file that a new one cannot stand for is written in place, a read-only one is
    // refused), taking the source's permissions.
    Found source;
    if (const int error = Find(from, source, true))
        return error;
    FileDescriptor input;
    struct stat info {};
    if (const int error = file::OpenRegularFileAt(source.folder.Get(), source.name, input, info))
        return error;
    file::FileReplaceOptions options;
    options.mode = static_cast<int>(file::CopyPermissions(info, ::geteuid(), ::getegid()));
    file::CFileReplacement replacement(to, options);
    if (const int error = replacement.Error())
        return error;
    if (const int error = file::CopyFileData(input.Get(), replacement.Descriptor(), info.st_size))
        return error;
    // The source's read lock goes before the target is written: it may be the same file by
    // another name, which is written in place under its write lock.
    input.Reset(-1);
    return replacement.Commit();
}

int fio_CreatePath(const char* path)
{
    if (path == nullptr || path[0] == '\0')
        return -1;
    std::string folder = path;
    for (char& c : folder) {
        if (c == '\\')
            c = '/';
    }
    return file::CreateFolderPath(folder) == 0 ? 0 : -1;
}

int fio_move(const char* folder, const char* name, const char* target_folder, const char* target_name)
{
    std::string from, to;
    if (const int error = SourceAndTarget(folder, name, target_folder, target_name, from, to))
        return error;
    Found source, target;
    if (const int error = Find(from, source))
        return error;
    if (const int error = Find(to, target))
        return error;
    return Move(source, target, false);
}

int fio_rename(const char* folder, const char* old_name, const char* new_name)
{
    if (new_name == nullptr || new_name[0] == '\0')
        return -1;
    bool ok = false, ok2 = false;
    const std::string from = MakePath(folder, old_name, ok);
    const std::string to = MakePath(folder, new_name, ok2);
    Found source, target;
    return ok && ok2 && Find(from, source) == 0 && Find(to, target) == 0 && RenameNoReplace(source, target) == 0 ? 0 : -1;
}

int fio_rename_ex(const char* folder, const char* old_name, const char* new_name)
{
    return fio_rename(folder, old_name, new_name);
}

int fio_mkdir(const char* folder)
{
    Found found;
    return FindFolder(folder, found) == 0 && ::mkdirat(found.folder.Get(), found.name.c_str(), 0777) == 0 ? 0 : -1;
}

int fio_rmdir(const char* folder)
{
    Found found;
    return FindFolder(folder, found) == 0 && ::unlinkat(found.folder.Get(), found.name.c_str(), AT_REMOVEDIR) == 0
               ? 0
               : -1;
}

int fio_rmdir_ex(const char* folder)
{
    bool ok = false;
    const std::string path = MakePath(folder, nullptr, ok);
    if (!ok || path.empty() || path.size() > 254)
        return -1;
    Found found;
    return Find(path, found) == 0 && file::RemoveTreeAt(found.folder.Get(), found.name) == 0 ? 0 : -1;
}

int fio_listdir(const char* folder, const char* pattern, int mask, FIO_DIRENTRY** list, int* count)
{
    if (list == nullptr || count == nullptr)
        return -1;
    *list = nullptr;
    *count = 0;
    bool ok = false;
    const std::string path = MakePath(folder, nullptr, ok);
    std::vector<Entry> entries;
    if (!ok || !ListEntries(path.empty() ? "." : path, entries))
        return -1;
    std::vector<FIO_DIRENTRY> found;
    bool matched = false;
    for (const Entry& entry : entries) {
        if (!Matches(pattern, entry.name))
            continue;
        matched = true;
        FIO_DIRENTRY item {};
        item.flags = entry.IsFolder() ? 2u : 1u;
        if ((entry.info.st_mode & S_IWUSR) == 0 && !S_ISLNK(entry.info.st_mode))
            item.flags |= 8u;
        if (mask != 0 && (item.flags & static_cast<unsigned>(mask)) == 0)
            continue;
        ksclb::CopyCut(item.name, sizeof item.name, entry.name);
        item.size = Saturated32(entry.info.st_size);
        item.time = Saturated32(entry.info.st_mtime);
        found.push_back(item);
    }
    if (!matched)
        return -1;
    if (found.empty())
        return 0; // the pattern matched, but the mask keeps nothing
    auto* array = static_cast<FIO_DIRENTRY*>(heap_malloc(found.size() * sizeof(FIO_DIRENTRY)));
    if (array == nullptr)
        return -1;
    std::memcpy(array, found.data(), found.size() * sizeof(FIO_DIRENTRY));
    *list = array;
    *count = static_cast<int>(found.size());
    return 0;
}

int fio_group_operation(const char* from_folder, const char* const* from_names, const char* to_folder,
                        const char* const* to_names, int operation, int files_only, const char* title,
                        void* owner)
{
    (void)title; // no progress dialog and no owner window here
    (void)owner;
    if (operation < 0 || operation > 2) {
        ks_message("Bad fioOperation", nullptr, nullptr, kSource, __LINE__);
        return 2;
    }
    if (from_names == nullptr) {
        ks_message("pFrom == NIL!", nullptr, nullptr, kSource, __LINE__);
        return 2;
    }
    std::vector<std::string> sources, targets;
    if (!JoinNames(from_folder, from_names, sources)) {
        ks_message("Wrong 'from' names", nullptr, nullptr, kSource, __LINE__);
        return 2;
    }
    if (operation != 2 && !JoinNames(to_folder, to_names != nullptr ? to_names : from_names, targets)) {
        ks_message("Wrong 'to' names", nullptr, nullptr, kSource, __LINE__);
        return 2;
    }
    bool ok = true;
    for (size_t i = 0; i < sources.size(); ++i) {
        if (files_only != 0 && fio_ispath(sources[i].c_str()) == 1)
            continue;
        const bool done = operation == 2   ? DeleteItem(sources[i])
                          : i >= targets.size() ? false
                          : operation == 0      ? CopyItem(sources[i], targets[i])
                                                : MoveItem(sources[i], targets[i]);
        ok = ok && done;
    }
    return ok ? 0 : 2;
}

int fio_CopyDirectory(const char* target, const char* source)
{
    bool ok = false, ok2 = false;
    const std::string to = MakePath(target, nullptr, ok);
    const std::string from = MakePath(source, nullptr, ok2);
    if (!ok || !ok2 || to.empty() || from.empty())
        return 0;
    FileDescriptor targetFolder, sourceFolder;
    if (file::OpenFolder(to, targetFolder) != 0 || file::OpenFolder(from, sourceFolder) != 0)
        return 0;
    return CopyContents(sourceFolder.Get(), targetFolder.Get()) ? 1 : 0;
}

int fio_RemoveFileAttributes(const char* path, unsigned long bits)
{
    bool ok = false;
    const std::string full = MakePath(nullptr, path, ok);
    Found found;
    if (!ok || full.empty() || Find(full, found) != 0)
        return 0;
    // Of the attributes only read-only exists here: clearing it gives the owner write permission.
    if ((bits & 1) != 0)
        return file::AddOwnerWriteAt(found.folder.Get(), found.name) == 0 ? 1 : 0;
    struct stat info {};
    return Exists(found, info) ? 1 : 0;
}

int fio_CreateTempDirectory(char* out, int size)
{
    if (out == nullptr || size < 1)
        return 0;
    const std::string temp = TempFolder();
    FileDescriptor folder;
    std::string name;
    if (OpenTempFolder(temp, folder) != 0 || file::CreateUniqueFolder(folder.Get(), "ks_", name) != 0) {
        ks_message("Can't receive temporary file name.", nullptr, nullptr, kSource, __LINE__);
        return 0;
    }
    const std::string made = file::JoinPath(temp, name);
    if (made.size() > static_cast<size_t>(size) - 1) {
        ::unlinkat(folder.Get(), name.c_str(), AT_REMOVEDIR); // a cut name would name another folder
        ks_message("Puffer zu klein.", nullptr, nullptr, kSource, __LINE__);
        return 0;
    }
    std::memcpy(out, made.c_str(), made.size() + 1);
    return made.size() > 3 ? 1 : 0;
}

namespace {

std::string CurrentFolder()
{
    std::unique_ptr<char, void (*)(void*)> current(::getcwd(nullptr, 0), std::free);
    return current ? std::string(current.get()) : std::string();
}

// The part of `path` below the temporary folder `temp`: "" when it is not below it.
std::string BelowTemp(const std::string& path, const std::string& temp)
{
    const std::string below = temp == "/" ? temp : temp + "/";
    if (path.size() <= below.size() || path.compare(0, below.size(), below) != 0)
        return {};
    const std::string rest = path.substr(below.size());
    // A ".." would lead out of it again.
    for (std::size_t start = 0; start <= rest.size();) {
        const std::size_t end = std::min(rest.find('/', start), rest.size());
        if (rest.compare(start, end - start, "..") == 0)
            return {};
        start = end + 1;
    }
    return rest;
}

} // namespace

int fio_DeleteTempDirectory(const char* folder)
{
    if (folder == nullptr)
        return 0;
    // The temporary folder is walked once: its path with every link followed (for the check
    // below), and the folder itself held, from which the removal walks.
    const std::string named = TempFolder();
    file::HeldName held;
    file::WalkOptions follow;
    follow.followLast = true;
    FileDescriptor tempFolder;
    if (file::WalkToName(named, held, follow) == 0 && held.exists)
        tempFolder.Reset(::openat(held.folder.Get(), held.name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (tempFolder.Get() < 0) {
        ks_message("GetTempPath failed", nullptr, nullptr, kSource, __LINE__);
        return 0;
    }
    const std::string temp = held.Path();
    bool ok = false;
    std::string path = MakePath(nullptr, folder, ok);
    if (ok && !path.empty() && path.front() != '/')
        path = CurrentFolder() + "/" + path;
    std::string rest = ok ? BelowTemp(path, temp) : std::string();
    if (rest.empty() && ok)
        rest = BelowTemp(path, named);
    if (rest.empty()) {
        ks_message("Directory is not a temporary directory! ", folder, nullptr, kSource, __LINE__);
        return 0;
    }
    // Walked from the temporary folder that was opened, never through its name again.
    FileDescriptor parent;
    std::string name;
    if (file::OpenParentFolder(rest, parent, name, false, tempFolder.Get()) != 0)
        return 0;
    return file::RemoveTreeAt(parent.Get(), name) == 0 ? 1 : 0;
}

int fio_GetFolderInfo(const char* folder, int recursive, unsigned long long* bytes, long* folders,
                      long* files, long* total)
{
    for (long* out : {folders, files, total}) {
        if (out != nullptr)
            *out = 0;
    }
    if (bytes != nullptr)
        *bytes = 0;
    bool ok = false;
    const std::string path = MakePath(folder, nullptr, ok);
    file::TreeCounts counts;
    FileDescriptor held;
    if (!ok || path.empty() || file::OpenFolder(path, held) != 0 ||
        file::CountTree(held.Get(), recursive != 0, counts) != 0)
        return 0;
    if (bytes != nullptr)
        *bytes = counts.bytes;
    if (folders != nullptr)
        *folders = counts.folders;
    if (files != nullptr)
        *files = counts.files;
    if (total != nullptr)
        *total = counts.folders + counts.files;
    return 1;
}

double fio_GetFolderSize(const char* folder, int recursive)
{
    unsigned long long bytes = 0;
    fio_GetFolderInfo(folder, recursive, &bytes, nullptr, nullptr, nullptr);
    return static_cast<double>(bytes);
}

long fio_GetFolderItemsCount(const char* folder, long* folders, long* files)
{
    long total = 0;
    fio_GetFolderInfo(folder, 0, nullptr, folders, files, &total);
    return total;
}

