#include "KtHxmExport/ExportPaths.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string_view>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// The export file name is the user's Linux path: '/' alone separates its parts, and a backslash
// is a character of a name as the system itself reads it. Splitting at '\\' as well would check
// and create a folder that the file is then not written into.
bool IsSeparator(char c)
{
    return c == '/';
}

} // namespace

bool HasFilePart(const std::string& path)
{
    const size_t separator = path.find_last_of('/');
    const std::string_view last = std::string_view(path).substr(separator == std::string::npos ? 0 : separator + 1);
    return !last.empty() && last != "." && last != "..";
}

std::string FolderOfPath(const std::string& path)
{
    const size_t separator = path.find_last_of('/');
    if (separator == std::string::npos)
        return {};
    return separator == 0 ? path.substr(0, 1) : path.substr(0, separator);
}

bool FileExists(const std::string& path)
{
    std::error_code error;
    return !path.empty() && std::filesystem::exists(std::filesystem::symlink_status(path, error));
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
    std::string folder;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = start;
        while (end < path.size() && !IsSeparator(path[end]))
            ++end;
        if (end == path.size() && start == end && start != 0)
            break; // the path ended with a separator
        folder.append(path, start, end - start);
        folder.push_back('/');
        if (!IsFolder(folder)) {
            std::error_code error;
            fs::create_directory(folder, error);
            if (error || !IsFolder(folder))
                return false;
        }
        start = end + 1;
    }
    return true;
}

std::string WithArchiveExtension(const std::string& fileName)
{
    std::string tail = fileName.size() >= 4 ? fileName.substr(fileName.size() - 4) : fileName;
    std::transform(tail.begin(), tail.end(), tail.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return tail == ".hxm" ? fileName : fileName + ".hxm";
}
