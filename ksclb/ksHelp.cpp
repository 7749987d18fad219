// Help: the web help in the user's browser or the help file in the help viewer.
#include "ksclb/ksHelp.h"

#include "ksclb/Ini.h"
#include "ksclb/KSFileName.h"
#include "ksclb/Ks.h"
#include "ksclb/KsConfig.h"
#include "ksclb/KsInternal.h"
#include "ksclb/Str.h"
#include "platform/win/Shell.h"

#include <cctype>
#include <mutex>
#include <string>

namespace {

constexpr const char* kSource = "ksHelp";
constexpr const char* kNoUrl = "HelpURL konnte nicht ermittelt werden.";

struct HelpConfig {
    std::once_flag read;
    long useWebHelp = 1;
    std::string url;
};

// The settings are read from the ini file on the first call, and call_once keeps that to one read
// even when several threads ask for help at once. Later edits of the file by others are not seen
// by a running process.
HelpConfig& Config()
{
    static HelpConfig config;
    std::call_once(config.read, [] {
        long use = 1;
        // Only a value that can be read and differs from 1 turns web help off: a missing key
        // leaves 1, UseWebHelp=2 gives 0.
        config.useWebHelp = ini_read_long(nullptr, "System", "UseWebHelp", &use) == 0 && use != 1 ? 0 : 1;
        char url[512] = {};
        int length = sizeof url;
        if (ini_read_string(nullptr, "System", "HelpURL", url, &length) == 0) {
            // The version is the same for each call, so it is filled in once; $$APP and $$ID
            // depend on the call and stay in the stored text.
            str_repl(url, sizeof url, "$$VERSION", "2013");
            config.url = url;
        }
    });
    return config;
}

} // namespace

void ksHelp_SetHelpType(EKSHelpType type)
{
    if (type != 1 && type != 2)
        ks_message("ksHelp_SetHelpType - falscher Help-Type", nullptr, nullptr, kSource, __LINE__);
    HelpConfig& config = Config();
    // Type 2 is stored as 0 and all others as 1, the form that UseWebHelp has in the file.
    config.useWebHelp = type == 2 ? 0 : 1;
    ini_write_long(nullptr, "System", "UseWebHelp", config.useWebHelp);
}

EKSHelpType ksHelp_GetHelpType(void)
{
    return Config().useWebHelp == 1 ? 1 : 2;
}

int ksHelp_GetHelpURL(const char* application, int helpId, char* buffer, int size)
{
    if (buffer == nullptr || size < 1)
        return 0;
    const std::string& url = Config().url;
    if (url.empty()) {
        ks_message(kNoUrl, nullptr, nullptr, kSource, __LINE__);
        // Without a configured URL the buffer is left alone, so a text that the caller put there
        // beforehand counts as the result. ksHelp passes a zeroed buffer and gets 0.
        return buffer[0] != '\0' ? 1 : 0;
    }
    std::string app = application != nullptr ? std::string(application).substr(0, 255) : "";
    // tolower is undefined for negative values, hence the cast for characters above 127.
    for (char& c : app)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::string text = url;
    // Replaces the first occurrence only; a URL without the placeholder stays as it is.
    const auto replace = [&text](const std::string& placeholder, const std::string& value) {
        const size_t at = text.find(placeholder);
        if (at != std::string::npos)
            text.replace(at, placeholder.size(), value);
    };
    replace("$$APP", app);
    replace("$$ID", ksclb::Format("%d", helpId));
    // One byte is kept for the terminator: a buffer of 10 takes a URL of up to 9 characters.
    if (text.size() > static_cast<size_t>(size) - 1) {
        buffer[0] = '\0'; // a cut URL would name another page
        return 0;
    }
    ksclb::CopyCut(buffer, static_cast<size_t>(size), text);
    return buffer[0] != '\0' ? 1 : 0;
}

int ksHelp(const char* application, int helpId, EKSHelpType type)
{
    if (application == nullptr) {
        ks_error("Invalid parameter", nullptr, nullptr, kSource, __LINE__);
        return 0;
    }
    const bool web = type == 1 || (type == 0 && ksHelp_GetHelpType() == 1);
    // Offline, or without a usable URL, control falls through to the help file. Once a URL is
    // there, the result of ShellOpen is final.
    if (web && platform::win::InternetConnected()) {
        char url[512] = {};
        if (ksHelp_GetHelpURL(application, helpId, url, sizeof url) == 1)
            return platform::win::ShellOpen(url) ? 1 : 0;
        ks_message(kNoUrl, nullptr, nullptr, kSource, __LINE__);
    }
    char folder[260] = {};
    ks_suche_pfad("System", "Help", folder);
    CKSFileName file(application, "chm", folder);
    if (!file.Exist())
        return 0;
    // A helpId of 0 opens the file without a topic number; any other id goes along with command
    // 15.
    return platform::win::ShowHelpFile(file.GetPath(), helpId != 0 ? 15u : 0u, static_cast<unsigned long>(helpId))
               ? 1
               : 0;
}
