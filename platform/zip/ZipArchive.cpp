#include "platform/zip/ZipArchive.h"

#include "platform/file/FileReplace.h"
#include "platform/file/FileTree.h"
#include "platform/file/PathWalk.h"
#include "platform/file/Publishing.h"
#include "platform/file/RegularFile.h"
#include "platform/text/SystemErrorText.h"

#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace platform::zip {

namespace {

// zlib's own default; libzip would otherwise take its strongest (and slowest) level.
constexpr zip_uint32_t kDefaultDeflateLevel = 6;

CZipException UsageError(const std::string& message)
{
    return CZipException(CZipException::Origin::Usage, 0, {}, message);
}

// The archive's own texts are German, as the exporter's whose causes they become; "%1" in them
// stands for the file's name. The system's text of a cause is in the user's language.
std::string Phrase(std::string_view phrase, std::string_view fileName)
{
    std::string text(phrase);
    if (const std::size_t at = text.find("%1"); at != std::string::npos)
        text.replace(at, 2, fileName);
    return text;
}

CZipException SystemError(int error, const std::string& fileName, std::string_view phrase)
{
    return CZipException(CZipException::Origin::System, error, fileName,
                         Phrase(phrase, fileName) + ": " + platform::text::SystemErrorText(error));
}

// What went wrong in libzip: the system's text where a system call failed, else the step that
// failed in German, or libzip's own text for a failure this list does not name.
std::string LibzipCauseText(zip_error_t* error)
{
    if (zip_error_system_type(error) == ZIP_ET_SYS)
        return platform::text::SystemErrorText(zip_error_code_system(error));
    switch (zip_error_code_zip(error)) {
    case ZIP_ER_MEMORY: return "Nicht ausreichend Arbeitsspeicher verfügbar";
    case ZIP_ER_ZLIB: return "Fehler beim Komprimieren";
    case ZIP_ER_WRITE: return "Schreibfehler";
    case ZIP_ER_READ: return "Lesefehler";
    case ZIP_ER_SEEK: return "Fehler beim Positionieren in der Datei";
    case ZIP_ER_CHANGED: return "Die Datei wurde während des Lesens geändert";
    case ZIP_ER_INVAL: return "Ungültiges Argument";
    case ZIP_ER_INTERNAL: return "Interner Fehler der Archivbibliothek";
    case ZIP_ER_ENCRNOTSUPP: return "Das Verschlüsselungsverfahren wird nicht unterstützt";
    case ZIP_ER_COMPNOTSUPP: return "Das Kompressionsverfahren wird nicht unterstützt";
    default: return zip_error_strerror(error);
    }
}

std::string AbsolutePath(std::string_view path)
{
    std::error_code ignored;
    std::filesystem::path absolute = std::filesystem::absolute(std::filesystem::path(path), ignored);
    return absolute.empty() ? std::string(path) : absolute.string();
}

// Whether libzip failed for want of memory: its own allocations, or zlib's.
bool IsLibzipOutOfMemory(zip_error_t* error)
{
    const int code = zip_error_code_zip(error);
    return code == ZIP_ER_MEMORY || (code == ZIP_ER_ZLIB && zip_error_code_system(error) == Z_MEM_ERROR);
}

CZipException LibzipError(zip_error_t* error, const std::string& fileName, const std::string& message)
{
    return CZipException(CZipException::Origin::Libzip, zip_error_code_zip(error), fileName, message,
                         IsLibzipOutOfMemory(error));
}

constexpr std::string_view kCannotRead = "Die Datei '%1' kann nicht gelesen werden";
constexpr std::string_view kNotRegularFile = "Die Datei '%1' kann nicht gelesen werden: Sie ist keine reguläre Datei";
constexpr std::string_view kCannotCreate = "Das Archiv '%1' kann nicht angelegt werden";
constexpr std::string_view kCannotWrite = "Das Archiv '%1' kann nicht geschrieben werden";
constexpr std::string_view kCannotAddEntry = "Der Eintrag '%1' kann nicht in das Archiv aufgenommen werden";
constexpr std::string_view kReplacedMeanwhile =
    "Das Archiv kann die Datei '%1' nicht ersetzen: Ein anderer Export hat sie inzwischen ersetzt";

// How often an archive looks again for the file at its name when another export replaced it
// between the look and the write.
constexpr int kReplaceAttempts = 8;

// Whether a replacement failed because the file it found is no longer at the name: another
// export replaced (or removed) it meanwhile.
bool IsReplacedMeanwhile(int error)
{
    return error == ESTALE || error == ENOENT;
}

CZipException NotARegularFile(const std::string& path)
{
    return CZipException(CZipException::Origin::System, ENOENT, path, Phrase(kNotRegularFile, path));
}

bool HasNul(std::string_view text)
{
    return text.find('\0') != std::string_view::npos;
}

constexpr std::string_view kTempPrefix = ".ziptmp-";

// Whether the name has the form of a temporary archive file: ".ziptmp-<process id>-<8 hex
// digits>".
bool IsTempFileName(std::string_view name)
{
    if (name.substr(0, kTempPrefix.size()) != kTempPrefix)
        return false;
    name.remove_prefix(kTempPrefix.size());
    const std::size_t dash = name.find('-');
    if (dash == 0 || dash == std::string_view::npos || dash > 9 || name.size() != dash + 9)
        return false;
    const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    const auto isHex = [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; };
    const std::string_view id = name.substr(0, dash);
    const std::string_view random = name.substr(dash + 1);
    return std::all_of(id.begin(), id.end(), isDigit) && std::all_of(random.begin(), random.end(), isHex);
}

// Removes the temporary archive files in the folder that no archive writes any more (a process
// ended by SIGKILL, or a machine that went down, leaves them), by their locks: the process id in
// a name proves nothing, since its writer may run in another pid namespace or on another machine
// that shares the folder. Nothing else is touched.
void RemoveLeftovers(int folder)
{
    const int listed = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listed < 0)
        return;
    DIR* dir = ::fdopendir(listed);
    if (dir == nullptr) {
        ::close(listed);
        return;
    }
    const int dirFd = ::dirfd(dir);
    while (const dirent* entry = ::readdir(dir)) {
        if (IsTempFileName(entry->d_name))
            platform::file::RemoveIfAbandoned(dirFd, entry->d_name);
    }
    ::closedir(dir);
}



