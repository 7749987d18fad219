// What the sources of the configuration share: the texts kept for the process, reports, the
// suite's registry key and small path helpers.
#include "ksclb/KsConfigInternal.h"

#include "ksclb/Fio.h"
#include "ksclb/Ks.h"
#include "ksclb/KsInternal.h"

#include "platform/win/Registry.h"

#include <optional>
#include <string>

namespace ksclb::config {

namespace {

constexpr const char* kSuiteKey = "Software\\ks Orvel Software GmbH\\ks Tessal\\2013";

} // namespace

Kept& K()
{
    static Kept kept{};
    return kept;
}

void Error(const char* text, const char* text2)
{
    ks_error(text, text2, nullptr, kSource, __LINE__);
}

void Message(const char* text, const char* text2)
{
    ks_message(text, text2, nullptr, kSource, __LINE__);
}

// A value of the suite's registry key; it counts only when it is not empty and fits 256 bytes.
std::optional<std::string> RegistryValue(const char* name)
{
    std::optional<std::string> value =
        platform::win::RegQueryString(platform::win::RegistryRoot::ClassesRoot, kSuiteKey, name);
    if (!value || value->empty() || value->size() > 255)
        return std::nullopt;
    return value;
}

std::string WithoutTrailingSeparator(std::string path)
{
    while (path.size() > 1 && ksclb::IsSeparator(path.back()))
        path.pop_back();
    return path;
}

std::string Joined(const char* folder, const char* name)
{
    char path[260];
    return fio_makepath(path, nullptr, folder, name) != nullptr ? std::string(path) : std::string();
}

bool Empty(const char* text)
{
    return text == nullptr || text[0] == '\0';
}

} // namespace ksclb::config
