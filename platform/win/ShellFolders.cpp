#include "platform/win/ShellFolders.h"

#include <cstdlib>
#include <filesystem>
#include <pwd.h>
#include <unistd.h>

namespace platform::win {
namespace {

std::optional<std::string> HomeFolder()
{
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/')
        return std::string(home);
    const passwd* pw = getpwuid(getuid());
    if (pw != nullptr && pw->pw_dir != nullptr && pw->pw_dir[0] == '/')
        return std::string(pw->pw_dir);
    return std::nullopt;
}

// An absolute path from the environment, or the fallback below the home folder.
std::optional<std::string> XdgFolder(const char* variable, const char* belowHome)
{
    const char* value = std::getenv(variable);
    if (value != nullptr && value[0] == '/')
        return std::string(value);
    std::optional<std::string> home = HomeFolder();
    if (!home)
        return std::nullopt;
    return *home + "/" + belowHome;
}

std::string WithoutTrailingSlash(std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

} // namespace

std::optional<std::string> GetShellFolderPath(int csidl)
{
    std::optional<std::string> folder;
    switch (csidl) {
    case CSIDL_PERSONAL:
        folder = XdgFolder("XDG_DOCUMENTS_DIR", "Documents");
        break;
    case CSIDL_APPDATA:
        folder = XdgFolder("XDG_CONFIG_HOME", ".config");
        break;
    case CSIDL_LOCAL_APPDATA:
        folder = XdgFolder("XDG_DATA_HOME", ".local/share");
        break;
    case CSIDL_COMMON_APPDATA: {
        const char* value = std::getenv("KS_COMMON_APPDATA");
        folder = std::string(value != nullptr && value[0] == '/' ? value : "/var/lib");
        break;
    }
    default:
        return std::nullopt;
    }
    if (!folder)
        return std::nullopt;
    return WithoutTrailingSlash(std::move(*folder));
}

std::optional<std::string> GetShellFolderPathAndSubDir(int csidl, std::string_view subDir)
{
    std::optional<std::string> folder = GetShellFolderPath(csidl);
    if (!folder)
        return std::nullopt;
    std::string path = *folder;
    std::string sub(subDir);
    for (char& c : sub) {
        if (c == '\\')
            c = '/';
    }
    while (!sub.empty() && sub.front() == '/')
        sub.erase(0, 1);
    if (!sub.empty())
        path = WithoutTrailingSlash(path + "/" + sub);
    std::error_code ec;
    std::filesystem::create_directories(path, ec);
    if (!std::filesystem::is_directory(path, ec))
        return std::nullopt;
    return path;
}

} // namespace platform::win
