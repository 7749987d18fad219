/*
 * Reports the network interfaces, either from an installed source or from getifaddrs joined with
 * the domain found in /etc/resolv.conf. The source slot is shared by the whole process and guarded
 * by one mutex. The system path runs afresh on every call and keeps nothing between calls.
 */
#include "platform/win/Network.h"

#include <fstream>
#include <ifaddrs.h>
#include <map>
#include <mutex>
#include <net/if.h>
#include <netinet/in.h>
#include <sstream>
#include <utility>

namespace platform::win {
namespace {

std::mutex& SourceLock()
{
    static std::mutex lock;
    return lock;
}

NetworkInterfaceSource& CurrentSource()
{
    static NetworkInterfaceSource source;
    return source;
}

std::string SystemResolverDomain()
{
    // A file that cannot be opened leaves the text empty, which yields an empty domain, not an
    // error.
    std::ifstream file("/etc/resolv.conf");
    std::stringstream text;
    text << file.rdbuf();
    return ResolverDomainOf(text.str());
}

std::vector<NetworkInterface> SystemInterfaces()
{
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0)
        return {};
    // getifaddrs gives one entry per address, so a name can come up several times. The map merges
    // them: eth0 with a packet, an IPv4 and an IPv6 entry becomes one interface with ipv4 set. A
    // map sorts by name, so the vector beside it keeps the order of first appearance.
    std::map<std::string, NetworkInterface> byName;
    std::vector<std::string> order;
    for (const ifaddrs* a = list; a != nullptr; a = a->ifa_next) {
        auto [it, added] = byName.try_emplace(a->ifa_name);
        if (added)
            order.push_back(a->ifa_name);
        it->second.name = a->ifa_name;
        it->second.up = it->second.up || (a->ifa_flags & IFF_UP) != 0;
        // ifa_addr is null for an interface without an address; such an entry still counts for
        // name and state.
        if (a->ifa_addr != nullptr && a->ifa_addr->sa_family == AF_INET)
            it->second.ipv4 = true;
    }
    ::freeifaddrs(list);
    const std::string domain = SystemResolverDomain();
    std::vector<NetworkInterface> result;
    for (const std::string& name : order) {
        byName[name].dnsDomain = domain;
        result.push_back(byName[name]);
    }
    return result;
}

} // namespace

std::string ResolverDomainOf(const std::string& resolvConf)
{
    std::istringstream lines(resolvConf);
    std::string line;
    std::string search;
    std::string domain;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string keyword;
        std::string value;
        // Takes just the first word after the keyword: "search a.example b.example" gives
        // "a.example".
        words >> keyword >> value;
        if (keyword == "domain")
            domain = value;  // the last one counts, as for the resolver
        else if (keyword == "search")
            search = value;
    }
    return domain.empty() ? search : domain;
}

std::vector<NetworkInterface> GetNetworkInterfaces()
{
    // Copied under the lock and called outside it, so a source may itself call
    // SetNetworkInterfaceSource.
    NetworkInterfaceSource source;
    {
        std::lock_guard guard(SourceLock());
        source = CurrentSource();
    }
    return source ? source() : SystemInterfaces();
}

NetworkInterfaceSource SetNetworkInterfaceSource(NetworkInterfaceSource source)
{
    std::lock_guard guard(SourceLock());
    return std::exchange(CurrentSource(), std::move(source));
}

} // namespace platform::win
