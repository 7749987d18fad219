// The path functions of the fio_ family.
#include "ksclb/Fio.h"

#include "ksclb/Ks.h"
#include "ksclb/Heap.h"
#include "ksclb/KsInternal.h"
#include "platform/text/Utf.h"
#include "platform/file/Descriptor.h"
#include "platform/file/FileReplace.h"
#include "platform/file/RegularFile.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <fnmatch.h>
#include <memory>
#include <new>
#include <string>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using platform::file::FileDescriptor;

namespace {

constexpr const char* kSource = "Fio";
constexpr size_t kMaxPath = 259;

struct SplitPath {
    std::string folder; // with its last separator
    std::string name;   // name and extension
};

SplitPath Split(std::string_view path)
{
    size_t cut = std::string_view::npos;
    for (size_t i = 0; i < path.size(); ++i) {
        if (ksclb::IsSeparator(path[i]))
            cut = i;
    }
    if (cut == std::string_view::npos)
        return {"", std::string(path)};
    return {std::string(path.substr(0, cut + 1)), std::string(path.substr(cut + 1))};
}

bool IsAbsolute(std::string_view path)
{
    return !path.empty() && ksclb::IsSeparator(path.front());
}

// folder + result with exactly one separator between them.
std::string Join(const std::string& folderText, const std::string& result)
{
    const SplitPath folder = Split(folderText);
    std::string joined = folder.folder + folder.name;
    if (!folder.name.empty() && !result.empty())
        joined += '/';
    if (!joined.empty() && ksclb::IsSeparator(joined.back()) && IsAbsolute(result))
        return joined + result.substr(1);
    return joined + result;
}

bool TooLong(const std::string& text)
{
    if (text.size() <= kMaxPath)
        return false;
    ks_message("Buffer zu klein", nullptr, nullptr, kSource, __LINE__);
    return true;
}

int TestName(const char* name, bool folder)
{
    if (name == nullptr)
        return 1;
    const size_t length = std::strlen(name);
    if (length == 0 || length >= 256)
        return 1;
    if (std::strpbrk(name, "\"/:;<>@\\|") != nullptr)
        return 1;
    if (folder) {
        const auto edge = [](char c) { return c == ' ' || c == '\t' || c == '.'; };
        if (edge(name[0]) || edge(name[length - 1]))
            return 1;
    }
    return std::strpbrk(name, "*?") != nullptr ? 2 : 0;
}

// The temporary folder: $TMPDIR when it is an absolute path, else /tmp.
std::string TempFolder()
{
    const char* tmp = std::getenv("TMPDIR");
    std::string folder = tmp != nullptr && tmp[0] == '/' ? tmp : "/tmp";
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}

std::string MakePath(const char* folder, const char* name, bool& ok)
{
    char path[260];
    ok = fio_makepath(path, nullptr, folder, name) != nullptr;
    return ok ? std::string(path) : std::string();
}

} // namespace

char* fio_makepath(char* out, const char* host, const char* folder, const char* name)
{
    if (out == nullptr)
        return nullptr;
    std::string result = name != nullptr ? name : "";
    if (TooLong(result))
        return nullptr;
    if (folder != nullptr && !IsAbsolute(result)) {
        if (TooLong(folder))
            return nullptr;
        result = Join(folder, result);
        if (TooLong(result))
            return nullptr;
    }
    if (host != nullptr && host[0] != '\0' && !IsAbsolute(result)) {
        result = Join(host, result);
        if (TooLong(result))
            return nullptr;
    }
    for (char& c : result) {
        if (c == '\\')
            c = '/';
    }
    if (result.size() > 1 && result.back() == '/')
        result.pop_back();
    std::memcpy(out, result.c_str(), result.size() + 1);
    return out;
}

int fio_divide(const char* path, char* drive, char* folder, char* name)
{
    std::string text = path != nullptr ? path : "";
    if (text.size() > kMaxPath)
        text.resize(kMaxPath);
    const SplitPath parts = Split(text);
    if (drive != nullptr)
        drive[0] = '\0';
    ksclb::CopyCut(folder, 256, parts.folder);
    ksclb::CopyCut(name, 256, parts.name);
    return 0;
}

int fio_test_filename(const char* name)
{
    return TestName(name, false);
}

int fio_test_foldername(const char* name)
{
    return TestName(name, true);
}

int fio_exist(const char* folder, const char* name)
{
    bool ok = false;
    const std::string path = MakePath(folder, name, ok);
    return ok && !path.empty() && ::access(path.c_str(), F_OK) == 0 ? 1 : 0;
}

