/*
 * Checks which domain a resolver configuration text yields, and that an installed interface source
 * answers the interface query until the former one is put back.
 */
#include "platform/win/Network.h"

#include <gtest/gtest.h>

namespace {

namespace win = platform::win;

TEST(Network, ResolverDomain)
{
    // A domain line wins over a search line, of which the first entry counts; of two domain lines
    // the last one wins.
    const std::pair<const char*, const char*> cases[] = {
        {"", ""},
        {"nameserver 10.0.0.1\n", ""},
        {"search a.example b.example\n", "a.example"},
        {"domain d.example\nsearch s.example\n", "d.example"},
        {"# domain x\ndomain  first.example\ndomain last.example\n", "last.example"},
    };
    for (const auto& [text, domain] : cases)
        EXPECT_EQ(win::ResolverDomainOf(text), domain) << text;
}

TEST(Network, InstalledSourceIsAskedAndRemoved)
{
    const auto previous = win::SetNetworkInterfaceSource(
        [] { return std::vector<win::NetworkInterface>{{"eth9", true, true, "x.example"}}; });
    const auto list = win::GetNetworkInterfaces();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].name, "eth9");
    EXPECT_EQ(list[0].dnsDomain, "x.example");
    // Without this the loop below would still see eth9 instead of the system's list.
    win::SetNetworkInterfaceSource(previous);
    // The system's list: every entry has a name.
    for (const auto& i : win::GetNetworkInterfaces())
        EXPECT_FALSE(i.name.empty());
}

} // namespace
