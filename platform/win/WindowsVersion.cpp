/*
 * Answers the version query through a replaceable provider, kept in a function-local static behind
 * a mutex; an empty provider means the built-in answer, 10.0.
 */
#include "platform/win/WindowsVersion.h"

#include <mutex>

namespace platform::win {
namespace {

std::mutex& ProviderLock()
{
    static std::mutex lock;
    return lock;
}

OsVersionProvider& CurrentProvider()
{
    static OsVersionProvider provider;
    return provider;
}

} // namespace

std::optional<OsVersionInfo> GetVersionEx()
{
    OsVersionProvider provider;
    {
        std::lock_guard guard(ProviderLock());
        // Copied so that the provider runs without the lock and may itself call
        // SetOsVersionProvider.
        provider = CurrentProvider();
    }
    if (provider)
        return provider();
    return OsVersionInfo{VER_PLATFORM_WIN32_NT, 10, 0};
}

OsVersionProvider SetOsVersionProvider(OsVersionProvider provider)
{
    std::lock_guard guard(ProviderLock());
    OsVersionProvider previous = std::move(CurrentProvider());
    CurrentProvider() = std::move(provider);
    return previous;
}

} // namespace platform::win