int fio_ispath(const char* path)
{
    struct stat info {};
    return path != nullptr && ::stat(path, &info) == 0 && S_ISDIR(info.st_mode) ? 1 : 0;
}

int fio_purge(const char* folder, const char* name)
{
    bool ok = false;
    const std::string path = MakePath(folder, name, ok);
    return ok && ::unlink(path.c_str()) == 0 ? 0 : -1;
}

int fio_copy(const char* folder, const char* name, const char* target_folder, const char* target_name)
{
    bool ok = false;
    const std::string source = MakePath(folder, name, ok);
    if (!ok)
        return ENAMETOOLONG;
    const std::string target = MakePath(target_folder, target_name != nullptr ? target_name : name, ok);
    if (!ok)
        return ENAMETOOLONG;
    // Only a regular file is copied (a pipe or a device would block or never end).
    const int fd = ::open(source.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return errno;
    const FileDescriptor closer(fd);
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        return errno;
    if (!S_ISREG(info.st_mode))
        return EINVAL;
    platform::file::FileReplaceOptions options;
    options.newFileMode = static_cast<int>(info.st_mode & 0777);
    platform::file::CFileReplacement replacement(target, options);
    if (replacement.Error() != 0)
        return replacement.Error();
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        if (n == 0)
            break;
        if (const int error = replacement.Write(std::string_view(buffer, static_cast<size_t>(n))); error != 0)
            return error;
    }
    return replacement.Commit();
}

namespace ksclb {

FileRead ReadRegularFile(const std::string& path, std::string& content, size_t limit)
{
    const int error = platform::file::ReadRegularFile(path, content, limit);
    if (error == 0)
        return FileRead::Done;
    return error == ENOENT ? FileRead::Missing : FileRead::Refused;
}

} // namespace ksclb

int fio_CreatePath(const char* path)
{
    if (path == nullptr || path[0] == '\0')
        return -1;
    std::string folder = path;
    for (char& c : folder) {
        if (c == '\\')
            c = '/';
    }
    std::error_code ec;
    if (fs::exists(fs::symlink_status(folder, ec)))
        return -1;
    fs::create_directories(folder, ec);
    return !ec && fs::is_directory(folder, ec) ? 0 : -1;
}

char* fio_tmpnam(char* buffer, int size)
{
    if (buffer == nullptr) {
        ks_message("NULL-Parameter", nullptr, nullptr, kSource, __LINE__);
        return nullptr;
    }
    const std::string folder = TempFolder();
    std::string name;
    for (int attempt = 0; attempt < 2; ++attempt) {
        std::string pattern = folder + "/ks_XXXXXX.tmp";
        const int fd = ::mkstemps(pattern.data(), 4);
        if (fd >= 0) {
            ::close(fd);
            name = pattern;
            break;
        }
        if (attempt == 0)
            fio_CreatePath(folder.c_str());
    }
    if (name.empty()) {
        ks_error("Failed GetTempFileName call", nullptr, nullptr, kSource, __LINE__);
        return nullptr;
    }
    // A name cut to the buffer would name another file.
    if (size < 1 || name.size() > static_cast<size_t>(size) - 1) {
        ::unlink(name.c_str());
        ks_message("Buffer zu klein", nullptr, nullptr, kSource, __LINE__);
        return nullptr;
    }
    std::memcpy(buffer, name.c_str(), name.size() + 1);
    return buffer;
}

// ---------------------------------------------------------------------------------------------
// File handles

struct FioHandle {
    FILE* file = nullptr;
    int byteOrder = 0; // -1 no header found, 0 Intel, 1 Motorola
    int flags = 0;
    std::string path;
};

namespace {

constexpr int kRead = 1, kWrite = 2, kAppend = 4, kUpdate = 8, kText = 16, kHeader = 32;
constexpr char kVersionTag[] = "1.1  @ks";
constexpr char kIntelTag[] = "INTEL   ";
constexpr char kMotorolaTag[] = "MOTOROLA";

bool ReadHeader(FioHandle& handle)
{
    char tag[8];
    if (std::fread(tag, 1, 8, handle.file) != 8 ||
        (std::string_view(tag, 8).find("@ks") == std::string_view::npos &&
         std::string_view(tag, 8).find("1.1") == std::string_view::npos)) {
        handle.byteOrder = -1; // no header: the data starts at the first byte
        return std::fseek(handle.file, 0, SEEK_SET) == 0;
    }
    char order[8];
    if (std::fread(order, 1, 8, handle.file) == 8 && std::memcmp(order, kMotorolaTag, 8) == 0)
        handle.byteOrder = 1;
    return true;
}

bool IsText(const FioHandle* h) { return (h->flags & kText) != 0; }

template <class T>
T Swapped(T value)
{
    unsigned char bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));
    for (size_t i = 0; i < sizeof(T) / 2; ++i)
        std::swap(bytes[i], bytes[sizeof(T) - 1 - i]);
    std::memcpy(&value, bytes, sizeof(T));
    return value;
}

