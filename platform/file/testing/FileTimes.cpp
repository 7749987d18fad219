/*
 * Reads and sets file times to the nanosecond, and waits for the clock behind them to move on; a
 * failed call fails the running test.
 */
#include "platform/file/testing/FileTimes.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>

namespace platform::file::testing {

void LetTheClockPass(const std::filesystem::path& file)
{
    struct stat status {};
    ASSERT_EQ(::stat(file.c_str(), &status), 0);
    // Beside the file, so that the same file system stamps both.
    const std::filesystem::path probe = file.parent_path() / ".clock-probe";
    for (;;) {
        std::ofstream(probe, std::ios::binary | std::ios::trunc) << "tick";
        struct stat probed {};
        ASSERT_EQ(::stat(probe.c_str(), &probed), 0);
        if (probed.st_ctim.tv_sec != status.st_ctim.tv_sec || probed.st_ctim.tv_nsec != status.st_ctim.tv_nsec)
            break;
    }
    std::filesystem::remove(probe);
}

timespec ModificationTime(const std::filesystem::path& file)
{
    struct stat status {};
    EXPECT_EQ(::stat(file.c_str(), &status), 0);
    return status.st_mtim;
}

void SetModificationTime(const std::filesystem::path& file, const timespec& modified)
{
    // UTIME_OMIT leaves the access time, the first entry, as it is; the change time still moves to
    // now.
    const timespec times[2] = {{0, UTIME_OMIT}, modified};
    EXPECT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0) << std::strerror(errno);
}

} // namespace platform::file::testing
