#include "platform/zip/ZipArchive.h"

#include "platform/win/FileReplace.h"
#include "platform/win/RegularFile.h"

#include <zip.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::zip {

namespace {

// zlib's own default; libzip would otherwise take its strongest (and slowest) level.
constexpr zip_uint32_t kDefaultDeflateLevel = 6;

CZipException UsageError(const std::string& message)
{
    return CZipException(CZipException::Origin::Usage, 0, {}, message);
}

CZipException SystemError(int error, const std::string& fileName, const std::string& message)
{
    return CZipException(CZipException::Origin::System, error, fileName,
                         message + " '" + fileName + "': " + std::strerror(error));
}

std::string AbsolutePath(std::string_view path)
{
    std::error_code ignored;
    std::filesystem::path absolute = std::filesystem::absolute(std::filesystem::path(path), ignored);
    return absolute.empty() ? std::string(path) : absolute.string();
}

CZipException NotARegularFile(const std::string& path)
{
    return CZipException(CZipException::Origin::System, ENOENT, path,
                         "cannot read source file '" + path + "': not a regular file");
}

bool HasNul(std::string_view text)
{
    return text.find('\0') != std::string_view::npos;
}

constexpr std::string_view kTempPrefix = ".ziptmp-";

// The process id in the name of a temporary archive file (".ziptmp-<id>-<8 hex digits>"), or 0
// for any other name.
pid_t TempFileOwner(std::string_view name)
{
    if (name.substr(0, kTempPrefix.size()) != kTempPrefix)
        return 0;
    name.remove_prefix(kTempPrefix.size());
    const std::size_t dash = name.find('-');
    if (dash == 0 || dash == std::string_view::npos || dash > 9 || name.size() != dash + 9)
        return 0;
    long long id = 0;
    for (const char c : name.substr(0, dash)) {
        if (c < '0' || c > '9')
            return 0;
        id = id * 10 + (c - '0');
    }
    for (const char c : name.substr(dash + 1)) {
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return 0;
    }
    return id > 1 ? static_cast<pid_t>(id) : 0;
}

// Removes the temporary archive files in the folder whose process no longer runs (a process
// ended by SIGKILL, or a machine that went down, leaves them). Nothing else is touched: only
// names of this layer's form, only regular files, never those of a running process.
void RemoveLeftovers(const std::string& folder)
{
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr)
        return;
    const int dirFd = ::dirfd(dir);
    while (const dirent* entry = ::readdir(dir)) {
        const pid_t owner = TempFileOwner(entry->d_name);
        if (owner == 0 || owner == ::getpid())
            continue;
        if (::kill(owner, 0) == 0 || errno != ESRCH)
            continue; // runs (or runs under another user)
        struct stat status {};
        if (::fstatat(dirFd, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(status.st_mode))
            ::unlinkat(dirFd, entry->d_name, 0);
    }
    ::closedir(dir);
}

std::string FolderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1);
}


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
            if (const int failure = platform::win::WriteAll(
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

// ---------------------------------------------------------------------------------------------
CZipException::CZipException(Origin origin, int cause, std::string fileName, const std::string& message)
    : std::runtime_error(message), m_origin(origin), m_cause(cause), m_fileName(std::move(fileName))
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
        throw SystemError(EISDIR, target, "cannot create archive");
    // The file that will be replaced, by the rules of every replaced file: no folder, pipe or
    // device, no link that another user may have placed.
    std::string replaced;
    if (const int error = platform::win::ResolveReplacementTarget(target, replaced))
        throw SystemError(error, target, "cannot create archive");
    RemoveLeftovers(FolderOf(replaced));

    // The archive is written beside the file and replaces it on Close: a replaced file keeps its
    // permissions and group, a new one gets those of any new file. The process id in its name
    // tells a later run whether the file is still in use.
    platform::win::FileReplaceOptions options;
    options.siblingPrefix = std::string(kTempPrefix) + std::to_string(::getpid()) + "-";
    options.lockSibling = true; // a cleaner of leftovers removes only files it can lock
    std::unique_ptr<platform::win::CFileReplacement> replacement;
    std::unique_ptr<platform::win::CRemoveOnTermination> onSignal;
    {
        platform::win::CHoldTerminationSignals held; // no file between its creation and its registration
        replacement = std::make_unique<platform::win::CFileReplacement>(target, options);
        if (replacement->Error() == 0)
            onSignal = std::make_unique<platform::win::CRemoveOnTermination>(replacement->SiblingPath());
    }
    if (replacement->Error() != 0)
        throw SystemError(replacement->Error(), target, "cannot create a file beside the archive");
    // Written through the replacement's own descriptor, never opened again by name.
    const int fd = ::fcntl(replacement->Descriptor(), F_DUPFD_CLOEXEC, 0);
    if (fd < 0)
        throw SystemError(errno, target, "cannot write archive");
    auto output = std::make_unique<Output>(fd);
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_function_create(&Output::Callback, output.get(), &error);
    ::zip* archive = source == nullptr ? nullptr : zip_open_from_source(source, ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (archive == nullptr) {
        if (source != nullptr)
            zip_source_free(source);
        const int code = zip_error_code_zip(&error);
        const std::string message = zip_error_strerror(&error);
        zip_error_fini(&error);
        throw CZipException(CZipException::Origin::Libzip, code, target,
                            "cannot create archive '" + target + "': " + message);
    }
    zip_error_fini(&error);
    m_zip = archive;
    m_target = std::move(target);
    m_replacement = std::move(replacement);
    m_tempOnSignal = std::move(onSignal);
    m_output = std::move(output);
    m_password.clear();
    m_names.clear();
    m_buffers.clear();
    m_newest = 0;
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
        ThrowLibzip("cannot add entry '" + std::string(entryName) + "'");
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
    // missing. The archive reads the file opened here and only that one when it is closed,
    // whatever takes its name meanwhile.
    platform::win::RegularFile opened = platform::win::OpenRegularFile(path);
    if (opened.error == EISDIR || opened.error == EINVAL)
        throw NotARegularFile(path);
    if (opened.error != 0)
        throw SystemError(opened.error, path, "cannot read source file");
    zip_source_t* source = zip_source_filep(m_zip, opened.stream.get(), 0, -1);
    if (source == nullptr)
        ThrowLibzip("cannot add file '" + path + "'");
    opened.stream.release(); // the source closes the file when it is freed
    AddSource(source, entryName, level, static_cast<std::time_t>(opened.modified));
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
        ThrowLibzip("cannot add entry '" + name + "'");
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
        const std::string message = zip_strerror(m_zip);
        zip_delete(m_zip, entry);
        throw CZipException(CZipException::Origin::Libzip, zip_error_code_zip(zip_get_error(m_zip)),
                            m_target, "cannot set up entry '" + name + "': " + message);
    }
    m_names.push_back(name);
    m_newest = std::max(m_newest, mtime);
}

std::string CZipArchive::EntryNameForPath(std::string_view diskPath, bool fullPath)
{
    std::string name;
    std::string last;
    std::size_t start = 0;
    while (start <= diskPath.size()) {
        const std::size_t end = std::min(diskPath.find_first_of("/\\", start), diskPath.size());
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
    const auto found = std::find(m_names.begin(), m_names.end(), entryName);
    return found == m_names.end() ? -1 : static_cast<long>(found - m_names.begin());
}

void CZipArchive::ThrowLibzip(const std::string& what) const
{
    zip_error_t* error = zip_get_error(m_zip);
    throw CZipException(CZipException::Origin::Libzip, zip_error_code_zip(error), m_target,
                        what + ": " + zip_error_strerror(error));
}

void CZipArchive::WriteEmptyArchive()
{
    // libzip removes an archive without entries; a ZIP file without entries is just the end of
    // central directory record.
    static const unsigned char endRecord[22] = {'P', 'K', 5, 6};
    const int fd = m_output->fd;
    if (::ftruncate(fd, 0) != 0 || ::lseek(fd, 0, SEEK_SET) != 0)
        throw SystemError(errno, m_target, "cannot write archive");
    if (const int error = platform::win::WriteAll(
            fd, std::string_view(reinterpret_cast<const char*>(endRecord), sizeof endRecord)))
        throw SystemError(error, m_target, "cannot write archive");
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
            ThrowLibzip("cannot write archive '" + m_target + "'");
        } else {
            m_zip = nullptr;
        }
        if (updateTimeStamp && m_newest != 0) {
            const timespec times[2] = {{0, UTIME_OMIT}, {m_newest, 0}};
            if (::futimens(m_output->fd, times) != 0)
                throw SystemError(errno, m_target, "cannot set the time stamp of the archive");
        }
        if (const int error = m_output->Close())
            throw SystemError(error, m_target, "cannot write archive");
        if (const int error = m_replacement->Commit())
            throw SystemError(error, m_target, "cannot replace");
    } catch (...) {
        Abandon();
        throw;
    }
    Abandon();
}

void CZipArchive::Abandon() noexcept
{
    if (m_zip != nullptr) {
        zip_discard(m_zip); // closes the source files as well
        m_zip = nullptr;
    }
    m_output.reset();
    m_replacement.reset(); // a replacement not committed removes its file
    m_tempOnSignal.reset();
    std::fill(m_password.begin(), m_password.end(), '\0');
    m_password.clear();
    m_names.clear();
    m_buffers.clear();
    m_newest = 0;
}

} // namespace platform::zip