// What was seen of a file when it was added. Its entry is made from that file only: the name
// is opened again when the entry is written, and a file that is no longer the same is refused.
// The change time counts as well: a file rewritten with its modification time set back, or
// replaced by a new file that got the old inode number, still shows a new change time, which
// nobody can set back.
struct CheckedFile {
    std::string path;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
    timespec changed{};
};

CheckedFile DescribeChecked(std::string path, const struct stat& status)
{
    return {std::move(path), status.st_dev, status.st_ino, status.st_size, status.st_mtim, status.st_ctim};
}

bool SameTime(const timespec& a, const timespec& b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// Whether the contents are still those that were checked: size and both times.
bool IsUnchanged(const CheckedFile& checked, const struct stat& status)
{
    return status.st_size == checked.size && SameTime(status.st_mtim, checked.modified) &&
           SameTime(status.st_ctim, checked.changed);
}

bool IsSameFile(const CheckedFile& checked, const struct stat& status)
{
    return status.st_dev == checked.device && status.st_ino == checked.inode && IsUnchanged(checked, status);
}

// Whether another user may have put the file at its name in `folder` to see it published: the
// folder may be written by someone else than this user and root, the file has a further name (a
// hard link made there), and that someone could not read it (not everybody may, and it is not
// the folder owner's). An archive is read by others than its writer: it must not become the way
// to a file that they may not read.
bool MayBeAnotherUsersLink(int folder, const struct stat& file)
{
    if (file.st_nlink < 2 || (file.st_mode & S_IROTH) != 0)
        return false;
    struct stat held {};
    if (::fstat(folder, &held) != 0)
        return true;
    if ((held.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return true;
    return held.st_uid != ::geteuid() && held.st_uid != 0 && file.st_uid != held.st_uid;
}

// Opens the regular file at path for reading and describes it: 0 or an errno (EISDIR or EINVAL
// for a file that is not a regular file). What it reads is published, so it is walked to by the
// writers' link rule (platform/file/PathWalk.h: a link of another user's is refused, EACCES) and
// a file that another user may have linked there to read it through the archive is refused
// (EACCES).
int OpenDescribed(const std::string& path, platform::file::FilePtr& stream, struct stat& status, bool* old = nullptr)
{
    platform::file::HeldName held;
    platform::file::WalkOptions options;
    options.followLast = true;
    if (const int error = platform::file::WalkToName(path, held, options))
        return error;
    if (!held.exists)
        return ENOENT;
    platform::file::FileDescriptor fd;
    if (const int error = platform::file::OpenRegularFileAt(held.folder.Get(), held.name, fd, status, old))
        return error == ELOOP ? EACCES : error; // a link put at the name since the walk
    if (MayBeAnotherUsersLink(held.folder.Get(), status) ||
        !platform::file::PublishedForMayRead(held.folder.Get(), fd.Get(), status))
        return EACCES;
    stream.reset(::fdopen(fd.Get(), "rb"));
    if (!stream)
        return errno;
    fd.Release();
    return 0;
}

testing::SourceReadHook& ReadHook()
{
    static testing::SourceReadHook hook;
    return hook;
}

void ReportRead(const std::string& path, std::uint64_t bytesRead)
{
    if (const testing::SourceReadHook& hook = ReadHook())
        hook(path, bytesRead);
}

// The cause a failed open of an added file is reported with: anything but a regular file counts
// as missing.
int SourceCause(int error)
{
    return error == EISDIR || error == EINVAL ? ENOENT : error;
}

std::string SourceFailureText(const std::string& path, int error)
{
    if (error == EISDIR || error == EINVAL)
        return Phrase(kNotRegularFile, path);
    return Phrase(kCannotRead, path) + ": " + platform::text::SystemErrorText(error);
}

// The source that libzip reads an added file through. The file is open only while its entry is
// written (so an archive of any number of files holds one of them open at a time), it must still
// be the file that was checked, and exactly the size seen then is stored: bytes appended since
// are not read (a file of /proc that shows the size 0 gives an empty entry rather than endless
// data), and a file that ends early fails the archive.
class DiskFileSource {
public:
    DiskFileSource(CheckedFile checked, std::shared_ptr<CZipArchive::SourceFailure> failure)
        : m_checked(std::move(checked)), m_failure(std::move(failure))
    {
        zip_error_init(&m_error);
    }
    ~DiskFileSource() { zip_error_fini(&m_error); }
    DiskFileSource(const DiskFileSource&) = delete;
    DiskFileSource& operator=(const DiskFileSource&) = delete;

    static zip_int64_t Callback(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command)
    {
        auto* source = static_cast<DiskFileSource*>(state);
        if (command == ZIP_SOURCE_FREE) {
            std::unique_ptr<DiskFileSource> freed(source);
            return 0;
        }
        return source->Command(data, length, command);
    }

private:
    zip_int64_t Command(void* data, zip_uint64_t length, zip_source_cmd_t command)
    {
        switch (command) {
        case ZIP_SOURCE_SUPPORTS:
            return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE,
                                                  ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE,
                                                  ZIP_SOURCE_SUPPORTS, -1);
        case ZIP_SOURCE_OPEN: return Open();
        case ZIP_SOURCE_READ: return Read(data, length);
        case ZIP_SOURCE_CLOSE:
            m_stream.reset();
            return 0;
        case ZIP_SOURCE_STAT: return Stat(data, length);
        case ZIP_SOURCE_ERROR: return zip_error_to_data(&m_error, data, length);
        default: return Fail(ZIP_ER_OPNOTSUPP, 0, {});
        }
    }

    zip_int64_t Open()
    {
        const std::string& path = m_checked.path;
        struct stat status {};
        if (const int error = OpenDescribed(path, m_stream, status, &m_old))
            return Fail(ZIP_ER_OPEN, SourceCause(error), SourceFailureText(path, error));
        if (!IsSameFile(m_checked, status)) {
            m_stream.reset();
            return Fail(ZIP_ER_CHANGED, ESTALE,
                        Phrase(kCannotRead, path) + ": Sie wurde geändert oder ersetzt, nachdem sie hinzugefügt wurde");
        }
        m_left = static_cast<zip_uint64_t>(m_checked.size);
        return 0;
    }

    zip_int64_t Read(void* data, zip_uint64_t length)
    {
        const std::size_t wanted = static_cast<std::size_t>(std::min(length, m_left));
        if (wanted == 0)
            return m_left == 0 ? CheckUnchangedAfterRead() : 0;
        const std::size_t count = std::fread(data, 1, wanted, m_stream.get());
        if (count == 0 && std::ferror(m_stream.get())) {
            const int error = errno != 0 ? errno : EIO;
            return Fail(ZIP_ER_READ, error, SourceFailureText(m_checked.path, error));
        }
        if (count == 0) {
            const auto read = static_cast<zip_uint64_t>(m_checked.size) - m_left;
            return Fail(ZIP_ER_READ, EIO,
                        Phrase(kCannotRead, m_checked.path) + ": Sie endete nach " + std::to_string(read) +
                            " der " + std::to_string(m_checked.size) + " Bytes, die sie beim Hinzufügen enthielt");
        }
        m_left -= count;
        ReportRead(m_checked.path, static_cast<std::uint64_t>(m_checked.size) - m_left);
        return static_cast<zip_int64_t>(count);
    }

    // The end of the entry: the file, asked through the descriptor that was read, must still be
    // as it was checked. A file written meanwhile (where it was read already or where it was not)
    // would be stored torn, matching neither its old nor its new contents.
    zip_int64_t CheckUnchangedAfterRead()
    {
        if (m_old)
            return 0; // read from a private copy of the old contents, which nobody changes
        struct stat status {};
        if (::fstat(::fileno(m_stream.get()), &status) != 0) {
            const int error = errno;
            return Fail(ZIP_ER_READ, error, SourceFailureText(m_checked.path, error));
        }
        if (!IsUnchanged(m_checked, status))
            return Fail(ZIP_ER_CHANGED, ESTALE,
                        Phrase(kCannotRead, m_checked.path) + ": Sie wurde während des Lesens geändert");
        return 0;
    }

    zip_int64_t Stat(void* data, zip_uint64_t length)
    {
        auto* status = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, length, &m_error);
        if (status == nullptr)
            return -1;
        zip_stat_init(status);
        status->valid |= ZIP_STAT_SIZE | ZIP_STAT_MTIME;
        status->size = static_cast<zip_uint64_t>(m_checked.size);
        status->mtime = m_checked.modified.tv_sec;
        return sizeof(zip_stat_t);
    }

    // Records the first failure of any source for the archive's report, and hands libzip its code.
    zip_int64_t Fail(int zipError, int systemError, std::string message)
    {
        zip_error_set(&m_error, zipError, systemError);
        if (m_failure && !message.empty() && m_failure->message.empty())
            *m_failure = {systemError, m_checked.path, std::move(message)};
        return -1;
    }

    CheckedFile m_checked;
    std::shared_ptr<CZipArchive::SourceFailure> m_failure;
    platform::file::FilePtr m_stream;
    // The stream holds the old contents of a file that a killed in-place writer left torn.
    bool m_old = false;
    zip_uint64_t m_left = 0;
    zip_error_t m_error;
};

} // namespace