template <class T>
int PutSwappable(FioHandle* h, T value)
{
    if (h == nullptr || IsText(h))
        return -1;
    if (h->byteOrder == 1)
        value = Swapped(value);
    return std::fwrite(&value, sizeof(T), 1, h->file) == 1 ? 0 : -1;
}

template <class T>
int GetSwappable(FioHandle* h, T* target)
{
    if (h == nullptr || target == nullptr || IsText(h))
        return -1;
    T value{};
    if (std::fread(&value, sizeof(T), 1, h->file) != 1)
        return -1;
    *target = h->byteOrder == 1 ? Swapped(value) : value;
    return 0;
}

bool IntelOnly(const FioHandle* h)
{
    if (h->byteOrder == 0)
        return true;
    ks_error("HPUX/AIX - not yet implemented", nullptr, nullptr, kSource, __LINE__);
    return false;
}

template <class T>
int PutIntel(FioHandle* h, T value)
{
    if (h == nullptr || !IntelOnly(h))
        return -1;
    return std::fwrite(&value, sizeof(T), 1, h->file) == 1 ? 0 : -1;
}

template <class T>
int GetIntel(FioHandle* h, T* target)
{
    if (h == nullptr || target == nullptr || !IntelOnly(h))
        return -1;
    return std::fread(target, sizeof(T), 1, h->file) == 1 ? 0 : -1;
}

// One character; a text handle reads CR LF as LF.
int ReadChar(FioHandle* h)
{
    const int c = std::getc(h->file);
    if (c != '\r' || !IsText(h))
        return c;
    const int next = std::getc(h->file);
    if (next == '\n')
        return next;
    if (next != EOF)
        std::ungetc(next, h->file);
    return c;
}

int ReadLine(FioHandle* h, int max, const char* delimiters, char* buffer)
{
    if (h == nullptr || buffer == nullptr || max < 0)
        return -1;
    int stored = 0;
    bool any = false;
    while (stored < max) {
        const int c = ReadChar(h);
        if (c == EOF)
            break;
        any = true;
        if (c == '\0' || c == '\n')
            break;
        buffer[stored++] = static_cast<char>(c);
        if (delimiters != nullptr && delimiters[0] != '\0' && std::strchr(delimiters, c) != nullptr)
            break;
    }
    buffer[stored] = '\0';
    return any ? 0 : -1;
}

// An open-file-description lock over the file's current length: it binds every other open of
// the file, in this process too.
int Lock(FioHandle* h, short type, bool test)
{
    if (h == nullptr)
        return -4;
    const int fd = ::fileno(h->file);
    const long length = fio_length(h);
    if (fd < 0)
        return -4;
    if (length < 0)
        return -5;
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = length;
    std::fflush(h->file);
    if (::fcntl(fd, test ? F_OFD_GETLK : F_OFD_SETLK, &lock) != 0) {
        if (errno == EAGAIN || errno == EACCES)
            return -1;
        return errno == EBADF ? -4 : -5;
    }
    if (test)
        return lock.l_type == F_UNLCK ? 0 : -1;
    return 0;
}

// Opens a file that the handle may write: to write (kWrite: created or emptied), to append to
// (created when missing), or, with update, an existing one to read and write; as a stream of the
// given mode.
FILE* OpenForWriting(const std::string& path, int kind, bool update, const std::string& mode)
{
    int flags = update ? O_RDWR : O_WRONLY;
    if (kind == kWrite)
        flags |= O_CREAT | O_TRUNC;
    else if (kind == kAppend)
        flags |= O_CREAT | O_APPEND;
    const int fd = platform::file::OpenFileForWriting(path, flags);
    if (fd < 0)
        return nullptr;
    FILE* file = ::fdopen(fd, mode.c_str());
    if (file == nullptr)
        ::close(fd);
    return file;
}

} // namespace

