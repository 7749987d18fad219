// Files and folders among other users: removing a tree that another user changes meanwhile, and
// opening files to write where others may put pipes, folders and links.
#include "ksclb/ksclb.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace ksclb::test;
using platform::file::testing::GiveTreeToNobody;
using platform::file::testing::OtherUser;

namespace {

namespace fs = std::filesystem;

const uid_t kNobody = platform::file::testing::NobodyUser();

std::size_t CountFiles(const std::string& folder)
{
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

constexpr int kSubFolders = 200;

// Renames each sub-folder "d<i>" of the tree, from the last to the first, and puts a link to
// `outside` in its place: one round of the other user's.
void SwapSubFolder(const std::string& tree, const std::string& outside, int round)
{
    const int i = kSubFolders - 1 - round;
    const std::string sub = tree + "/d" + std::to_string(i);
    ::rename(sub.c_str(), (tree + "/m" + std::to_string(i)).c_str());
    ::symlink(outside.c_str(), sub.c_str());
}

} // namespace

// Root removes a tree of another user's; that user swaps its sub-folders for links to a folder
// of root's while the removal runs. The link goes as a link, root's folder keeps every file.
TEST(FioShared, RemovingATreeNeverFollowsALinkSwappedIn)
{
    if (!IsRoot())
        GTEST_SKIP() << "the other user is made by dropping root's rights";
    TempDir dir;
    ::chmod(dir.Path().c_str(), 0755);
    const std::string outside = dir.MakeDir("roots");
    for (int i = 0; i < 200; ++i)
        dir.Write("roots/keep" + std::to_string(i), "root's");
    // The ways in: fio_rmdir_ex, the group delete and the temporary folder's removal.
    const int kWays = 3;
    for (int round = 0; round < 6; ++round) {
        const int way = round % kWays;
        SCOPED_TRACE(way);
        setenv("TMPDIR", dir.Path().c_str(), 1);
        const std::string tree = dir.File("tree" + std::to_string(round));
        for (int i = 0; i < kSubFolders; ++i) {
            for (int j = 0; j < 10; ++j)
                WriteFile(tree + "/d" + std::to_string(i) + "/f" + std::to_string(j), "x");
        }
        GiveTreeToNobody(tree);
        OtherUser other(kSubFolders, [&](int i) { SwapSubFolder(tree, outside, i); });
        ASSERT_TRUE(other.Started());
        const std::string name = "tree" + std::to_string(round);
        const char* names[] = {name.c_str(), nullptr};
        if (way == 0)
            fio_rmdir_ex(tree.c_str());
        else if (way == 1)
            fio_group_operation(dir.Path().c_str(), names, nullptr, nullptr, 2, 0, nullptr, nullptr);
        else
            fio_DeleteTempDirectory(tree.c_str());
        EXPECT_EQ(other.Finish(), 0);
        unsetenv("TMPDIR");
        ASSERT_EQ(CountFiles(outside), 200u);
        EXPECT_TRUE(fs::is_directory(outside));
    }
}

// Opening to write (2), to append (4) and to write with a header (34) never waits for a named
// pipe, never writes a folder or a device, and follows a link only by the suite's link rule.
TEST(FioShared, WritersOpenOnlyRegularFilesAndTrustedLinks)
{
    TempDir dir;
    ASSERT_EQ(::mkfifo(dir.File("pipe").c_str(), 0600), 0);
    dir.MakeDir("folder");
    ASSERT_EQ(::symlink("/dev/null", dir.File("device").c_str()), 0);
    const std::string victim = dir.Write("victim", "root's own");
    const std::string shared = dir.MakeDir("shared");
    ::chmod(dir.Path().c_str(), 0755);
    ::chmod(shared.c_str(), 01777);
    ASSERT_EQ(::symlink(victim.c_str(), (shared + "/planted").c_str()), 0);
    const bool foreign = IsRoot() && ::lchown((shared + "/planted").c_str(), kNobody, kNobody) == 0;
    const std::string mine = dir.Write("mine", "");
    ASSERT_EQ(::symlink(mine.c_str(), dir.File("own-link").c_str()), 0);
    struct Case {
        std::string name;
        bool opens;
    };
    ASSERT_EQ(::symlink(dir.File("made").c_str(), dir.File("dangling").c_str()), 0);
    std::vector<Case> cases = {{"pipe", false},    {"folder", false},  {"device", false},
                               {"new", true},      {"own-link", true}, {"dangling", true}};
    if (foreign)
        cases.push_back({"shared/planted", false});
    for (const int flags : {2, 4, 34}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name + " " + std::to_string(flags));
            FIO_HANDLE h = fio_open(dir.Path().c_str(), c.name.c_str(), flags);
            EXPECT_EQ(h != nullptr, c.opens);
            if (h != nullptr) {
                EXPECT_EQ(fio_putstring(h, "written", 7), 0);
                EXPECT_EQ(fio_close(h), 0);
            }
        }
    }
    EXPECT_EQ(ReadFile(mine), "1.1  @ksINTEL   written"); // written, appended to, written again
    EXPECT_EQ(ReadFile(dir.File("new")), "1.1  @ksINTEL   written");
    EXPECT_TRUE(fs::is_symlink(dir.File("own-link")));
    EXPECT_TRUE(fs::is_symlink(dir.File("dangling")));
    EXPECT_EQ(ReadFile(dir.File("made")), "1.1  @ksINTEL   written"); // made where the link points
    EXPECT_TRUE(fs::is_fifo(dir.File("pipe")));
    EXPECT_TRUE(fs::is_empty(dir.File("folder")));
    if (!foreign)
        GTEST_SKIP() << "another user's link needs root (lchown)";
    EXPECT_EQ(ReadFile(victim), "root's own");
}