// The temporary file, as the source that libzip writes the archive to. To libzip it is an archive
// that does not exist yet; libzip writes it directly and makes no file of its own.
struct CZipArchive::Output {
    explicit Output(int descriptor) : fd(descriptor) { zip_error_init(&error); }
    ~Output()
    {
        zip_error_fini(&error);
        if (fd >= 0)
            ::close(fd);
    }
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;

    // 0 or the errno of close.
    int Close()
    {
        const int result = ::close(fd);
        fd = -1;
        return result == 0 ? 0 : errno;
    }

    zip_int64_t Fail(int zipError, int systemError)
    {
        zip_error_set(&error, zipError, systemError);
        return -1;
    }

    zip_int64_t Seek(void* data, zip_uint64_t length)
    {
        const auto* args = ZIP_SOURCE_GET_ARGS(zip_source_args_seek_t, data, length, &error);
        if (args == nullptr)
            return -1;
        return ::lseek(fd, static_cast<off_t>(args->offset), args->whence) < 0 ? Fail(ZIP_ER_SEEK, errno) : 0;
    }

    static zip_int64_t Callback(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command)
    {
        return static_cast<Output*>(state)->Command(data, length, command);
    }

    zip_int64_t Command(void* data, zip_uint64_t length, zip_source_cmd_t command)
    {
        switch (command) {
        case ZIP_SOURCE_SUPPORTS:
            return zip_source_make_command_bitmap(
                ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR,
                ZIP_SOURCE_FREE, ZIP_SOURCE_SEEK, ZIP_SOURCE_TELL, ZIP_SOURCE_SUPPORTS,
                ZIP_SOURCE_BEGIN_WRITE, ZIP_SOURCE_COMMIT_WRITE, ZIP_SOURCE_ROLLBACK_WRITE,
                ZIP_SOURCE_WRITE, ZIP_SOURCE_SEEK_WRITE, ZIP_SOURCE_TELL_WRITE, ZIP_SOURCE_REMOVE, -1);
        case ZIP_SOURCE_STAT:
            return Fail(ZIP_ER_READ, ENOENT); // a new archive: there is nothing to read
        case ZIP_SOURCE_OPEN:
        case ZIP_SOURCE_CLOSE:
        case ZIP_SOURCE_READ:
        case ZIP_SOURCE_SEEK:
        case ZIP_SOURCE_TELL:
        case ZIP_SOURCE_FREE:
        case ZIP_SOURCE_COMMIT_WRITE: // the file takes the target's place in Close
        case ZIP_SOURCE_REMOVE: // no entries: Close writes the empty archive itself
            return 0;
        case ZIP_SOURCE_ERROR:
            return zip_error_to_data(&error, data, length);
        case ZIP_SOURCE_BEGIN_WRITE:
        case ZIP_SOURCE_ROLLBACK_WRITE:
            if (::ftruncate(fd, 0) != 0 || ::lseek(fd, 0, SEEK_SET) != 0)
                return Fail(ZIP_ER_WRITE, errno);
            return 0;
        case ZIP_SOURCE_WRITE:
            if (const int failure = platform::file::WriteAll(
                    fd, std::string_view(static_cast<const char*>(data), static_cast<std::size_t>(length))))
                return Fail(ZIP_ER_WRITE, failure);
            return static_cast<zip_int64_t>(length);
        case ZIP_SOURCE_SEEK_WRITE:
            return Seek(data, length);
        case ZIP_SOURCE_TELL_WRITE: {
            const off_t position = ::lseek(fd, 0, SEEK_CUR);
            return position < 0 ? Fail(ZIP_ER_TELL, errno) : static_cast<zip_int64_t>(position);
        }
        default:
            return Fail(ZIP_ER_OPNOTSUPP, 0);
        }
    }

