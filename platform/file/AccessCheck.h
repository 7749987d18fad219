#pragma once
// Whether another user may read, write or search a file now, decided as the kernel decides it
// for that user: the file's access ACL where it has one, else its permission bits, and the groups
// that the user database gives the user now (never the groups of some file the user made). The
// rollback journal asks it of a journal's maker, the publishing rule of a document's owner.
#include <sys/stat.h>
#include <sys/types.h>
#include <vector>

namespace platform::file {

// What is asked, as in a permission triple.
inline constexpr unsigned kMayRead = 4, kMayWrite = 2, kMaySearch = 1;

// The groups of `user` as the user database gives them now (the primary group and every group
// that lists the user); empty where the user has no entry.
[[gnu::visibility("hidden")]] std::vector<gid_t> GroupsOf(uid_t user);

// Whether `user`, a member of `groups`, may do `what` (kMay... bits) on the file or folder open
// as `fd` (`status` its status): root may; the owner by the owner's entry; a named user, then the
// owning and named groups, each within the mask; then everybody else. An access ACL that cannot
// be read whole grants nothing.
[[gnu::visibility("hidden")]] bool UserMay(uid_t user, const std::vector<gid_t>& groups, int fd,
                                           const struct stat& status, unsigned what);

} // namespace platform::file
