/*
 * Each service asks for its replaceable handler first and falls back to a Linux default when none
 * is set. The handlers live in one table behind a mutex, which Get and Replace alone lock. The
 * Windows folder has no handler and comes straight from the environment.
 */
#include "platform/win/Shell.h"

#include "platform/file/TrustedPath.h"
#include "platform/win/Process.h"

#include <cstdlib>
#include <ifaddrs.h>
#include <mutex>
#include <net/if.h>
#include <unistd.h>

namespace platform::win {
namespace {

struct Handlers {
    std::mutex lock;
    ShellOpenHandler open;
    HelpViewer help;
    ConnectionProbe probe;
};

Handlers& GetHandlers()
{
    // Built on first use, so handlers can be set even while other static objects are being
    // constructed.
    static Handlers handlers;
    return handlers;
}

// Returns a copy, so the handler runs after the lock is released: it may itself replace handlers
// without a deadlock.
template <class T>
T Get(T Handlers::*member)
{
    Handlers& handlers = GetHandlers();
    const std::lock_guard<std::mutex> guard(handlers.lock);
    return handlers.*member;
}

template <class T>
T Replace(T Handlers::*member, T handler)
{
    Handlers& handlers = GetHandlers();
    const std::lock_guard<std::mutex> guard(handlers.lock);
    std::swap(handlers.*member, handler);
    return handler;
}

bool Launch(const std::string& target)
{
    return static_cast<bool>(StartProcess(FindProgram("xdg-open"), {"xdg-open", target}));
}

// One non-loopback interface that is up and has an address is enough; nothing is sent, so a
// network without internet access also counts.
bool AnInterfaceIsUp()
{
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0)
        return false;
    bool up = false;
    for (const ifaddrs* entry = list; entry != nullptr && !up; entry = entry->ifa_next)
        up = (entry->ifa_flags & IFF_UP) != 0 && (entry->ifa_flags & IFF_LOOPBACK) == 0 && entry->ifa_addr != nullptr;
    ::freeifaddrs(list);
    return up;
}

} // namespace

bool ShellOpen(const std::string& target)
{
    const ShellOpenHandler handler = Get(&Handlers::open);
    return handler ? handler(target) : Launch(target);
}

// Without a viewer the file goes through ShellOpen, so an installed open handler receives help
// files too.
bool ShowHelpFile(const std::string& file, unsigned command, unsigned long id)
{
    const HelpViewer viewer = Get(&Handlers::help);
    return viewer ? viewer(file, command, id) : ShellOpen(file);
}

bool InternetConnected()
{
    const ConnectionProbe probe = Get(&Handlers::probe);
    return probe ? probe() : AnInterfaceIsUp();
}

ShellOpenHandler SetShellOpenHandler(ShellOpenHandler handler) { return Replace(&Handlers::open, std::move(handler)); }
HelpViewer SetHelpViewer(HelpViewer viewer) { return Replace(&Handlers::help, std::move(viewer)); }
ConnectionProbe SetConnectionProbe(ConnectionProbe probe) { return Replace(&Handlers::probe, std::move(probe)); }

std::optional<std::string> WindowsFolder()
{
    // Only a folder that no other user could fill with files of their choosing.
    return platform::file::TrustedVariable("KS_WINDOWS_DIR");
}

} // namespace platform::win
