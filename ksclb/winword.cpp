// The word processor: found through the class registration of "Word.Document", started with its
// program path.
#include "ksclb/ksHelp.h"

#include "ksclb/Ks.h"
#include "ksclb/KsConfig.h"
#include "ksclb/KsInternal.h"
#include "platform/win/Registry.h"
#include "platform/win/Window.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <sys/stat.h>

namespace {

constexpr const char* kSource = "winword";

struct WordInfo {
    std::once_flag searched;
    long result = 0;
    KS_WINWORD_INFO info{};
};

std::string ClassesRootValue(const std::string& key)
{
    return platform::win::RegQueryString(platform::win::RegistryRoot::ClassesRoot, key, "").value_or("");
}

// The program path of a registration: trimmed, without enclosing quotes; empty when the file
// does not exist.
std::string ServerPath(const std::string& key)
{
    std::string path = ClassesRootValue(key).substr(0, 255);
    const size_t first = path.find_first_not_of(" \t");
    path = first == std::string::npos ? "" : path.substr(first, path.find_last_not_of(" \t") - first + 1);
    if (path.size() >= 2 && path.front() == '"' && path.back() == '"')
        path = path.substr(1, path.size() - 2);
    struct stat info {};
    return !path.empty() && ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) ? path : "";
}

long Search(KS_WINWORD_INFO& info)
{
    const std::string clsid = ClassesRootValue("Word.Document\\CLSID");
    if (clsid.empty())
        return 0;
    const std::string id = clsid.front() == '{' ? clsid : "{" + clsid + "}";
    for (const char* prefix : {"CLSID\\", "Wow6432Node\\CLSID\\"}) {
        const std::string path = ServerPath(prefix + id + "\\LocalServer32");
        if (!path.empty()) {
            // The version resource of a Windows program cannot be read here.
            ksclb::CopyCut(info.path, sizeof info.path, path);
            return -2;
        }
    }
    ksclb::CopyCut(info.version, sizeof info.version, ClassesRootValue("CLSID\\" + id + "\\Version").substr(0, 79));
    const std::string path = ServerPath("CLSID\\" + id + "\\LocalServer");
    if (path.empty())
        return 0;
    ksclb::CopyCut(info.path, sizeof info.path, path);
    const long major = std::strtol(info.version, nullptr, 10);
    return major >= 1 ? major : -1;
}

WordInfo& Info()
{
    static WordInfo word;
    std::call_once(word.searched, [] { word.result = Search(word.info); });
    return word;
}

} // namespace

long winword_GetInfo(KS_WINWORD_INFO* info)
{
    WordInfo& word = Info();
    if (info != nullptr)
        *info = word.info;
    return word.result;
}

long winword_GetVersion(void)
{
    return Info().result;
}

long winword_GetPath(char* buffer)
{
    WordInfo& word = Info();
    if (word.result != 0 && buffer != nullptr)
        ksclb::CopyCut(buffer, 256, word.info.path);
    return word.result;
}

HWND winword_FindWindow(void)
{
    HWND found = nullptr;
    for (HWND window : platform::win::TopLevelWindows()) {
        if (platform::win::GetWindowText(window).rfind("Microsoft Word", 0) == 0)
            found = window;
    }
    return found != nullptr && platform::win::IsWindow(found) ? found : nullptr;
}

int winword_Run(int always, int show, const char* arguments)
{
    if (always == 0 && winword_FindWindow() != nullptr)
        return 1;
    char path[256] = {};
    if (winword_GetPath(path) == 0 || path[0] == '\0') {
        ks_error("winword_GetPath FAILED", nullptr, nullptr, kSource, __LINE__);
        return 0;
    }
    std::string line = path;
    if (line.find(' ') != std::string::npos && line.front() != '"')
        line = "\"" + line + "\"";
    if (arguments != nullptr && arguments[0] != '\0')
        line += " " + std::string(arguments);
    line = line.substr(0, 1023);
    if (ks_WinExec(line.c_str(), static_cast<unsigned short>(show)) == 0) {
        ks_error("CreateProcess FAILED", nullptr, nullptr, kSource, __LINE__);
        return 0;
    }
    return 1;
}

int winword_EnsureRunning(void)
{
    return winword_Run(0, 5, "");
}
