// The file handles of the fio_ family: buffered files with an optional header, typed reading
// and writing, text and character I/O, and whole-file locks.
#include "ksclb/Fio.h"

#include "ksclb/FioInternal.h"
#include "ksclb/Ks.h"
#include "platform/file/FileReplace.h"
#include "platform/file/RegularFile.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <stdio_ext.h>
#include <fcntl.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

using ksclb::fio::kSource;
using ksclb::fio::MakePath;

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

// Where the stream's next byte lands in the file: at its position, or for a stream that appends
// at the file's end behind what waits in its buffer (its position says nothing there: it is 0
// until the stream first writes).
off_t WritePosition(FILE* file, bool appends)
{
    if (!appends)
        return ::ftello(file);
    struct stat status {};
    if (::fstat(::fileno(file), &status) != 0)
        return -1;
    return status.st_size + static_cast<off_t>(::__fpending(file));
}

// Whether `bytes` more may be written at the stream's next byte within the file size limit
// (`ulimit -f`): a write beyond it fails with EFBIG and writes nothing, never ends the program by
// SIGXFSZ when the stream is flushed.
bool Room(const FioHandle* h, std::size_t bytes)
{
    const off_t at = WritePosition(h->file, (h->flags & kAppend) != 0);
    const int error = at < 0 ? errno : platform::file::CheckFileSizeLimit(static_cast<std::uint64_t>(at) + bytes);
    if (error != 0)
        errno = error;
    return error == 0;
}

// Writes `count` items of `size` bytes within the file size limit: the items written.
std::size_t Write(const FioHandle* h, const void* items, std::size_t size, std::size_t count)
{
    return Room(h, size * count) ? std::fwrite(items, size, count, h->file) : 0;
}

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
    return Write(h, &value, sizeof(T), 1) == 1 ? 0 : -1;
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
    return Write(h, &value, sizeof(T), 1) == 1 ? 0 : -1;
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
    platform::file::FileDescriptor fd;
    if (platform::file::OpenFileForWriting(path, flags, fd) != 0)
        return nullptr;
    FILE* file = ::fdopen(fd.Get(), mode.c_str());
    if (file != nullptr)
        fd.Release(); // the stream owns it now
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
    // A handle kept open holds no read lock: it would hold every writer of the file out, and the
    // locks of other handles (fio_lock), for as long as it is open.
    handle->file = kind == kRead && !update
                       ? platform::file::OpenRegularFile(path, platform::file::kNoReadBound,
                                                         platform::file::ReadLock::AtOpen)
                             .stream.release()
                       : OpenForWriting(path, kind, update, mode);
    if (handle->file == nullptr)
        return nullptr;
    handle->flags = flags;
    handle->path = path;
    if ((flags & kHeader) != 0 && (flags & (kText | kAppend)) == 0) {
        const bool headerOk = kind == kWrite
                                  ? Write(handle.get(), kVersionTag, 1, 8) == 8 &&
                                        Write(handle.get(), kIntelTag, 1, 8) == 8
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
    return h != nullptr && Room(h, 1) && std::fputc(c, h->file) != EOF ? 0 : -1;
}

int fio_putstring(FIO_HANDLE h, const char* text, int width)
{
    if (h == nullptr || text == nullptr || width < 0)
        return -1;
    const size_t length = std::strlen(text);
    const size_t total = width == 0 ? length : static_cast<size_t>(width);
    if (!Room(h, total))
        return -1;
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
    return Write(h, buffer, size, count);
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

