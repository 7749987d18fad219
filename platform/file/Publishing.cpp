#include "platform/file/Publishing.h"

#include "platform/file/Descriptor.h"

#include <atomic>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace platform::file {
namespace {

constexpr uid_t kNobodyInParticular = static_cast<uid_t>(-1);
std::atomic<uid_t> g_owner{kNobodyInParticular};

// The tags of an access ACL's entries (the kernel's extended attribute format).
enum AclTag : std::uint16_t { UserObj = 0x01, User = 0x02, GroupObj = 0x04, Group = 0x08, Mask = 0x10, Other = 0x20 };

struct AclEntry {
    std::uint16_t tag;
    std::uint16_t permissions;
    std::uint32_t id;
};

// The entries of the access ACL of `fd`; those of its permission bits where it has none.
std::vector<AclEntry> AccessAcl(int fd, const struct stat& status)
{
    std::vector<AclEntry> entries;
    char buffer[4 + 8 * 256];
    // An O_PATH descriptor has no attributes of its own: they are asked through /proc.
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t size = ::getxattr(path.c_str(), "system.posix_acl_access", buffer, sizeof buffer);
    if (size > 4 && (size - 4) % 8 == 0) {
        for (ssize_t at = 4; at < size; at += 8) {
            AclEntry entry {};
            std::memcpy(&entry.tag, buffer + at, 2);
            std::memcpy(&entry.permissions, buffer + at + 2, 2);
            std::memcpy(&entry.id, buffer + at + 4, 4);
            entries.push_back(entry);
        }
        return entries;
    }
    const unsigned mode = status.st_mode;
    entries.push_back({UserObj, static_cast<std::uint16_t>((mode >> 6) & 7), 0});
    entries.push_back({GroupObj, static_cast<std::uint16_t>((mode >> 3) & 7), 0});
    entries.push_back({Other, static_cast<std::uint16_t>(mode & 7), 0});
    return entries;
}

// The groups of a user as the user database gives them (the primary group first).
std::vector<gid_t> GroupsOf(uid_t user)
{
    passwd entry {};
    passwd* found = nullptr;
    char buffer[4096];
    if (::getpwuid_r(user, &entry, buffer, sizeof buffer, &found) != 0 || found == nullptr)
        return {};
    int count = 64;
    std::vector<gid_t> groups(static_cast<std::size_t>(count));
    if (::getgrouplist(found->pw_name, found->pw_gid, groups.data(), &count) < 0) {
        groups.resize(static_cast<std::size_t>(count));
        if (::getgrouplist(found->pw_name, found->pw_gid, groups.data(), &count) < 0)
            return {found->pw_gid};
    }
    groups.resize(static_cast<std::size_t>(count));
    return groups;
}

// Whether `user` of the groups `groups` may do `what` on what `fd` holds: the kernel's order of
// the access check (owner, named users, the groups, everybody), the mask limiting all but the
// owner and everybody.
bool UserMay(uid_t user, const std::vector<gid_t>& groups, int fd, const struct stat& status, unsigned what)
{
    if (user == 0)
        return true;
    const std::vector<AclEntry> acl = AccessAcl(fd, status);
    unsigned mask = 7;
    for (const AclEntry& entry : acl) {
        if (entry.tag == Mask)
            mask = entry.permissions;
    }
    const auto grants = [what](unsigned permissions) { return (permissions & what) == what; };
    if (status.st_uid == user) {
        for (const AclEntry& entry : acl) {
            if (entry.tag == UserObj)
                return grants(entry.permissions);
        }
        return false;
    }
    for (const AclEntry& entry : acl) {
        if (entry.tag == User && entry.id == user)
            return grants(entry.permissions & mask);
    }
    const auto member = [&groups](gid_t group) {
        for (const gid_t g : groups) {
            if (g == group)
                return true;
        }
        return false;
    };
    bool inAGroup = false;
    for (const AclEntry& entry : acl) {
        const bool matches = (entry.tag == GroupObj && member(status.st_gid)) || (entry.tag == Group && member(entry.id));
        if (!matches)
            continue;
        if (grants(entry.permissions & mask))
            return true;
        inAGroup = true;
    }
    if (inAGroup)
        return false;
    for (const AclEntry& entry : acl) {
        if (entry.tag == Other)
            return grants(entry.permissions);
    }
    return false;
}

} // namespace

void SetPublishedFor(uid_t owner)
{
    g_owner = owner == 0 || owner == ::geteuid() ? kNobodyInParticular : owner;
}

void ClearPublishedFor() { g_owner = kNobodyInParticular; }

bool PublishedForMayRead(int folder, int file, const struct stat& status)
{
    const uid_t owner = g_owner;
    if (owner == kNobodyInParticular)
        return true;
    const std::vector<gid_t> groups = GroupsOf(owner);
    if (!UserMay(owner, groups, file, status, 4))
        return false;
    FileDescriptor held(::fcntl(folder, F_DUPFD_CLOEXEC, 0));
    for (int depth = 0; held.Get() >= 0 && depth < 4096; ++depth) {
        struct stat above {};
        if (::fstat(held.Get(), &above) != 0 || !UserMay(owner, groups, held.Get(), above, 1))
            return false;
        FileDescriptor up(::openat(held.Get(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
        struct stat upper {};
        if (up.Get() < 0 || ::fstat(up.Get(), &upper) != 0)
            return false;
        if (upper.st_dev == above.st_dev && upper.st_ino == above.st_ino)
            return true;
        held = std::move(up);
    }
    return false;
}

} // namespace platform::file
