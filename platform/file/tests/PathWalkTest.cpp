// The one walk of the file layer, and the store lock that acts on what it handed out: the walk's
// answers, the lock's work in the folder it held, and the bound of every wait for a lock.
#include "platform/file/PathWalk.h"

#include "platform/file/FileReplace.h"
#include "platform/file/StoreLock.h"
#include "platform/file/testing/OtherUser.h"
#include "platform/win/tests/ProcessTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using namespace platform::file;

const uid_t kNobody = platform::file::testing::NobodyUser();
using platform::file::testing::BecomeNobody;
using platform::file::testing::IsRoot;

void WriteText(const fs::path& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

TEST(PathWalk, HandsOutTheHeldFolderAndTheLastName)
{
    ks_test::TempFolder temp("ks-walk");
    fs::create_directories(temp.Path() / "a" / "b");
    WriteText(temp.Path() / "a" / "b" / "f", "x");
    fs::create_symlink(temp.Path() / "a" / "b" / "f", temp.Path() / "own-link");
    fs::create_symlink("loop", temp.Path() / "loop");
    fs::create_symlink("a/b", temp.Path() / "down");
    fs::create_symlink(temp.Path() / "a", temp.Path() / "foreign");
    if (::geteuid() == 0) {
        ASSERT_EQ(::lchown((temp.Path() / "foreign").c_str(), kNobody, kNobody), 0);
    }
    const std::string top = temp.Path().string();
    struct Case {
        const char* what;
        std::string path;
        bool followLast;
        int error;
        std::string name; // of the last part handed out
        bool exists;
    } cases[] = {
        {"a file", top + "/a/b/f", false, 0, "f", true},
        {"a name of nothing", top + "/a/b/new", false, 0, "new", false},
        {"a dot-dot on the way", top + "/a/b/../b/f", false, 0, "f", true},
        {"a dot-dot after a link", top + "/down/../b/f", false, 0, "f", true},
        {"a link at the end, held", top + "/own-link", false, 0, "own-link", true},
        {"a link at the end, followed", top + "/own-link", true, 0, "f", true},
        {"a folder by its form", top + "/a/", false, EISDIR, "", false},
        {"a folder by a dot-dot", top + "/a/b/..", false, EISDIR, "", false},
        {"a missing folder on the way", top + "/none/f", false, ENOENT, "", false},
        {"a file on the way", top + "/a/b/f/g", false, ENOTDIR, "", false},
        {"a link loop", top + "/loop", true, ELOOP, "", false},
    };
    for (const Case& c : cases) {
        HeldName held;
        WalkOptions options;
        options.followLast = c.followLast;
        EXPECT_EQ(WalkToName(c.path, held, options), c.error) << c.what;
        if (c.error != 0)
            continue;
        EXPECT_EQ(held.name, c.name) << c.what;
        EXPECT_EQ(held.exists, c.exists) << c.what;
        EXPECT_TRUE(held.name.find('/') == std::string::npos) << c.what;
    }
    if (::geteuid() == 0) {
        HeldName held;
        EXPECT_EQ(WalkToName(top + "/foreign/b/f", held), EACCES);
        EXPECT_EQ(held.refusal, WalkRefusal::ForeignLink);
        WalkOptions any;
        any.links = LinkRule::Any;
        EXPECT_EQ(WalkToName(top + "/foreign/b/f", held, any), 0);
    }
    EXPECT_EQ(FolderOfPath("/a/b/c"), "/a/b");
    EXPECT_EQ(FolderOfPath("/c"), "/");
    EXPECT_EQ(FolderOfPath("c"), "");
}

// ".." after a folder that is moved elsewhere between the walk's steps: the walk never goes on
// from the folder's new place, only from the folder it held before (or it fails).
TEST(PathWalk, DotDotLeadsBackToTheFolderHeldBefore)
{
    ks_test::TempFolder temp("ks-walk");
    const fs::path a = temp.Path() / "a";
    const fs::path elsewhere = temp.Path() / "elsewhere";
    fs::create_directories(a / "sub");
    fs::create_directories(elsewhere);
    struct stat home {};
    ASSERT_EQ(::stat(a.c_str(), &home), 0);
    std::atomic<bool> stop{false};
    std::thread mover([&] {
        while (!stop.load()) {
            ::rename((a / "sub").c_str(), (elsewhere / "sub").c_str());
            ::rename((elsewhere / "sub").c_str(), (a / "sub").c_str());
        }
    });
    int walked = 0;
    int wrong = 0;
    for (int i = 0; i < 5000; ++i) {
        HeldName held;
        const int error = WalkToName((a / "sub" / ".." / "x.ini").string(), held);
        if (error != 0) {
            EXPECT_TRUE(error == ENOENT || error == ESTALE) << std::strerror(error);
            continue;
        }
        ++walked;
        struct stat found {};
        ASSERT_EQ(::fstat(held.folder.Get(), &found), 0);
        if (found.st_ino != home.st_ino || found.st_dev != home.st_dev)
            ++wrong;
    }
    stop.store(true);
    mover.join();
    EXPECT_EQ(wrong, 0) << "of " << walked << " walks that ended in a folder";
    EXPECT_GT(walked, 0);
}

TEST(PathWalk, MakesTheFoldersOnTheWay)
{
    ks_test::TempFolder temp("ks-walk");
    const std::string path = (temp.Path() / "x" / "y" / "z").string();
    WalkOptions make;
    make.makeFolders = true;
    FileDescriptor folder;
    bool made = false;
    EXPECT_EQ(WalkToFolder(path, folder, make, &made), 0);
    EXPECT_TRUE(made);
    EXPECT_TRUE(fs::is_directory(path));
    EXPECT_EQ(WalkToFolder(path, folder, make, &made), 0);
    EXPECT_FALSE(made);
}

// The lock, its read and the replacement act on the folder that the walk held: a folder of the
// path swapped for a link to another folder afterwards changes nothing in that other folder.
TEST(StoreLockPlace, TheWriteGoesIntoTheFolderThatWasLocked)
{
    ks_test::TempFolder temp("ks-walk");
    fs::create_directories(temp.Path() / "d");
    fs::create_directories(temp.Path() / "elsewhere");
    WriteText(temp.Path() / "d" / "x.ini", "old");
    WriteText(temp.Path() / "elsewhere" / "x.ini", "secret");
    const CStoreLock lock((temp.Path() / "d" / "x.ini").string());
    ASSERT_EQ(lock.Error(), 0);
    fs::rename(temp.Path() / "d", temp.Path() / "moved");
    fs::create_symlink(temp.Path() / "elsewhere", temp.Path() / "d");
    std::string content;
    EXPECT_EQ(lock.Read(content, 1024), 0);
    EXPECT_EQ(content, "old");
    EXPECT_EQ(ReplaceFileAtomically(lock.Place(), "new"), 0);
    EXPECT_EQ(ks_test::ReadFile(temp.Path() / "moved" / "x.ini"), "new");
    EXPECT_EQ(ks_test::ReadFile(temp.Path() / "elsewhere" / "x.ini"), "secret");
}

// A store that this lock created and nobody wrote goes again with the lock.
TEST(StoreLockPlace, AnUnwrittenCreatedStoreGoesAgain)
{
    ks_test::TempFolder temp("ks-walk");
    const fs::path store = temp.Path() / "new.ini";
    {
        const CStoreLock lock(store.string(), 0640);
        ASSERT_EQ(lock.Error(), 0);
        EXPECT_FALSE(lock.Exists());
        struct stat status {};
        ASSERT_EQ(::stat(store.c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 07777, 0640u);
    }
    EXPECT_FALSE(fs::exists(store));
}

// Starts a child process that runs `hold` (as nobody when `asNobody` and this test runs as root),
// reports through a pipe that it holds what it holds, and then waits to be ended.
pid_t Holder(bool asNobody, const std::function<bool()>& hold)
{
    int ready[2];
    if (::pipe(ready) != 0)
        return -1;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(ready[0]);
        if (asNobody && IsRoot() && !BecomeNobody())
            ::_exit(platform::file::testing::kCannotBecomeNobody);
        const char ok = hold() ? 'y' : 'n';
        (void)!::write(ready[1], &ok, 1);
        for (;;)
            ::pause();
    }
    ::close(ready[1]);
    char answer = 'n';
    const bool held = ::read(ready[0], &answer, 1) == 1 && answer == 'y';
    ::close(ready[0]);
    if (!held) {
        ::kill(child, SIGKILL);
        ks_test::WaitForExit(child);
        return -1;
    }
    return child;
}

// No writer waits without a bound: a read lock of a user who may only read the store, and a
// writer that holds the lock and is stopped, make it fail with ETIMEDOUT after the bound, with
// the store as it was. A lock of the folder holds nobody up.
TEST(StoreLockWait, EndsAtItsBoundAndChangesNothing)
{
    ks_test::TempFolder temp("ks-walk");
    ASSERT_EQ(::chmod(temp.Path().c_str(), 0755), 0);
    const fs::path store = temp.Path() / "store.ini";
    WriteText(store, "old");
    ASSERT_EQ(::chmod(store.c_str(), 0644), 0);
    const std::string path = store.string();
    struct Case {
        const char* what;
        bool asNobody;
        std::function<bool()> hold;
        int error;
    } cases[] = {
        {"a read lock of a reader", true,
         [&] {
             const int fd = ::open(path.c_str(), O_RDONLY);
             struct flock lock {};
             lock.l_type = F_RDLCK;
             return fd >= 0 && ::fcntl(fd, F_OFD_SETLK, &lock) == 0;
         },
         ETIMEDOUT},
        {"a stopped writer", false,
         [&] {
             static const CStoreLock held(path); // held until the process ends
             if (held.Error() != 0)
                 return false;
             std::raise(SIGSTOP); // the parent sees it held once it is stopped
             return true;
         },
         ETIMEDOUT},
        {"a lock of the folder", true,
         [&] {
             const int fd = ::open(temp.Path().c_str(), O_RDONLY | O_DIRECTORY);
             return fd >= 0 && ::flock(fd, LOCK_EX) == 0;
         },
         0},
    };
    for (const Case& c : cases) {
        if (c.asNobody && ::geteuid() != 0)
            continue;
        const pid_t child = c.error == ETIMEDOUT && !c.asNobody ? ::fork() : Holder(c.asNobody, c.hold);
        if (c.error == ETIMEDOUT && !c.asNobody) {
            if (child == 0)
                ::_exit(c.hold() ? 0 : 1);
            int status = 0;
            ASSERT_EQ(::waitpid(child, &status, WUNTRACED), child) << c.what;
            ASSERT_TRUE(WIFSTOPPED(status)) << c.what;
        }
        ASSERT_GT(child, 0) << c.what;
        {
            const CStoreLock lock(path);
            EXPECT_EQ(lock.Error(), c.error) << c.what;
            if (lock.Error() == 0) {
                EXPECT_EQ(ReplaceFileAtomically(lock.Place(), "old"), 0) << c.what;
            }
        }
        EXPECT_EQ(ks_test::ReadFile(store), "old") << c.what;
        ::kill(child, SIGKILL);
        ks_test::WaitForExit(child);
    }
}

} // namespace
