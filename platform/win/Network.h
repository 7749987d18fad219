#pragma once
// The network interfaces of the computer as the adapter query reports them. Linux keeps no DNS
// suffix per interface: every interface carries the resolver's domain ("domain" of
// /etc/resolv.conf, else the first "search" entry). Tests install a source of their own.
#include <functional>
#include <string>
#include <vector>

namespace platform::win {

struct NetworkInterface {
    std::string name;
    bool up = false;    // operational
    bool ipv4 = false;  // has an IPv4 address
    std::string dnsDomain;
};

using NetworkInterfaceSource = std::function<std::vector<NetworkInterface>()>;

std::vector<NetworkInterface> GetNetworkInterfaces();
// Installs a source and returns the one it replaces (empty = the system's interfaces).
NetworkInterfaceSource SetNetworkInterfaceSource(NetworkInterfaceSource source);
// The resolver's domain in the text of a resolv.conf file; empty when it names none.
std::string ResolverDomainOf(const std::string& resolvConf);

} // namespace platform::win
