#pragma once
// The version of "Windows" that the suite runs on, as the system's version query reports it.
// Linux has none; the default provider reports Windows NT 10.0, the system the suite's Linux
// form stands in for. Tests install a provider of their own.
#include <functional>
#include <optional>

namespace platform::win {

constexpr unsigned VER_PLATFORM_WIN32s = 0;
constexpr unsigned VER_PLATFORM_WIN32_WINDOWS = 1;
constexpr unsigned VER_PLATFORM_WIN32_NT = 2;

struct OsVersionInfo {
    unsigned platformId = VER_PLATFORM_WIN32_NT;
    unsigned major = 0;
    unsigned minor = 0;
};

// Nothing when the query fails.
using OsVersionProvider = std::function<std::optional<OsVersionInfo>()>;

std::optional<OsVersionInfo> GetVersionEx();

// Installs a provider and returns the one it replaces (empty = the default).
OsVersionProvider SetOsVersionProvider(OsVersionProvider provider);

} // namespace platform::win