    int fd;
    zip_error_t error;
};

void testing::SetSourceReadHook(SourceReadHook hook)
{
    ReadHook() = std::move(hook);
}

// ---------------------------------------------------------------------------------------------
CZipException::CZipException(Origin origin, int cause, std::string fileName, const std::string& message,
                             bool outOfMemory)
    : std::runtime_error(message), m_origin(origin), m_cause(cause), m_fileName(std::move(fileName)),
      m_outOfMemory(outOfMemory || (origin == Origin::System && cause == ENOMEM))
{
}

// ---------------------------------------------------------------------------------------------
CZipMemFile::CZipMemFile(std::size_t growBytes)
    : m_chunkBytes(std::max<std::size_t>(growBytes, 1)), m_chunks(std::make_shared<Chunks>())
{
}

void CZipMemFile::AddChunk()
{
    // Not zeroed: its bytes are written before they become content.
    m_chunks->push_back(std::make_unique_for_overwrite<unsigned char[]>(m_chunkBytes));
    m_next = m_chunks->back().get();
    m_end = m_next + m_chunkBytes;
}

void CZipMemFile::RefuseCommit()
{
    throw UsageError("CZipMemFile::Commit: more bytes than the room holds");
}

void CZipMemFile::Write(const void* data, std::size_t length)
{
    if (length == 0)
        return;
    if (data == nullptr)
        throw UsageError("CZipMemFile::Write: no data");
    // Bytes of this file lie before its end and the room lies after it, and chunks never move:
    // the file's own bytes are copied like any others.
    WriteWith(static_cast<const unsigned char*>(data), length,
              [](const unsigned char* from, std::size_t count, unsigned char* to) { std::memcpy(to, from, count); });
}

