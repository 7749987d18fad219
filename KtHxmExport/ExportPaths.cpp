#include "KtHxmExport/ExportPaths.h"

#include "KtHxmExport/model/StringTable.h"
#include "platform/file/Descriptor.h"
#include "platform/file/FileReplace.h"
#include "platform/file/FileTree.h"
#include "platform/text/SystemErrorText.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace ktexport;
using platform::file::FileDescriptor;

namespace {

std::string_view LastPart(const std::string& path)
{
    const size_t separator = path.find_last_of('/');
    return std::string_view(path).substr(separator == std::string::npos ? 0 : separator + 1);
}

// The text of the id with "%2" replaced by `second` and then "%1" by `first` (in this order, so
// that a "%2" in a name stays as it is).
std::string FormatTwo(int id, std::string_view first, std::string_view second)
{
    std::string text = LoadString(id);
    if (const size_t at = text.find("%2"); at != std::string::npos)
        text.replace(at, 2, second);
    return FormatText(text, first);
}

std::string NameTooLong(const std::string& fileName, long limit)
{
    return FormatTwo(IDS_TARGET_NAME_TOO_LONG, fileName, std::to_string(limit));
}

std::string PathTooLong(size_t length)
{
    return FormatTwo(IDS_TARGET_PATH_TOO_LONG, std::to_string(length), std::to_string(PATH_MAX - 1));
}

std::string NotCreated(const std::string& fileName, int error)
{
    return FormatTwo(IDS_TARGET_NOT_CREATED, fileName, platform::text::SystemErrorText(error));
}

// Why the path cannot be followed to the file it names, for an errno of following it.
std::string PathRefusal(int error, platform::file::ReplacementRefusal why, const std::string& fileName)
{
    switch (error) {
    case ENOENT:
    case ENOTDIR: return FormatText(LoadString(IDS_TARGET_NO_FOLDER), fileName);
    case ENAMETOOLONG: return NameTooLong(fileName, NAME_MAX);
    case EACCES:
        if (why == platform::file::ReplacementRefusal::FolderDenied)
            return FormatText(LoadString(IDS_TARGET_FOLDER_DENIED), fileName);
        return NotCreated(fileName, error);
    default: return NotCreated(fileName, error);
    }
}

// The folder of the file that will be written, looked at through a descriptor: the limit of
// names on its file system, and whether this user may make a new file in it. A folder that takes
// no new file still takes an existing file that this user may write: it is written in place
// (journaled, as every file written as a whole).
std::string CheckFolder(const std::string& fileName, const std::string& target)
{
    const std::string folder = FolderOfPath(target);
    const FileDescriptor opened(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (opened.Get() < 0) {
        const int error = errno;
        if (error == ENAMETOOLONG)
            return PathTooLong(target.size());
        return PathRefusal(error, platform::file::ReplacementRefusal::FolderDenied, fileName);
    }
    const long nameLimit = ::fpathconf(opened.Get(), _PC_NAME_MAX);
    if (nameLimit > 0 && static_cast<long>(LastPart(target).size()) > nameLimit)
        return NameTooLong(fileName, nameLimit);
    if (::faccessat(opened.Get(), ".", W_OK | X_OK, AT_EACCESS) != 0) {
        const int error = errno;
        const std::string name(LastPart(target));
        if ((error == EACCES || error == EPERM) && ::faccessat(opened.Get(), name.c_str(), W_OK, AT_EACCESS) == 0)
            return {};
        if (error == EACCES || error == EPERM || error == EROFS)
            return FormatText(LoadString(IDS_TARGET_FOLDER_READ_ONLY), folder);
        return NotCreated(fileName, error);
    }
    return {};
}

} // namespace

std::string NameLimitRefusal(const std::string& fileName)
{
    if (LastPart(fileName).size() > NAME_MAX)
        return NameTooLong(fileName, NAME_MAX);
    std::error_code error;
    const fs::path absolute = fs::absolute(fileName, error);
    const size_t length = error ? fileName.size() : absolute.native().size();
    return length >= PATH_MAX ? PathTooLong(length) : std::string();
}

ExportTarget CheckExportTarget(const std::string& fileName)
{
    ExportTarget checked;
    checked.refusal = NameLimitRefusal(fileName);
    if (!checked.refusal.empty())
        return checked;
    std::string target;
    platform::file::ReplacementRefusal why = platform::file::ReplacementRefusal::None;
    if (const int error = platform::file::ResolveReplacementTarget(fileName, target, &why)) {
        checked.refusal = PathRefusal(error, why, fileName);
        return checked;
    }
    checked.refusal = WriteProtectedRefusal(target, fileName);
    if (checked.refusal.empty())
        checked.refusal = CheckFolder(fileName, target);
    if (checked.refusal.empty())
        checked.path = std::move(target);
    return checked;
}

std::string WriteProtectedRefusal(const std::string& target, const std::string& fileName)
{
    if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) == 0)
        return {};
    // A file that is not there yet is made by the export; any other failure is told by the
    // checks of the folder, or by the run.
    const int error = errno;
    if (error == EACCES || error == EPERM)
        return FormatText(LoadString(IDS_TARGET_READ_ONLY), fileName);
    return {};
}

bool HasFilePart(const std::string& path)
{
    const std::string_view last = LastPart(path);
    return !last.empty() && last != "." && last != "..";
}

std::string FolderOfPath(const std::string& path)
{
    return platform::file::FolderOfPath(path);
}

bool FileExists(const std::string& path)
{
    std::error_code error;
    return !path.empty() && fs::exists(fs::status(path, error));
}

bool IsFolder(const std::string& path)
{
    std::error_code error;
    return !path.empty() && fs::is_directory(path, error);
}

bool CreateFolderPath(const std::string& path)
{
    if (path.empty())
        return false;
    // Walked once from the root, each missing folder made relative to the one before it.
    const int error = platform::file::CreateFolderPath(path);
    return error == 0 || error == EEXIST;
}

std::string WithArchiveExtension(const std::string& fileName)
{
    std::string tail = fileName.size() >= 4 ? fileName.substr(fileName.size() - 4) : fileName;
    std::transform(tail.begin(), tail.end(), tail.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return tail == ".hxm" ? fileName : fileName + ".hxm";
}