// Every mode that can write takes the link rule, the update modes (read 9, write 10, append 12,
// read with a header 41) as well: another user's link in a shared folder is refused, whatever
// file it names; an own link is followed. Reading and updating open only a file that exists.
TEST(FioShared, UpdateModesTakeTheLinkRule)
{
    TempDir dir;
    const std::string victim = dir.Write("victim", "root's own");
    const std::string shared = dir.MakeDir("shared");
    ::chmod(dir.Path().c_str(), 0755);
    ::chmod(shared.c_str(), 01777);
    ASSERT_EQ(::symlink(victim.c_str(), (shared + "/out.dat").c_str()), 0);
    const bool foreign = IsRoot() && ::lchown((shared + "/out.dat").c_str(), kNobody, kNobody) == 0;
    const std::string mine = dir.Write("mine", "1.1  @ksINTEL   mine");
    ASSERT_EQ(::symlink(mine.c_str(), dir.File("own-link").c_str()), 0);
    struct Case {
        std::string name;
        int flags;
        bool opens;
    };
    std::vector<Case> cases;
    for (const int flags : {9, 10, 12, 41}) {
        cases.push_back({"own-link", flags, true});
        cases.push_back({"missing" + std::to_string(flags), flags, flags == 10 || flags == 12});
        if (foreign)
            cases.push_back({"shared/out.dat", flags, false});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name + " " + std::to_string(c.flags));
        FIO_HANDLE h = fio_open(dir.Path().c_str(), c.name.c_str(), c.flags);
        EXPECT_EQ(h != nullptr, c.opens);
        if (h != nullptr) {
            EXPECT_EQ(fio_seek(h, 0, 2), 0);
            EXPECT_EQ(fio_putstring(h, "OWNED", 0), 0);
            EXPECT_EQ(fio_close(h), 0);
        }
    }
    EXPECT_TRUE(fs::is_symlink(dir.File("own-link")));
    EXPECT_EQ(ReadFile(victim), "root's own");
    if (!foreign)
        GTEST_SKIP() << "another user's link needs root (lchown)";
}
