/*
 * Works out from a file's access ACL, or from its permission bits put into the same form, what the
 * kernel would let another user do, without switching to that user. The caller passes the groups
 * from GroupsOf to UserMay with an open descriptor and its status. AccessList reads and parses the
 * entries through ReadAcl, and UserMay then tests owner, named user, groups and others in that
 * order, where the first class that fits the user settles the answer.
 */
#include "platform/file/AccessCheck.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <grp.h>
#include <optional>
#include <pwd.h>
#include <string>
#include <sys/xattr.h>

namespace platform::file {
namespace {

// One entry of an access ACL as the kernel keeps it in system.posix_acl_access: a tag, its
// permission bits and its id.
struct AclEntry {
    std::uint16_t tag;
    std::uint16_t permissions;
    std::uint32_t id;
};
enum AclTag : std::uint16_t { UserObj = 0x01, User = 0x02, GroupObj = 0x04, Group = 0x08, Mask = 0x10, Other = 0x20 };
constexpr std::uint32_t kAclVersion = 2;
constexpr std::size_t kAclMostEntries = 1024;

// The attribute's bytes; a descriptor opened with O_PATH has no attributes of its own, so those
// are asked through its name in /proc.
ssize_t ReadAcl(int fd, char* buffer, std::size_t size)
{
    const ssize_t n = ::fgetxattr(fd, "system.posix_acl_access", buffer, size);
    // AccessList tells a missing ACL from a failed read by errno, so errors other than EBADF go
    // back untouched.
    if (n >= 0 || errno != EBADF)
        return n;
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    return ::getxattr(path.c_str(), "system.posix_acl_access", buffer, size);
}

// The entries of the access ACL of `fd`; those that its permission bits make where it has none;
// nothing where the ACL cannot be read whole.
std::optional<std::vector<AclEntry>> AccessList(int fd, const struct stat& status)
{
    // Room for the version and 1024 entries, 4 + 8 * 1024 = 8196 bytes; a longer attribute fails
    // with ERANGE and yields nothing, not a shortened list.
    std::vector<char> buffer(4 + 8 * kAclMostEntries);
    const ssize_t n = ReadAcl(fd, buffer.data(), buffer.size());
    if (n < 0 && errno != ENODATA && errno != ENOTSUP)
        return std::nullopt;
    if (n >= 0) {
        std::uint32_t version = 0;
        if (n >= 4)
            std::memcpy(&version, buffer.data(), 4);
        // 44 bytes give (44 - 4) / 8 = 5 entries; 42 leave a remainder of 6 and are refused.
        if (n < 4 || (n - 4) % 8 != 0 || version != kAclVersion)
            return std::nullopt;
        std::vector<AclEntry> entries(static_cast<std::size_t>(n - 4) / 8);
        for (std::size_t i = 0; i < entries.size(); ++i) {
            const char* at = buffer.data() + 4 + 8 * i;
            std::memcpy(&entries[i].tag, at, 2);
            std::memcpy(&entries[i].permissions, at + 2, 2);
            std::memcpy(&entries[i].id, at + 4, 4);
        }
        if (!entries.empty())
            return entries;
    }
    // Mode 0640 becomes UserObj 6, GroupObj 4 and Other 0; with no Mask entry, UserMay's mask
    // stays 7 and cuts nothing.
    const unsigned mode = status.st_mode;
    return std::vector<AclEntry>{{UserObj, static_cast<std::uint16_t>((mode >> 6) & 7), 0},
                                 {GroupObj, static_cast<std::uint16_t>((mode >> 3) & 7), 0},
                                 {Other, static_cast<std::uint16_t>(mode & 7), 0}};
}

} // namespace

std::vector<gid_t> GroupsOf(uid_t user)
{
    passwd entry {};
    passwd* found = nullptr;
    // Holds the strings that `found` points to, so it must outlive the getgrouplist calls.
    std::vector<char> buffer(1 << 14);
    if (::getpwuid_r(user, &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr)
        return {};
    std::vector<gid_t> groups;
    for (int count = 64; count <= (1 << 16); count *= 2) {
        groups.assign(static_cast<std::size_t>(count), 0);
        // The call overwrites `n`, so it is set anew for each larger array.
        int n = count;
        if (::getgrouplist(found->pw_name, found->pw_gid, groups.data(), &n) >= 0) {
            groups.resize(static_cast<std::size_t>(n));
            return groups;
        }
    }
    return {found->pw_gid};
}

bool UserMay(uid_t user, const std::vector<gid_t>& groups, int fd, const struct stat& status, unsigned what)
{
    if (user == 0)
        return true;
    const std::optional<std::vector<AclEntry>> list = AccessList(fd, status);
    if (!list)
        return false;
    const std::vector<AclEntry>& acl = *list;
    unsigned mask = 7;
    for (const AclEntry& entry : acl)
        mask = entry.tag == Mask ? entry.permissions : mask;
    const auto grants = [what](unsigned permissions) { return (permissions & what) == what; };
    const auto entryOf = [&acl](std::uint16_t tag) {
        return std::find_if(acl.begin(), acl.end(), [tag](const AclEntry& entry) { return entry.tag == tag; });
    };
    // The owner's entry is final and is not masked: with mode 0077 the owner is refused though
    // others may.
    if (status.st_uid == user) {
        const auto owner = entryOf(UserObj);
        return owner != acl.end() && grants(owner->permissions);
    }
    for (const AclEntry& entry : acl)
        if (entry.tag == User && entry.id == user)
            return grants(entry.permissions & mask);
    const auto member = [&groups](gid_t group) { return std::find(groups.begin(), groups.end(), group) != groups.end(); };
    bool inAGroup = false;
    // Group entries do not add up: asking 6 of one entry with 4 and another with 2 fails, since a
    // single entry must hold every asked bit.
    for (const AclEntry& entry : acl) {
        const bool matches = (entry.tag == GroupObj && member(status.st_gid)) || (entry.tag == Group && member(entry.id));
        if (!matches)
            continue;
        if (grants(entry.permissions & mask))
            return true;
        inAGroup = true;
    }
    // A member of a matching group never falls through to Other: mode 0604 refuses that member the
    // reading that strangers have.
    if (inAGroup)
        return false;
    const auto others = entryOf(Other);
    return others != acl.end() && grants(others->permissions);
}

} // namespace platform::file
