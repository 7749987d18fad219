/*
 * Holds one process-wide user id and, while it is set, passes a file only if that user may read it
 * and search every folder up to the root.
 */
#include "platform/file/Publishing.h"

#include "platform/file/AccessCheck.h"
#include "platform/file/Descriptor.h"

#include <atomic>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace platform::file {
namespace {

constexpr uid_t kNobodyInParticular = static_cast<uid_t>(-1);
std::atomic<uid_t> g_owner{kNobodyInParticular};

} // namespace

void SetPublishedFor(uid_t owner)
{
    g_owner = owner == 0 || owner == ::geteuid() ? kNobodyInParticular : owner;
}

void ClearPublishedFor() { g_owner = kNobodyInParticular; }

bool PublishedForMayRead(int folder, int file, const struct stat& status)
{
    // Loaded once, so that one user is checked throughout even if another thread changes it
    // meanwhile.
    const uid_t owner = g_owner;
    if (owner == kNobodyInParticular)
        return true;
    const std::vector<gid_t> groups = GroupsOf(owner);
    if (!UserMay(owner, groups, file, status, kMayRead))
        return false;
    // The loop replaces what it holds, so it works on a duplicate and the caller's folder stays
    // open.
    FileDescriptor held(::fcntl(folder, F_DUPFD_CLOEXEC, 0));
    for (int depth = 0; held.Get() >= 0 && depth < 4096; ++depth) {
        struct stat above {};
        if (::fstat(held.Get(), &above) != 0 || !UserMay(owner, groups, held.Get(), above, kMaySearch))
            return false;
        FileDescriptor up(::openat(held.Get(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
        struct stat upper {};
        if (up.Get() < 0 || ::fstat(up.Get(), &upper) != 0)
            return false;
        // The root is its own "..": for /a/b/f the folders b, a and / have passed by then.
        if (upper.st_dev == above.st_dev && upper.st_ino == above.st_ino)
            return true;
        held = std::move(up);
    }
    return false;
}

} // namespace platform::file