FIO_HANDLE fio_open(const char* folder, const char* name, int flags)
{
    const int kind = flags & (kRead | kWrite | kAppend);
    if (kind != kRead && kind != kWrite && kind != kAppend)
        return nullptr;
    bool ok = false;
    const std::string path = MakePath(folder != nullptr ? folder : "", name, ok);
    if (!ok || path.empty())
        return nullptr;
    std::string mode = kind == kRead ? "r" : kind == kWrite ? "w" : "a";
    if ((flags & kUpdate) != 0)
        mode += '+';
    mode += "be";
    auto handle = std::make_unique<FioHandle>();
    // A file to read must be a regular file: a pipe would block, a device might never end.
    // One that may be written as well (update included), and a link on the way is followed only
    // by the suite's link rule.
    const bool update = (flags & kUpdate) != 0;
    handle->file = kind == kRead && !update ? platform::file::OpenRegularFile(path).stream.release()
                                            : OpenForWriting(path, kind, update, mode);
    if (handle->file == nullptr)
        return nullptr;
    handle->flags = flags;
    handle->path = path;
    if ((flags & kHeader) != 0 && (flags & (kText | kAppend)) == 0) {
        const bool headerOk = kind == kWrite
                                  ? std::fwrite(kVersionTag, 1, 8, handle->file) == 8 &&
                                        std::fwrite(kIntelTag, 1, 8, handle->file) == 8
                                  : ReadHeader(*handle);
        if (!headerOk) {
            std::fclose(handle->file);
            return nullptr;
        }
    }
    return handle.release();
}

int fio_close(FIO_HANDLE h)
{
    if (h == nullptr)
        return 0;
    const std::unique_ptr<FioHandle> owned(h);
    return std::fclose(owned->file) == 0 ? 0 : -1;
}

int fio_putdouble(FIO_HANDLE h, double value) { return PutSwappable(h, value); }

int fio_putlong(FIO_HANDLE h, long value)
{
    if (value < INT32_MIN || value > INT32_MAX)
        return -1;
    return PutSwappable(h, static_cast<int32_t>(value));
}

int fio_getdouble(FIO_HANDLE h, double* value) { return GetSwappable(h, value); }

int fio_getlong(FIO_HANDLE h, long* value)
{
    int32_t read = 0;
    if (value == nullptr || GetSwappable(h, &read) != 0)
        return -1;
    *value = read;
    return 0;
}

int fio_putfloat(FIO_HANDLE h, float value) { return PutIntel(h, value); }
int fio_putshort(FIO_HANDLE h, short value) { return PutIntel(h, value); }
int fio_getfloat(FIO_HANDLE h, float* value) { return GetIntel(h, value); }
int fio_getshort(FIO_HANDLE h, short* value) { return GetIntel(h, value); }

int fio_putchar(FIO_HANDLE h, int c)
{
    return h != nullptr && std::fputc(c, h->file) != EOF ? 0 : -1;
}

int fio_putstring(FIO_HANDLE h, const char* text, int width)
{
    if (h == nullptr || text == nullptr || width < 0)
        return -1;
    const size_t length = std::strlen(text);
    const size_t total = width == 0 ? length : static_cast<size_t>(width);
    for (size_t i = 0; i < total; ++i) {
        if (std::fputc(i < length ? text[i] : ' ', h->file) == EOF)
            return -1;
    }
    return 0;
}

int fio_getchar(FIO_HANDLE h, char* target)
{
    if (h == nullptr)
        return -1;
    const int c = ReadChar(h);
    if (target == nullptr)
        return c == EOF ? -1 : c;
    if (c == EOF)
        return -1;
    *target = static_cast<char>(c);
    return 0;
}

int fio_getstring(FIO_HANDLE h, int max, char* buffer) { return ReadLine(h, max, nullptr, buffer); }

int fio_getstringdel(FIO_HANDLE h, int max, const char* delimiters, char* buffer)
{
    return ReadLine(h, max, delimiters, buffer);
}

int fio_seek(FIO_HANDLE h, long offset, int origin)
{
    if (h == nullptr)
        return -1;
    const int whence = origin == 0 ? SEEK_SET : origin == 1 ? SEEK_CUR : SEEK_END;
    return ::fseeko(h->file, offset, whence) == 0 ? 0 : -1;
}

long fio_tell(FIO_HANDLE h)
{
    return h != nullptr ? static_cast<long>(::ftello(h->file)) : -1;
}

long fio_length(FIO_HANDLE h)
{
    if (h == nullptr || std::fflush(h->file) != 0)
        return -1;
    struct stat info {};
    return ::fstat(::fileno(h->file), &info) == 0 ? static_cast<long>(info.st_size) : -1;
}

int fio_flush(FIO_HANDLE h)
{
    return h != nullptr && std::fflush(h->file) == 0 ? 0 : -1;
}

