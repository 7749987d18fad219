#include "platform/win/ShellFolders.h"

#include "platform/file/FileTree.h"
#include "platform/file/TrustedPath.h"

#include <cerrno>
#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

namespace platform::win {
namespace {

// The home folder that the user database gives the effective user.
std::optional<std::string> DatabaseHome()
{
    passwd entry {};
    passwd* found = nullptr;
    char buffer[4096];
    if (::getpwuid_r(::geteuid(), &entry, buffer, sizeof buffer, &found) != 0 || found == nullptr ||
        found->pw_dir == nullptr || found->pw_dir[0] != '/')
        return std::nullopt;
    return std::string(found->pw_dir);
}

// $HOME where the environment may name it (TrustedPath.h), else the user database's.
std::optional<std::string> HomeFolder()
{
    if (std::optional<std::string> home = platform::file::TrustedVariable("HOME", "the home of the user database"))
        return home;
    return DatabaseHome();
}

// A path from the environment that this user may take, or the fallback below the home folder.
std::optional<std::string> XdgFolder(const char* variable, const char* belowHome)
{
    if (std::optional<std::string> value = platform::file::TrustedVariable(variable, std::string("~/") + belowHome))
        return value;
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
        folder = platform::file::TrustedVariable("KS_COMMON_APPDATA", "/var/lib").value_or("/var/lib");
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
    // Made and found by the file layer's walk (a link of another user's on the way is refused).
    const int made = platform::file::CreateFolderPath(path);
    if (made != 0 && made != EEXIST)
        return std::nullopt;
    return path;
}

} // namespace platform::win
