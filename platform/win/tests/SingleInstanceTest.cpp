/*
 * Checks that a named mark is held by one owner at a time, that it is freed when the owner goes or
 * is killed, and that it is refused in a runtime folder that others control. The folder comes from
 * XDG_RUNTIME_DIR, or from /tmp when that variable does not lead to one, so the tests steer
 * everything through the environment. Cases that need a second process fork one and hear from it
 * through a pipe. Cases that need a second user run as root only and are skipped otherwise.
 */
#include "platform/win/SingleInstance.h"
#include "platform/win/tests/ProcessTestSupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace platform::win;
namespace fs = std::filesystem;

namespace {

// Every test gets a runtime folder of its own.
class SingleInstanceTest : public ::testing::Test {
protected:
    void SetUp() override { setenv("XDG_RUNTIME_DIR", m_folder.c_str(), 1); }
    void TearDown() override { unsetenv("XDG_RUNTIME_DIR"); }

    // Must stay declared before m_folder, which refers into it: members are initialised in the
    // order of their declaration.
    ks_test::TempFolder m_temp{"ks-runtime-test"};
    const fs::path& m_folder = m_temp.Path();
};

constexpr const char* kName = "5B0C4E2A-7D19-4F63-A8E5-3C9D1F6B7E20";

} // namespace

TEST_F(SingleInstanceTest, SecondMarkSeesTheFirstUntilItIsGone)
{
    // Kept by pointer so that the first mark can be ended in the middle of the test, while the
    // later ones are still to come.
    auto first = std::make_unique<SingleInstance>(kName);
    EXPECT_TRUE(first->Held());
    EXPECT_FALSE(first->AlreadyRunning());
    EXPECT_EQ(first->LockPath(), (m_folder / (std::string(kName) + ".lock")).string());
    {
        SingleInstance second(kName);
        EXPECT_TRUE(second.AlreadyRunning());
        EXPECT_FALSE(second.Held());
        // A different name is a different mark, so it can be held beside the first.
        SingleInstance other("another-program");
        EXPECT_TRUE(other.Held());
    }
    first.reset();
    SingleInstance third(kName);
    EXPECT_TRUE(third.Held());
}

TEST_F(SingleInstanceTest, AKilledHolderReleasesTheMark)
{
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Made after the fork, so the child alone holds the mark and the parent has no share in
        // it.
        SingleInstance mark(kName);
        const char state = mark.Held() ? 'y' : 'n';
        (void)!write(ready[1], &state, 1);
        // The child keeps the mark until it is killed. No destructor runs then, so the release has
        // to come from the end of the process itself.
        for (;;)
            pause();
    }
    // With the parent's write end closed, a child that dies before it answers makes the read
    // return 0 instead of blocking for good.
    close(ready[1]);
    char state = 0;
    // Waits until the child has tried to take the mark; without this the check below could run
    // before it.
    ASSERT_EQ(read(ready[0], &state, 1), 1);
    close(ready[0]);
    EXPECT_EQ(state, 'y');

    EXPECT_TRUE(SingleInstance(kName).AlreadyRunning());

    kill(child, SIGKILL);
    int status = 0;
    // SIGKILL takes effect some time after kill returns. Once the child has been waited for, its
    // descriptors are closed and the mark can be taken.
    waitpid(child, &status, 0);
    EXPECT_TRUE(SingleInstance(kName).Held());
}