size_t fio_fread(void* buffer, size_t size, size_t count, FIO_HANDLE h)
{
    if (buffer == nullptr || size == 0 || count == 0 || h == nullptr)
        return 0;
    return std::fread(buffer, size, count, h->file);
}

size_t fio_fwrite(const void* buffer, size_t size, size_t count, FIO_HANDLE h)
{
    if (buffer == nullptr || size == 0 || count == 0 || h == nullptr)
        return 0;
    return std::fwrite(buffer, size, count, h->file);
}

FILE* fio_fp(FIO_HANDLE h) { return h != nullptr ? h->file : nullptr; }

const char* fio_filename(FIO_HANDLE h) { return h != nullptr ? h->path.c_str() : nullptr; }

int fio_lock(FIO_HANDLE h)
{
    if (h == nullptr)
        return -4;
    const bool writable = (h->flags & (kWrite | kAppend | kUpdate)) != 0;
    return Lock(h, writable ? F_WRLCK : F_RDLCK, false);
}

int fio_unlock(FIO_HANDLE h)
{
    if (h == nullptr)
        return -1;
    const int result = Lock(h, F_UNLCK, false);
    return result == 0 ? 0 : result == -4 ? -1 : -2;
}

int fio_islock(FIO_HANDLE h)
{
    return h != nullptr && Lock(h, F_WRLCK, true) == -1 ? 1 : 0;
}

int fio_fileislock(const char* folder, const char* name)
{
    FIO_HANDLE h = fio_open(folder, name, kRead);
    if (h == nullptr)
        return 0;
    const int result = fio_islock(h);
    fio_close(h);
    return result;
}

// ---------------------------------------------------------------------------------------------
// Paths, files and folders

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

// The names in the open folder without "." and "..".
bool ListNames(int folder, std::vector<std::string>& names)
{
    const int listed = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listed < 0)
        return false;
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::fdopendir(listed), ::closedir);
    if (!dir) {
        ::close(listed);
        return false;
    }
    while (const dirent* item = ::readdir(dir.get())) {
        const std::string_view name = item->d_name;
        if (name != "." && name != "..")
            names.emplace_back(name);
    }
    return true;
}

// Removes everything in the open folder. Each entry is removed relative to the folder's
// descriptor and each sub-folder is opened without following a link: a folder that another user
// swaps for a link meanwhile is removed as a link, and nothing outside the tree is touched.
bool RemoveContents(int folder)
{
    std::vector<std::string> names;
    if (!ListNames(folder, names))
        return false;
    bool ok = true;
    for (const std::string& name : names) {
        if (::unlinkat(folder, name.c_str(), 0) == 0 || errno == ENOENT)
            continue;
        if (errno != EISDIR && errno != EPERM) {
            ok = false;
            continue;
        }
        const int sub = ::openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (sub < 0) {
            // A link or file in the folder's place since: it goes as it is.
            ok = ::unlinkat(folder, name.c_str(), 0) == 0 && ok;
            continue;
        }
        const FileDescriptor closer(sub);
        ok = RemoveContents(sub) && ok;
        ok = ::unlinkat(folder, name.c_str(), AT_REMOVEDIR) == 0 && ok;
    }
    return ok;
}

