// Files removed when a signal ends the process: the name registered by its path is removed in
// the folder that the path led to when it was registered, whatever the path leads to later.
#include "platform/win/SignalCleanup.h"
#include "platform/win/tests/ProcessTestSupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
namespace win = platform::win;

// The folder of the registered path is renamed and another put in its place before the signal:
// the file in the renamed folder goes, the other folder's file of the same name stays.
TEST(RemoveOnTermination, RemovesTheNameInTheFolderFoundWhenRegistered)
{
    const ks_test::TempFolder temp("ks-cleanup");
    const fs::path folder = temp.Path() / "d";
    const fs::path moved = temp.Path() / "moved";
    fs::create_directories(folder);
    std::ofstream(folder / "partial") << "partial";
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const win::CRemoveOnTermination removal((folder / "partial").string());
        if (!removal.Registered())
            ::_exit(2);
        std::error_code error;
        fs::rename(folder, moved, error);
        fs::create_directories(folder, error);
        std::ofstream(folder / "partial") << "another";
        ::raise(SIGTERM);
        ::_exit(3);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
    EXPECT_FALSE(fs::exists(moved / "partial"));
    EXPECT_TRUE(fs::exists(folder / "partial"));
}

// A path that cannot be walked, or a name that the fixed table cannot hold, is not registered.
TEST(RemoveOnTermination, RegistersOnlyWhatItCanRemove)
{
    const ks_test::TempFolder temp("ks-cleanup");
    EXPECT_FALSE(win::CRemoveOnTermination((temp.Path() / "none" / "f").string()).Registered());
    EXPECT_FALSE(win::CRemoveOnTermination(std::string(5000, 'n')).Registered());
    EXPECT_FALSE(win::CRemoveOnTermination(AT_FDCWD, "a/b").Registered());
    EXPECT_TRUE(win::CRemoveOnTermination((temp.Path() / "new").string()).Registered());
}

} // namespace
