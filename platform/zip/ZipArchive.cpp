#include "platform/zip/ZipArchive.h"

#include "platform/win/FileReplace.h"

#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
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

void SetModificationTime(const std::string& path, std::time_t time, const std::string& target)
{
    const timespec times[2] = {{0, UTIME_OMIT}, {time, 0}};
    if (::utimensat(AT_FDCWD, path.c_str(), times, 0) != 0)
        throw SystemError(errno, target, "cannot set the time stamp of the archive");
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

} // namespace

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
    struct stat status {};
    const bool exists = ::stat(target.c_str(), &status) == 0;
    if (exists && S_ISDIR(status.st_mode))
        throw SystemError(EISDIR, target, "cannot create archive");

    // The archive is written beside the file and replaces it on Close: a replaced file keeps its
    // permissions and group, a new one gets those of any new file.
    platform::win::FileReplaceOptions options;
    options.siblingPrefix = ".ziptmp-";
    std::unique_ptr<platform::win::CFileReplacement> replacement;
    {
        platform::win::CHoldTerminationSignals held; // no file between its creation and its registration
        replacement = std::make_unique<platform::win::CFileReplacement>(target, options);
        if (replacement->Error() == 0)
            m_tempOnSignal = std::make_unique<platform::win::CRemoveOnTermination>(replacement->SiblingPath());
    }
    if (replacement->Error() != 0)
        throw SystemError(replacement->Error(), target, "cannot create a file beside the archive");
    int error = 0;
    ::zip* archive = zip_open(replacement->SiblingPath().c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (archive == nullptr) {
        replacement.reset(); // removes the file beside the archive
        m_tempOnSignal.reset();
        zip_error_t zipError;
        zip_error_init_with_code(&zipError, error);
        const std::string message = zip_error_strerror(&zipError);
        zip_error_fini(&zipError);
        throw CZipException(CZipException::Origin::Libzip, error, target,
                            "cannot create archive '" + target + "': " + message);
    }
    m_zip = archive;
    m_target = std::move(target);
    m_replacement = std::move(replacement);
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
    // libzip reads the file only when the archive is written: make sure now that it can. Only a
    // regular file is read; anything else (a named pipe, a device, a folder) counts as missing,
    // and it is looked at before it is opened, so that a named pipe cannot block the archive.
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0)
        throw SystemError(errno, path, "cannot read source file");
    if (!S_ISREG(status.st_mode))
        throw NotARegularFile(path);
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        throw SystemError(errno, path, "cannot read source file");
    const int statError = ::fstat(fd, &status) != 0 ? errno : 0;
    ::close(fd);
    if (statError != 0)
        throw SystemError(statError, path, "cannot read source file");
    if (!S_ISREG(status.st_mode))
        throw NotARegularFile(path);

    zip_source_t* source = zip_source_file(m_zip, path.c_str(), 0, -1);
    if (source == nullptr)
        ThrowLibzip("cannot add file '" + path + "'");
    AddSource(source, entryName, level, status.st_mtime);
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
    const int fd = ::open(m_replacement->SiblingPath().c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd < 0)
        throw SystemError(errno, m_target, "cannot write archive");
    const ssize_t written = ::write(fd, endRecord, sizeof endRecord);
    const int error = written < 0 ? errno : 0;
    ::close(fd);
    if (written != static_cast<ssize_t>(sizeof endRecord))
        throw SystemError(error != 0 ? error : ENOSPC, m_target, "cannot write archive");
}

void CZipArchive::Close(int afterException, bool updateTimeStamp)
{
    RequireOpen("Close");
    if (afterException != 0) {
        Abandon();
        return;
    }
    // libzip writes the archive into a file of its own naming beside the temporary file and
    // renames it over that: a signal that ends the process waits until the archive is in place.
    platform::win::CHoldTerminationSignals held;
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
        if (updateTimeStamp && m_newest != 0)
            SetModificationTime(m_replacement->SiblingPath(), m_newest, m_target);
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
        zip_discard(m_zip);
        m_zip = nullptr;
    }
    m_replacement.reset(); // a replacement not committed removes its file
    m_tempOnSignal.reset();
    std::fill(m_password.begin(), m_password.end(), '\0');
    m_password.clear();
    m_names.clear();
    m_buffers.clear();
    m_newest = 0;
}

} // namespace platform::zip