// Removes the folder at the path with everything in it; its own name is not followed if it is
// a link. 0 or -1.
int RemoveTree(const std::string& path)
{
    const SplitPath parts = Split(path);
    const std::string parent = parts.folder.empty() ? "." : parts.folder;
    const int folder = ::open(parent.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        return -1;
    const FileDescriptor closeFolder(folder);
    const int top = ::openat(folder, parts.name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (top < 0)
        return -1;
    const FileDescriptor closeTop(top);
    RemoveContents(top);
    return ::unlinkat(folder, parts.name.c_str(), AT_REMOVEDIR) == 0 ? 0 : -1;
}

// Copies a link as a link.
bool CopyLink(const std::string& source, const std::string& target)
{
    char buffer[4096];
    const ssize_t n = ::readlink(source.c_str(), buffer, sizeof buffer - 1);
    if (n < 0)
        return false;
    buffer[n] = '\0';
    return ::symlink(buffer, target.c_str()) == 0;
}

// Copies the contents of source into the existing folder target: sub-folders first; 1 or 0.
int CopyTree(const std::string& target, const std::string& source)
{
    std::vector<Entry> entries;
    if (!ListEntries(source, entries))
        return 0;
    for (const Entry& entry : entries) {
        if (!entry.IsFolder())
            continue;
        const std::string sub = target + "/" + entry.name;
        if (::mkdir(sub.c_str(), entry.info.st_mode & 07777) != 0 || fio_ispath(sub.c_str()) != 1)
            return 0;
        if (CopyTree(sub, source + "/" + entry.name) == 0)
            return 0;
    }
    int result = 1;
    for (const Entry& entry : entries) {
        if (entry.IsFolder())
            continue;
        const std::string from = source + "/" + entry.name;
        const bool copied = S_ISLNK(entry.info.st_mode)
                                ? CopyLink(from, target + "/" + entry.name)
                                : fio_copy(source.c_str(), entry.name.c_str(), target.c_str(), nullptr) == 0;
        if (!copied)
            result = 0;
    }
    return result;
}

struct FolderCounts {
    unsigned long long bytes = 0;
    long folders = 0;
    long files = 0;
};

bool CountFolder(const std::string& folder, bool recursive, FolderCounts& counts)
{
    std::vector<Entry> entries;
    if (!ListEntries(folder, entries))
        return false;
    for (const Entry& entry : entries) {
        if (!entry.IsFolder()) {
            ++counts.files;
            counts.bytes += static_cast<unsigned long long>(entry.info.st_size);
            continue;
        }
        ++counts.folders;
        if (recursive)
            CountFolder(folder + "/" + entry.name, true, counts);
    }
    return true;
}

// Renames without replacing an existing target: 0 or errno.
int RenameNoReplace(const std::string& from, const std::string& to)
{
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    // A file system without the flag: the check and the rename are two steps there.
    struct stat info {};
    if (::lstat(to.c_str(), &info) == 0)
        return EEXIST;
    return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

std::string Canonical(const std::string& path)
{
    char* real = ::realpath(path.c_str(), nullptr);
    if (real == nullptr)
        return {};
    std::string result = real;
    std::free(real);
    return result;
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

bool CopyItem(const std::string& from, const std::string& to)
{
    struct stat info {};
    if (::lstat(from.c_str(), &info) != 0)
        return false;
    if (S_ISLNK(info.st_mode))
        return CopyLink(from, to);
    if (!S_ISDIR(info.st_mode))
        return fio_copy(nullptr, from.c_str(), nullptr, to.c_str()) == 0;
    if (::mkdir(to.c_str(), info.st_mode & 07777) != 0 && errno != EEXIST)
        return false;
    return CopyTree(to, from) == 1;
}

bool DeleteItem(const std::string& path)
{
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0)
        return false;
    return S_ISDIR(info.st_mode) ? RemoveTree(path) == 0 : ::unlink(path.c_str()) == 0;
}

bool MoveItem(const std::string& from, const std::string& to)
{
    if (::rename(from.c_str(), to.c_str()) == 0)
        return true;
    return errno == EXDEV && CopyItem(from, to) && DeleteItem(from);
}

bool RemoveAttributes(const std::string& path, unsigned long bits)
{
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0)
        return false;
    if (S_ISLNK(info.st_mode))
        return true; // a link has no attributes of its own
    bool ok = true;
    if ((bits & 1) != 0 && (info.st_mode & S_IWUSR) == 0)
        ok = ::chmod(path.c_str(), (info.st_mode & 07777) | S_IWUSR) == 0;
    if (!S_ISDIR(info.st_mode))
        return ok;
    std::vector<Entry> entries;
    if (!ListEntries(path, entries))
        return false;
    for (const Entry& entry : entries) {
        if (!RemoveAttributes(path + "/" + entry.name, bits))
            ok = false;
    }
    return ok;
}

} // namespace

char* fio_make_fullpath(char* out, const char* drive, const char* folder, const char* name)
{
    if (out == nullptr)
        return nullptr;
    char joined[260];
    if (fio_makepath(joined, drive, folder, name) == nullptr)
        return nullptr;
    std::string full;
    if (!ksclb::FullPath(joined, full))
        return nullptr;
    std::memcpy(out, full.c_str(), full.size() + 1);
    return out;
}

int fio_get_extention_pos(const char* name)
{
    if (name == nullptr)
        return -1;
    const char* dot = std::strrchr(name, '.');
    return dot != nullptr && dot > name ? static_cast<int>(dot - name) : -1;
}

int fio_access(const char* folder, const char* name, int mode)
{
    bool ok = false;
    const std::string path = MakePath(folder, name, ok);
    if (!ok || path.empty())
        return 0;
    int how = F_OK;
    if ((mode & 2) != 0)
        how |= W_OK;
    if ((mode & 4) != 0)
        how |= R_OK;
    return ::access(path.c_str(), how) == 0 ? 1 : 0;
}

int fio_move(const char* folder, const char* name, const char* target_folder, const char* target_name)
{
    bool ok = false;
    const std::string source = MakePath(folder, name, ok);
    if (!ok)
        return ENAMETOOLONG;
    const std::string target = MakePath(target_folder, target_name != nullptr ? target_name : name, ok);
    if (!ok)
        return ENAMETOOLONG;
    const int error = RenameNoReplace(source, target);
    if (error != EXDEV)
        return error;
    // Another file system: copy, then delete the source.
    struct stat info {};
    if (::lstat(target.c_str(), &info) == 0)
        return EEXIST;
    if (!CopyItem(source, target)) {
        DeleteItem(target);
        return EIO;
    }
    return DeleteItem(source) ? 0 : errno != 0 ? errno : EIO;
}

int fio_rename(const char* folder, const char* old_name, const char* new_name)
{
    if (new_name == nullptr || new_name[0] == '\0')
        return -1;
    bool ok = false, ok2 = false;
    const std::string from = MakePath(folder, old_name, ok);
    const std::string to = MakePath(folder, new_name, ok2);
    return ok && ok2 && RenameNoReplace(from, to) == 0 ? 0 : -1;
}

int fio_rename_ex(const char* folder, const char* old_name, const char* new_name)
{
    return fio_rename(folder, old_name, new_name);
}

int fio_mkdir(const char* folder)
{
    bool ok = false;
    const std::string path = MakePath(folder, nullptr, ok);
    return ok && !path.empty() && ::mkdir(path.c_str(), 0777) == 0 ? 0 : -1;
}

int fio_rmdir(const char* folder)
{
    bool ok = false;
    const std::string path = MakePath(folder, nullptr, ok);
    return ok && !path.empty() && ::rmdir(path.c_str()) == 0 ? 0 : -1;
}

int fio_rmdir_ex(const char* folder)
{
    bool ok = false;
    const std::string path = MakePath(folder, nullptr, ok);
    if (!ok || path.empty() || path.size() > 254)
        return -1;
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        return -1;
    return RemoveTree(path);
}

int fio_chdir(const char* folder)
{
    if (folder == nullptr || folder[0] == '\0')
        return 0;
    bool ok = false;
    const std::string path = MakePath(folder, nullptr, ok);
    return ok && ::chdir(path.c_str()) == 0 ? 0 : -1;
}

char* fio_getcwd(char* buffer, int size)
{
    if (buffer == nullptr || size < 1)
        return nullptr;
    return ::getcwd(buffer, static_cast<size_t>(size));
}

int fio_gethostname(char* buffer, int size)
{
    if (buffer != nullptr && size > 0)
        buffer[0] = '\0';
    return -1;
}

int fio_sethostname(const char* drive)
{
    if (drive == nullptr)
        return 0;
    const char* first = drive;
    while (*first == ' ' || *first == '\t')
        ++first;
    return *first == '\0' ? 0 : -1;
}

int fio_host_exist(const char* drive)
{
    (void)drive;
    return 0;
}

char* fio_get_host_cwd(const char* drive, char* buffer, int size)
{
    (void)drive;
    if (fio_getcwd(buffer, size) == nullptr && buffer != nullptr && size > 0)
        buffer[0] = '\0';
    return buffer;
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
    return CopyTree(to, from);
}

int fio_RemoveFileAttributes(const char* path, unsigned long bits)
{
    bool ok = false;
    const std::string full = MakePath(nullptr, path, ok);
    return ok && !full.empty() && RemoveAttributes(full, bits) ? 1 : 0;
}

int fio_CreateTempDirectory(char* out, int size)
{
    if (out == nullptr || size < 1)
        return 0;
    std::string pattern = TempFolder() + "/ks_XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) {
        fio_CreatePath(TempFolder().c_str());
        if (::mkdtemp(pattern.data()) == nullptr) {
            ks_message("Can't receive temporary file name.", nullptr, nullptr, kSource, __LINE__);
            return 0;
        }
    }
    if (pattern.size() > static_cast<size_t>(size) - 1) {
        ::rmdir(pattern.c_str()); // a cut name would name another folder
        ks_message("Puffer zu klein.", nullptr, nullptr, kSource, __LINE__);
        return 0;
    }
    std::memcpy(out, pattern.c_str(), pattern.size() + 1);
    return pattern.size() > 3 ? 1 : 0;
}