std::vector<std::span<const unsigned char>> CZipMemFile::GetChunks() const
{
    std::vector<std::span<const unsigned char>> chunks;
    for (std::size_t done = 0, index = 0; done < m_length; ++index) {
        const std::size_t count = std::min(m_chunkBytes, m_length - done);
        chunks.emplace_back((*m_chunks)[index].get(), count);
        done += count;
    }
    return chunks;
}

// ---------------------------------------------------------------------------------------------
CZipArchive::CZipArchive() = default;

CZipArchive::~CZipArchive()
{
    Abandon();
}

void CZipArchive::Open(std::string_view path, int mode, unsigned long long volumeSize)
{
    if (m_zip != nullptr)
        throw UsageError("CZipArchive::Open: the archive is already open");
    if (mode != zipCreate)
        throw UsageError("CZipArchive::Open: only creating a new archive is supported");
    if (volumeSize != 0)
        throw UsageError("CZipArchive::Open: split archives are not supported");
    if (path.empty() || HasNul(path))
        throw UsageError("CZipArchive::Open: no valid archive file name");

    std::string target = AbsolutePath(path);
    if (target.back() == '/')
        throw SystemError(EISDIR, target, kCannotCreate);
    // The file that will be replaced, by the rules of every replaced file: no folder, pipe or
    // device, no link that another user may have placed.
    // Walked once: the sweep and the replacement act on the folder that this walk holds.
    platform::file::HeldName replaced;
    if (const int error = platform::file::WalkToReplacementTarget(target, replaced))
        throw SystemError(error, target, kCannotCreate);
    RemoveLeftovers(replaced.folder.Get());

    // The archive is written beside the file and replaces it on Close: a replaced file keeps its
    // permissions and group, a new one gets those of any new file. The lock that it holds from
    // its creation tells a later run that the file is still in use; the process id in its name
    // only tells a person whose it is.
    platform::file::FileReplaceOptions options;
    options.siblingPrefix = std::string(kTempPrefix) + std::to_string(::getpid()) + "-";
    // The replacement removes its file when a signal ends the program. A file that another
    // export puts at the name between the look and the opening is looked at again.
    std::unique_ptr<platform::file::CFileReplacement> replacement;
    for (int attempt = 0; attempt < kReplaceAttempts && (!replacement || replacement->Error() == ESTALE); ++attempt)
        replacement = std::make_unique<platform::file::CFileReplacement>(replaced, options);
    if (replacement->Error() != 0)
        throw SystemError(replacement->Error(), target, "Neben dem Archiv '%1' kann keine Datei angelegt werden");
    platform::file::HeldName place;
    if (const int error = replaced.CopyTo(place))
        throw SystemError(error, target, kCannotCreate);
    // Written through the replacement's own descriptor, never opened again by name.
    const int fd = ::fcntl(replacement->Descriptor(), F_DUPFD_CLOEXEC, 0);
    if (fd < 0)
        throw SystemError(errno, target, kCannotWrite);
    auto output = std::make_unique<Output>(fd);
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_function_create(&Output::Callback, output.get(), &error);
    ::zip* archive = source == nullptr ? nullptr : zip_open_from_source(source, ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (archive == nullptr) {
        if (source != nullptr)
            zip_source_free(source);
        const CZipException failure =
            LibzipError(&error, target, Phrase(kCannotCreate, target) + ": " + LibzipCauseText(&error));
        zip_error_fini(&error);
        throw failure;
    }
    zip_error_fini(&error);
    m_zip = archive;
    m_target = std::move(target);
    m_replacement = std::move(replacement);
    m_place = std::move(place);
    m_output = std::move(output);
    m_password.clear();
    m_names.clear();
    m_buffers.clear();
    m_sourceFailure = std::make_shared<SourceFailure>();
    m_newest = 0;
    m_progress = nullptr;
}

void CZipArchive::SetPassword(std::string_view password, int /*codePage*/)
{
    if (HasNul(password))
        throw UsageError("CZipArchive::SetPassword: the password holds a zero byte");
    m_password.assign(password);
}

void CZipArchive::RequireOpen(const char* operation) const
{
    if (m_zip == nullptr)
        throw UsageError(std::string("CZipArchive::") + operation + ": the archive is not open");
}

namespace {

void CheckEntry(std::string_view entryName, int level)
{
    if (entryName.empty() || HasNul(entryName))
        throw UsageError("CZipArchive::AddNewFile: no valid entry name");
    if (level < CZipArchive::levelDefault || level > CZipArchive::levelBest)
        throw UsageError("CZipArchive::AddNewFile: compression level " + std::to_string(level) +
                         " is not one of -1 .. 9");
}

} // namespace

void CZipArchive::AddNewFile(const CZipMemFile& file, std::string_view entryName, int level,
                             int /*smartness*/, unsigned long /*bufferSize*/)
{
    RequireOpen("AddNewFile");
    CheckEntry(entryName, level);
    // libzip reads the chunks where they are when the archive is closed, and they are kept
    // until then. The entry is the content as it is now: the file only appends after it.
    std::vector<zip_buffer_fragment_t> fragments;
    for (const std::span<const unsigned char> chunk : file.GetChunks()) {
        // libzip names the data without const; a source made from fragments only reads them.
        fragments.push_back({const_cast<unsigned char*>(chunk.data()), chunk.size()});
    }
    zip_source_t* source = zip_source_buffer_fragment(m_zip, fragments.data(), fragments.size(), 0);
    if (source == nullptr)
        ThrowLibzip(Phrase(kCannotAddEntry, entryName));
    m_buffers.push_back(file.m_chunks);
    AddSource(source, entryName, level, std::time(nullptr));
}

void CZipArchive::AddNewFile(std::string_view diskPath, std::string_view entryName, int level,
                             int /*smartness*/, unsigned long /*bufferSize*/)
{
    RequireOpen("AddNewFile");
    CheckEntry(entryName, level);
    if (diskPath.empty() || HasNul(diskPath))
        throw UsageError("CZipArchive::AddNewFile: no valid source file name");
    const std::string path = AbsolutePath(diskPath);
    // Only a regular file is read; anything else (a named pipe, a device, a folder) counts as
    // missing. What is seen now is what the entry holds when the archive is written.
    platform::file::FilePtr stream;
    struct stat status {};
    if (const int error = OpenDescribed(path, stream, status)) {
        if (error == EISDIR || error == EINVAL)
            throw NotARegularFile(path);
        throw SystemError(error, path, kCannotRead);
    }
    stream.reset();
    auto state = std::make_unique<DiskFileSource>(DescribeChecked(path, status), m_sourceFailure);
    zip_source_t* source = zip_source_function(m_zip, &DiskFileSource::Callback, state.get());
    if (source == nullptr)
        ThrowLibzip(Phrase("Die Datei '%1' kann nicht in das Archiv aufgenommen werden", path));
    state.release(); // freed with the source
    AddSource(source, entryName, level, status.st_mtim.tv_sec);
}

void CZipArchive::AddNewFile(std::string_view diskPath, int level, bool fullPath, int smartness,
                             unsigned long bufferSize)
{
    RequireOpen("AddNewFile");
    const std::string entryName = EntryNameForPath(diskPath, fullPath);
    if (entryName.empty())
        throw UsageError("CZipArchive::AddNewFile: no safe entry name for '" +
                         std::string(diskPath) + "'");
    AddNewFile(diskPath, entryName, level, smartness, bufferSize);
}

void CZipArchive::AddSource(zip_source_t* source, std::string_view entryName, int level,
                            std::time_t mtime)
{
    const std::string name(entryName);
    if (FindFile(name) >= 0) {
        zip_source_free(source);
        throw UsageError("CZipArchive::AddNewFile: the archive already holds an entry '" + name + "'");
    }
    const zip_int64_t index = zip_file_add(m_zip, name.c_str(), source, ZIP_FL_ENC_GUESS);
    if (index < 0) {
        zip_source_free(source);
        ThrowLibzip(Phrase(kCannotAddEntry, name));
    }
    const auto entry = static_cast<zip_uint64_t>(index);
    const bool stored = level == levelStore;
    const zip_uint32_t deflateLevel =
        level == levelDefault ? kDefaultDeflateLevel : static_cast<zip_uint32_t>(level);
    const bool ok =
        zip_set_file_compression(m_zip, entry, stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE,
                                 stored ? 0 : deflateLevel) == 0 &&
        zip_file_set_mtime(m_zip, entry, mtime, 0) == 0 &&
        (m_password.empty() ||
         zip_file_set_encryption(m_zip, entry, ZIP_EM_TRAD_PKWARE, m_password.c_str()) == 0);
    if (!ok) {
        const std::string message = LibzipCauseText(zip_get_error(m_zip));
        zip_delete(m_zip, entry);
        throw LibzipError(zip_get_error(m_zip), m_target,
                          Phrase("Der Eintrag '%1' kann nicht angelegt werden", name) + ": " + message);
    }
    m_names.emplace(name, static_cast<long>(m_names.size()));
    m_newest = std::max(m_newest, mtime);
}

std::string CZipArchive::EntryNameForPath(std::string_view diskPath, bool fullPath)
{
    std::string name;
    std::string last;
    std::size_t start = 0;
    while (start <= diskPath.size()) {
        const std::size_t end = std::min(diskPath.find('/', start), diskPath.size());
        const std::string_view part = diskPath.substr(start, end - start);
        start = end + 1;
        if (part.empty() || part == ".")
            continue;
        if (part == ".." && fullPath)
            return {};
        last.assign(part);
        if (!name.empty())
            name += '/';
        name += part;
    }
    if (fullPath)
        return name;
    return last == ".." ? std::string() : last;
}

long CZipArchive::FindFile(std::string_view entryName) const
{
    const auto found = m_names.find(std::string(entryName));
    return found == m_names.end() ? -1 : found->second;
}

void CZipArchive::ThrowLibzip(const std::string& what) const
{
    zip_error_t* error = zip_get_error(m_zip);
    throw LibzipError(error, m_target, what + ": " + LibzipCauseText(error));
}

void CZipArchive::ThrowCloseFailure() const
{
    // A file that could not be read says what went wrong with it; libzip only knows that a read
    // failed.
    if (m_sourceFailure && !m_sourceFailure->message.empty()) {
        const SourceFailure& failure = *m_sourceFailure;
        throw CZipException(CZipException::Origin::System, failure.cause, failure.fileName, failure.message);
    }
    ThrowLibzip(Phrase(kCannotWrite, m_target));
}

void CZipArchive::WriteEmptyArchive()
{
    // libzip removes an archive without entries; a ZIP file without entries is just the end of
    // central directory record.
    static const unsigned char endRecord[22] = {'P', 'K', 5, 6};
    const int fd = m_output->fd;
    if (::ftruncate(fd, 0) != 0 || ::lseek(fd, 0, SEEK_SET) != 0)
        throw SystemError(errno, m_target, kCannotWrite);
    if (const int error = platform::file::WriteAll(
            fd, std::string_view(reinterpret_cast<const char*>(endRecord), sizeof endRecord)))
        throw SystemError(error, m_target, kCannotWrite);
}

void CZipArchive::SetProgressHandler(ProgressHandler handler)
{
    RequireOpen("SetProgressHandler");
    m_progress = std::move(handler);
    const auto report = [](zip_t*, double share, void* self) {
        try {
            static_cast<CZipArchive*>(self)->m_progress(share);
        } catch (...) {
        }
    };
    if (m_progress)
        zip_register_progress_callback_with_state(m_zip, 0.001, report, nullptr, this);
    else
        zip_register_progress_callback_with_state(m_zip, 0.0, nullptr, nullptr, nullptr);
}

void CZipArchive::Close(int afterException, bool updateTimeStamp)
{
    RequireOpen("Close");
    if (afterException != 0) {
        Abandon();
        return;
    }
    // libzip writes the archive into the temporary file and nowhere else, and reads only memory
    // and files opened when they were added: a signal that ends the process meanwhile removes the
    // temporary file and ends it at once.
    try {
        if (m_names.empty()) {
            zip_discard(m_zip);
            m_zip = nullptr;
            WriteEmptyArchive();
        } else if (zip_close(m_zip) != 0) {
            ThrowCloseFailure();
        } else {
            m_zip = nullptr;
        }
        if (updateTimeStamp && m_newest != 0) {
            const timespec times[2] = {{0, UTIME_OMIT}, {m_newest, 0}};
            if (::futimens(m_output->fd, times) != 0)
                throw SystemError(errno, m_target, "Der Zeitstempel des Archivs '%1' kann nicht gesetzt werden");
        }
        // The archive's bytes stay at hand in case another export replaces the file meanwhile.
        const platform::file::FileDescriptor bytes(::fcntl(m_output->fd, F_DUPFD_CLOEXEC, 0));
        if (bytes.Get() < 0)
            throw SystemError(errno, m_target, kCannotWrite);
        if (const int error = m_output->Close())
            throw SystemError(error, m_target, kCannotWrite);
        int error = m_replacement->Commit();
        // Another export replaced the file since this one found it: the later export wins, and
        // this one is the later. Its archive goes to the file that has the name now, by the same
        // rules.
        for (int attempt = 0; IsReplacedMeanwhile(error) && attempt < kReplaceAttempts; ++attempt)
            error = CommitAgain(bytes.Get());
        if (IsReplacedMeanwhile(error))
            throw SystemError(error, m_target, kReplacedMeanwhile);
        if (error != 0)
            throw SystemError(error, m_target, "Das Archiv kann die Datei '%1' nicht ersetzen");
    } catch (...) {
        Abandon();
        throw;
    }
    Abandon();
}

int CZipArchive::CommitAgain(int bytes)
{
    platform::file::HeldName place;
    if (const int error = m_place.CopyTo(place))
        return error;
    platform::file::FileReplaceOptions options;
    options.siblingPrefix = std::string(kTempPrefix) + std::to_string(::getpid()) + "-";
    platform::file::CFileReplacement replacement(place, options);
    if (const int error = replacement.Error())
        return error;
    std::vector<char> block(1 << 20);
    for (off_t at = 0;;) {
        const ssize_t n = ::pread(bytes, block.data(), block.size(), at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        if (n == 0)
            break;
        if (const int error = replacement.Write(std::string_view(block.data(), static_cast<std::size_t>(n))))
            return error;
        at += n;
    }
    return replacement.Commit();
}

void CZipArchive::Abandon() noexcept
{
    if (m_zip != nullptr) {
        zip_discard(m_zip); // closes the source files as well
        m_zip = nullptr;
    }
    m_output.reset();
    m_replacement.reset(); // a replacement not committed removes its file
    m_place.folder.Reset(-1);
    std::fill(m_password.begin(), m_password.end(), '\0');
    m_password.clear();
    m_names.clear();
    m_buffers.clear();
    m_sourceFailure.reset();
    m_newest = 0;
}

} // namespace platform::zip