TEST_F(SingleInstanceTest, FallsBackToAPrivateFolderInTmp)
{
    // A folder that does not exist counts as no runtime folder, which leads to the one in /tmp.
    setenv("XDG_RUNTIME_DIR", (m_folder / "missing").c_str(), 1);
    const std::string folder = GetRuntimeFolder();
    ASSERT_EQ(folder, "/tmp/ks-runtime-" + std::to_string(getuid()));
    struct stat info {};
    ASSERT_EQ(stat(folder.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_TRUE(SingleInstance("ks-fallback-test").Held());
}

// A runtime folder that is not the user's own and private is refused, and the refusal says why;
// the mark is not taken there.
TEST_F(SingleInstanceTest, ForeignOrOpenRuntimeFoldersAreRefused)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root, to give a runtime folder to the user nobody";
    const passwd* nobody = getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    struct Row {
        const char* name;
        mode_t mode;
        bool nobodys;
        const char* why; // the end of the refusal; empty: accepted
    };
    const Row rows[] = {
        {"own", 0700, false, ""},
        {"open", 0777, false, " may be written by other users (mode 0777)"},
        {"group", 0770, false, " may be written by other users (mode 0770)"},
        {"foreign", 0700, true, " belongs to user 65534, not to this user (0)"},
    };
    for (const Row& row : rows) {
        const fs::path folder = m_folder / row.name;
        ASSERT_TRUE(fs::create_directory(folder));
        // The mode given at creation is cut by the umask (0777 becomes 0755 under 022), so chmod
        // sets the exact bits that the row is about.
        ASSERT_EQ(chmod(folder.c_str(), row.mode), 0);
        if (row.nobodys) {
            ASSERT_EQ(chown(folder.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
        }
        setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
        const SingleInstance mark(kName);
        const std::string why = row.why;
        if (why.empty()) {
            EXPECT_TRUE(mark.Held()) << row.name;
            EXPECT_EQ(mark.Refusal(), "") << row.name;
            continue;
        }
        EXPECT_FALSE(mark.Held()) << row.name;
        // A refused mark is neither held nor a sign of another instance; only Refusal tells this
        // case apart.
        EXPECT_FALSE(mark.AlreadyRunning()) << row.name;
        EXPECT_EQ(mark.Refusal(), "the runtime folder " + folder.string() + why) << row.name;
        EXPECT_FALSE(fs::exists(folder / (std::string(kName) + ".lock"))) << row.name;
    }
}

// A runtime folder named through a link of another user's is refused, wherever the link leads:
// the lock file is never made there.
TEST_F(SingleInstanceTest, ARuntimeFolderBehindAnotherUsersLinkIsRefused)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root, to give a link to the user nobody";
    const passwd* nobody = getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    const fs::path privateFolder = m_folder / "roots";
    ASSERT_TRUE(fs::create_directory(privateFolder));
    ASSERT_EQ(chmod(privateFolder.c_str(), 0700), 0);
    const fs::path link = m_folder / "link";
    fs::create_directory_symlink(privateFolder, link);
    // lchown changes the link itself. The folder behind it stays root's with mode 0700, so the
    // link alone is the reason for the refusal.
    ASSERT_EQ(lchown(link.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
    setenv("XDG_RUNTIME_DIR", link.c_str(), 1);
    const SingleInstance mark(kName);
    EXPECT_FALSE(mark.Held());
    EXPECT_EQ(mark.Refusal(), "the runtime folder " + link.string() + " is reached through a link or folder of another user");
    EXPECT_TRUE(fs::is_empty(privateFolder));
}

namespace {

// The refusal of the folder in /tmp for a user who has no account (so that no one else uses
// that folder), in a child process that runs as that user: "ok <folder>" or "refused <why>".
std::string FallbackAs(uid_t uid)
{
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return "no pipe";
    const pid_t child = fork();
    if (child == 0) {
        close(pipeFds[0]);
        // The group goes first: after setuid to an ordinary user the process may no longer change
        // it.
        if (setgid(uid) != 0 || setuid(uid) != 0)
            _exit(1);
        unsetenv("XDG_RUNTIME_DIR");
        std::string why;
        const std::string folder = GetRuntimeFolder(&why);
        const std::string answer = folder.empty() ? "refused " + why : "ok " + folder;
        (void)!write(pipeFds[1], answer.data(), answer.size());
        // Ends the child without exit handlers and without flushing output buffers copied from the
        // parent.
        _exit(0);
    }
    // The loop below ends at end of file, which comes only when no write end is open, the parent's
    // own included.
    close(pipeFds[1]);
    std::string answer;
    char buffer[512];
    ssize_t n;
    while ((n = read(pipeFds[0], buffer, sizeof buffer)) > 0)
        answer.append(buffer, static_cast<std::size_t>(n));
    close(pipeFds[0]);
    ks_test::WaitForExit(child);
    return answer;
}

} // namespace

TEST_F(SingleInstanceTest, AFallbackFolderPlantedInTmpIsRefused)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root, to plant a folder in /tmp for another user";
    // Looks for an id with neither an account nor a folder in /tmp: if 61000 is taken, 61001 is
    // tried next.
    uid_t uid = 61000;
    while (getpwuid(uid) != nullptr || fs::exists("/tmp/ks-runtime-" + std::to_string(uid)))
        ++uid;
    const std::string folder = "/tmp/ks-runtime-" + std::to_string(uid);
    struct Row {
        const char* name;
        uid_t owner;
        mode_t mode;
        std::string answer;
    };
    // Mode 0 means that nothing is planted and the folder has to be made by the child.
    const Row rows[] = {
        {"made", uid, 0, "ok " + folder},
        {"root's", 0, 0700, "refused the runtime folder " + folder + " belongs to user 0, not to this user (" + std::to_string(uid) + ")"},
        {"open", uid, 0777, "refused the runtime folder " + folder + " may be written by other users (mode 0777)"},
    };
    for (const Row& row : rows) {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
        if (row.mode != 0) {
            ASSERT_EQ(mkdir(folder.c_str(), row.mode), 0);
            ASSERT_EQ(chmod(folder.c_str(), row.mode), 0);
            ASSERT_EQ(chown(folder.c_str(), row.owner, row.owner), 0);
        }
        EXPECT_EQ(FallbackAs(uid), row.answer) << row.name;
        if (row.mode == 0) {
            struct stat info {};
            ASSERT_EQ(stat(folder.c_str(), &info), 0);
            // The mask 07777 covers the set-id and sticky bits too, so none of them may be set.
            EXPECT_EQ(info.st_mode & 07777, 0700u);
            EXPECT_EQ(info.st_uid, uid);
        }
        fs::remove_all(folder, ignored);
    }
}