int fio_DeleteTempDirectory(const char* folder)
{
    if (folder == nullptr)
        return 0;
    const std::string temp = Canonical(TempFolder());
    if (temp.empty()) {
        ks_message("GetTempPath failed", nullptr, nullptr, kSource, __LINE__);
        return 0;
    }
    const std::string path = Canonical(folder);
    const std::string below = temp == "/" ? temp : temp + "/";
    if (path.size() <= below.size() || path.compare(0, below.size(), below) != 0) {
        ks_message("Directory is not a temporary directory! ", folder, nullptr, kSource, __LINE__);
        return 0;
    }
    return fio_rmdir_ex(path.c_str()) == 0 ? 1 : 0;
}

double fio_getdiskfree(const char* root)
{
    const std::string path = root != nullptr && root[0] != '\0' ? root : ".";
    struct statvfs info {};
    if (::statvfs(path.c_str(), &info) != 0)
        return 0.0;
    return static_cast<double>(info.f_bavail) * static_cast<double>(info.f_frsize);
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
    FolderCounts counts;
    if (!ok || path.empty() || !CountFolder(path, recursive != 0, counts))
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

int fio_GetDriveType(const char* path)
{
    if (path == nullptr)
        return 0;
    struct statfs info {};
    if (::statfs(path, &info) != 0)
        return 1;
    switch (static_cast<unsigned long>(info.f_type)) {
    case 0x6969:     // NFS
    case 0xFF534D42: // CIFS
    case 0xFE534D42: // SMB2
    case 0x517B:     // SMB
    case 0x65735546: // FUSE (sshfs and the like)
        return 4;
    case 0x9660:     // ISO 9660
    case 0x15013346: // UDF
        return 5;
    case 0x01021994: // tmpfs
    case 0x858458F6: // ramfs
        return 6;
    default:
        return 3;
    }
}

int fio_CompactPath(char* out, const char* path, unsigned int max, unsigned long flags)
{
    (void)flags;
    if (out == nullptr || path == nullptr || max == 0)
        return 0;
    const std::string_view text = path;
    const size_t room = max - 1; // characters
    namespace utf = platform::text;
    std::string result;
    if (utf::CodePointCount(text) <= room) {
        result = text;
    } else {
        size_t cut = text.size();
        while (cut > 0 && !ksclb::IsSeparator(text[cut - 1]))
            --cut;
        const std::string_view name = text.substr(cut);
        // The longest tail of whole folders that fits behind "...".
        size_t start = cut;
        while (start > 0) {
            size_t previous = start - 1;
            while (previous > 0 && !ksclb::IsSeparator(text[previous - 1]))
                --previous;
            if (previous == 0 || 3 + utf::CodePointCount(text.substr(previous - 1)) > room)
                break;
            start = previous;
        }
        if (start > 0 && start < text.size() && 3 + utf::CodePointCount(text.substr(start - 1)) <= room) {
            result = "..." + std::string(text.substr(start - 1));
        } else if (utf::CodePointCount(name) <= room) {
            result = name;
        } else if (room >= 3) {
            result = std::string(name.substr(0, utf::CodePointPrefix(name, room - 3))) + "...";
        } else {
            result = name.substr(0, utf::CodePointPrefix(name, room));
        }
    }
    std::memcpy(out, result.c_str(), result.size() + 1);
    return 1;
}

int fio_WrapPath(char* out, const char* path, int size, int width)
{
    if (out == nullptr || path == nullptr || size <= 0 || width <= 0 || width >= 256) {
        ks_message("fio_WrapPath: falsche Parameter", nullptr, nullptr, kSource, __LINE__);
        return -1;
    }
    const auto tooSmall = [] {
        ks_message("fio_WrapPath: Buffer zu klein", nullptr, nullptr, kSource, __LINE__);
        return -2;
    };
    std::string_view rest = path;
    if (static_cast<size_t>(size) < rest.size() + 1)
        return tooSmall();
    namespace utf = platform::text;
    std::string result;
    const size_t lineWidth = static_cast<size_t>(width);
    while (utf::CodePointCount(rest) > lineWidth) {
        const std::string_view piece = rest.substr(0, utf::CodePointPrefix(rest, lineWidth));
        const size_t separator = piece.find_last_of("/\\");
        if (separator == std::string_view::npos) {
            ks_message("fio_WrapPath: Umbruch nicht möglich", nullptr, nullptr, kSource, __LINE__);
            return -3;
        }
        if (result.size() + separator + 1 + 2 > static_cast<size_t>(size))
            return tooSmall();
        result.append(piece.substr(0, separator + 1)).append("\n");
        rest.remove_prefix(separator + 1);
    }
    if (result.size() + rest.size() + 1 > static_cast<size_t>(size))
        return tooSmall();
    result.append(rest);
    std::memcpy(out, result.c_str(), result.size() + 1);
    return 0;
}
