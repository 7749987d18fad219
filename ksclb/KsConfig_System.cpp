// The user name, the Windows version code and the program start.
#include "ksclb/KsConfig.h"

#include "ksclb/Fio.h"
#include "ksclb/Ini.h"
#include "ksclb/KSFileName.h"
#include "ksclb/Ks.h"
#include "ksclb/KsConfigInternal.h"
#include "ksclb/KsInternal.h"
#include "ksclb/Str.h"

#include "platform/win/Process.h"
#include "platform/win/UserName.h"
#include "platform/win/WindowsVersion.h"

#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

using namespace ksclb::config;

namespace {

constexpr size_t kUserNameLength = 511;

std::string_view CutEnd(std::string_view text)
{
    // The ini reader cuts blanks and control characters from the end of the line.
    while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ')
        text.remove_suffix(1);
    return text;
}

// The user name as it is kept and as [System] User gives it back: without blanks before it,
// without blanks or control characters behind it, at most 511 characters.
std::string UserName(const char* text)
{
    std::string_view name(text != nullptr ? text : "");
    const size_t first = name.find_first_not_of(' ');
    name.remove_prefix(first == std::string_view::npos ? name.size() : first);
    return std::string(CutEnd(CutEnd(name).substr(0, kUserNameLength)));
}

} // namespace

namespace ksclb {

int WindowsVersionCode(unsigned platformId, unsigned major, unsigned minor)
{
    switch (platformId) {
    case platform::win::VER_PLATFORM_WIN32s:
        return 2;
    case platform::win::VER_PLATFORM_WIN32_WINDOWS:
        return 4;
    case platform::win::VER_PLATFORM_WIN32_NT:
        if (major < 4)
            return 3;
        if (major >= 7 || (major == 6 && minor >= 3))
            return 11;
        if (major == 6)
            return 8 + static_cast<int>(minor); // 6.0 -> 8, 6.1 -> 9, 6.2 -> 10
        if (major == 5 && minor == 0)
            return 6;
        if (major == 5 && minor == 1)
            return 7;
        return 5;
    default:
        return 0;
    }
}

} // namespace ksclb


const char* ks_GetUserName(void)
{
    Kept& k = K();
    if (k.userName[0] != '\0')
        return k.userName;
    char value[512] = {};
    int length = sizeof value;
    if (ini_read_string(nullptr, "System", "User", value, &length) != 0)
        value[0] = '\0';
    std::string name = UserName(value);
    if (name.empty())
        name = platform::win::GetUserName().substr(0, 511);
    ksclb::CopyCut(k.userName, sizeof k.userName, name);
    return k.userName;
}

void ks_SetUserName(const char* name)
{
    if (name == nullptr)
        return;
    // Written as the reader will find it; an empty name removes the override, and the next
    // ks_GetUserName gives the system's name again.
    const std::string stored = UserName(name);
    if (ini_write_string(nullptr, "System", "User", stored.c_str()) == 0)
        ksclb::CopyCut(K().userName, sizeof K().userName, stored);
}

const char* ks_GetUserLogin(void)
{
    Kept& k = K();
    if (k.userLogin[0] != '\0')
        return k.userLogin;
    std::string login = platform::win::GetUserLogin();
    if (login.empty())
        login = platform::win::GetUserName();
    ksclb::CopyCut(k.userLogin, sizeof k.userLogin, login);
    return k.userLogin;
}

int ks_get_win32(void)
{
    Kept& k = K();
    if (k.winCode >= 1)
        return k.winCode;
    const std::optional<platform::win::OsVersionInfo> version = platform::win::GetVersionEx();
    if (!version)
        return 0;
    const int code = ksclb::WindowsVersionCode(version->platformId, version->major, version->minor);
    k.winCode = code;
    return code;
}

namespace {

// Splits a command line as Windows programs do: blanks separate arguments outside quotes;
// 2n backslashes before a quote give n backslashes and the quote opens or closes, 2n+1 give n
// and a literal quote; other backslashes stand for themselves.
std::vector<std::string> SplitCommandLine(const std::string& line)
{
    std::vector<std::string> args;
    std::string current;
    bool inQuotes = false;
    bool have = false;
    for (size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c == '\\') {
            size_t n = 0;
            while (i + n < line.size() && line[i + n] == '\\')
                ++n;
            if (i + n < line.size() && line[i + n] == '"') {
                current.append(n / 2, '\\');
                if (n % 2 == 1)
                    current += '"';
                else
                    inQuotes = !inQuotes;
                i += n;
            } else {
                current.append(n, '\\');
                i += n - 1;
            }
            have = true;
            continue;
        }
        if (c == '"') {
            inQuotes = !inQuotes;
            have = true;
            continue;
        }
        if ((c == ' ' || c == '\t') && !inQuotes) {
            if (have)
                args.push_back(current);
            current.clear();
            have = false;
            continue;
        }
        current += c;
        have = true;
    }
    if (have)
        args.push_back(current);
    return args;
}

} // namespace

int ks_WinExec(const char* commandLine, unsigned short show)
{
    (void)show; // no windows to show
    const std::string line = std::string(commandLine != nullptr ? commandLine : "").substr(0, 1023);
    const std::vector<std::string> args = SplitCommandLine(line);
    int error = ENOENT;
    if (!args.empty()) {
        const platform::win::ProcessStart start = platform::win::StartProcess(platform::win::FindProgram(args[0]), args);
        if (start)
            return 40;
        error = start.error;
    }
    ks_error("CreateProcess is failed; The command line is", line.c_str(), std::strerror(error), kSource,
             __LINE__);
    return 0;
}

