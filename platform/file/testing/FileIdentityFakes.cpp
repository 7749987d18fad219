/*
 * Sets up two cases that are hard for identity checks: no file handles while an object lives, and
 * an inode number used again.
 */
#include "platform/file/testing/FileIdentityFakes.h"

#include "platform/file/FileIdentity.h"

#include <sys/stat.h>

namespace platform::file::testing {

NoFileHandles::NoFileHandles()
{
    PretendNoFileHandles(true);
}

NoFileHandles::~NoFileHandles()
{
    PretendNoFileHandles(false);
}

ino_t InodeOf(const std::string& path)
{
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 ? status.st_ino : 0;
}

bool ReplaceUntilInodeReused(const std::string& path, ino_t read, const std::function<void()>& replaceTwice)
{
    for (int round = 0; round < 500; ++round) {
        // A new file made while the old one still exists cannot share its number; the second can
        // get the number just freed.
        replaceTwice();
        if (InodeOf(path) == read)
            return true;
    }
    return false;
}

} // namespace platform::file::testing
