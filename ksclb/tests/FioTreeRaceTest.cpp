// Folder work of root's in folders another user can write: that user swaps names for links to
// root's files and folders from a second process, a fixed number of times, while root copies,
// removes, moves or changes attributes. Nothing of root's outside the tree changes, and no
// contents of root's arrive where that user can read them.
#include "ksclb/ksclb.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace ksclb::test;
using platform::file::testing::GiveTreeToNobody;
using platform::file::testing::OtherUser;

namespace {

namespace fs = std::filesystem;

const uid_t kNobody = platform::file::testing::NobodyUser();
constexpr int kEntries = 100;
// The swaps of the other user in the races that swap one name back and forth.
constexpr int kSwaps = 100000;
const std::string kSecret = "root's secret";

// Every entry below the folder: its kind, mode and contents.
std::map<std::string, std::string> Snapshot(const std::string& folder)
{
    std::map<std::string, std::string> entries;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        struct stat status {};
        ::lstat(entry.path().c_str(), &status);
        std::string text = std::to_string(status.st_mode);
        if (S_ISREG(status.st_mode))
            text += " " + ReadFile(entry.path().string());
        entries[entry.path().string()] = text;
    }
    return entries;
}

// Whether any regular file below the folder holds root's secret.
bool HoldsSecret(const std::string& folder)
{
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        if (it->is_regular_file(ec) && !it->is_symlink(ec) && ReadFile(it->path().string()) == kSecret)
            return true;
    }
    return false;
}

// Renames `name` in `folder` aside and puts a link to `to` in its place.
void SwapForLink(const std::string& folder, const std::string& name, const std::string& to)
{
    const std::string path = folder + "/" + name;
    ::rename(path.c_str(), (path + ".aside").c_str());
    ::symlink(to.c_str(), path.c_str());
}

// A setting of root's: a folder only root may enter, with a secret file and a sub-folder, beside
// a folder of the other user's.
struct Setting {
    TempDir dir;
    std::string Write(const std::string& name, const std::string& text) const { return dir.Write(name, text); }
    std::string rootOnly;
    std::string secret;
    std::string user;
    Setting()
    {
        ::chmod(dir.Path().c_str(), 0755);
        rootOnly = dir.MakeDir("root-only");
        secret = dir.Write("root-only/secret", kSecret);
        ::chmod(secret.c_str(), 0600);
        dir.Write("root-only/folder/kept", "kept");
        ::chmod(rootOnly.c_str(), 0700);
        user = dir.MakeDir("user");
        ::chown(user.c_str(), kNobody, kNobody);
    }
};

// A tree of the other user's below `folder`/tree: kEntries files "f<i>" (mode 0444) and
// folders "d<i>" with a file each.
std::string MakeUserTree(const std::string& folder)
{
    const std::string tree = folder + "/tree";
    for (int i = 0; i < kEntries; ++i) {
        WriteFile(tree + "/f" + std::to_string(i), "user's");
        ::chmod((tree + "/f" + std::to_string(i)).c_str(), 0444);
        WriteFile(tree + "/d" + std::to_string(i) + "/g", "user's");
    }
    GiveTreeToNobody(tree);
    return tree;
}

} // namespace

// fio_RemoveFileAttributes over a tree whose folders the other user swaps, one after the other,
// for links to a folder of root's read-only files of the same names and back: root's modes stay
// as they were.
TEST(FioTreeRace, ClearingReadOnlyChangesOnlyTheObjectsItLookedAt)
{
    if (!IsRoot())
        GTEST_SKIP() << "the other user is made by dropping root's rights";
    Setting setting;
    constexpr int kFolders = 10;
    const std::string tree = setting.user + "/tree";
    for (int i = 0; i < 50; ++i) {
        const std::string file = setting.Write("root-only/folder/f" + std::to_string(i), "root's");
        ::chmod(file.c_str(), 0400);
        for (int k = 0; k < kFolders; ++k)
            WriteFile(tree + "/d" + std::to_string(k) + "/f" + std::to_string(i), "user's");
    }
    GiveTreeToNobody(tree);
    const auto before = Snapshot(setting.rootOnly);
    OtherUser other(kSwaps, [&](int i) {
        const std::string name = "d" + std::to_string(i % kFolders);
        const std::string folder = tree + "/" + name;
        if ((i / kFolders) % 2 == 0) {
            SwapForLink(tree, name, setting.rootOnly + "/folder");
        } else {
            ::unlink(folder.c_str()); // a folder is not renamed over a link
            ::rename((folder + ".aside").c_str(), folder.c_str());
        }
    });
    ASSERT_TRUE(other.Started());
    for (int call = 0; call < 200; ++call)
        fio_RemoveFileAttributes(tree.c_str(), 1);
    EXPECT_EQ(other.Finish(), 0);
    EXPECT_EQ(Snapshot(setting.rootOnly), before);
}

// fio_CopyDirectory and the group copy from the other user's tree, into a folder of that
// user's: source entries swapped for links to root's secret arrive as links at most, and
// target folders swapped for links never lead root's copy into root's folder.
TEST(FioTreeRace, CopyingATreeNeverFollowsALinkSwappedIn)
{
    if (!IsRoot())
        GTEST_SKIP() << "the other user is made by dropping root's rights";
    Setting setting;
    const auto before = Snapshot(setting.rootOnly);
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        const std::string folder = setting.user + "/r" + std::to_string(round);
        const std::string tree = MakeUserTree(folder);
        const std::string target = folder + "/target";
        ::mkdir(target.c_str(), 0755);
        ::chown(target.c_str(), kNobody, kNobody);
        const bool group = round % 2 == 1;
        OtherUser other(kEntries, [&](int i) {
            const int n = kEntries - 1 - i;
            SwapForLink(tree, "f" + std::to_string(n), setting.secret);
            SwapForLink(tree, "d" + std::to_string(n), setting.rootOnly);
            SwapForLink(target, "d" + std::to_string(i), setting.rootOnly + "/folder");
        });
        ASSERT_TRUE(other.Started());
        if (group) {
            const char* names[] = {"tree", nullptr};
            const char* to[] = {"target/copy", nullptr};
            fio_group_operation(folder.c_str(), names, folder.c_str(), to, 0, 0, nullptr, nullptr);
        } else {
            fio_CopyDirectory(target.c_str(), tree.c_str());
        }
        EXPECT_EQ(other.Finish(), 0);
        EXPECT_FALSE(HoldsSecret(target));
        ASSERT_EQ(Snapshot(setting.rootOnly), before);
    }
}

// fio_DeleteTempDirectory under a temporary folder the other user can write: a folder on the
// way is swapped for a link to root's folder (with the same folders below it) and back while
// root removes the folders deep below it; root's folder keeps everything.
TEST(FioTreeRace, RemovingATemporaryFolderStaysInTheTemporaryFolder)
{
    if (!IsRoot())
        GTEST_SKIP() << "the other user is made by dropping root's rights";
    Setting setting;
    constexpr int kFolders = 200;
    std::string deep;
    for (int level = 0; level < 40; ++level)
        deep += "/x";
    const std::string parent = setting.user + "/p";
    for (int i = 0; i < kFolders; ++i) {
        WriteFile(parent + deep + "/folder" + std::to_string(i) + "/kept", "user's");
        WriteFile(setting.rootOnly + deep + "/folder" + std::to_string(i) + "/kept", "root's");
    }
    GiveTreeToNobody(setting.user);
    const auto before = Snapshot(setting.rootOnly);
    setenv("TMPDIR", setting.user.c_str(), 1);
    OtherUser other(kSwaps, [&](int i) {
        if (i % 2 == 0) {
            SwapForLink(setting.user, "p", setting.rootOnly);
        } else {
            ::unlink(parent.c_str()); // a folder is not renamed over a link
            ::rename((parent + ".aside").c_str(), parent.c_str());
        }
    });
    ASSERT_TRUE(other.Started());
    for (int i = 0; i < kFolders; ++i)
        fio_DeleteTempDirectory((parent + deep + "/folder" + std::to_string(i)).c_str());
    EXPECT_EQ(other.Finish(), 0);
    unsetenv("TMPDIR");
    EXPECT_EQ(Snapshot(setting.rootOnly), before);
}

// A move to another file system of a file in a folder that the other user swaps for a link to
// root's folder: root's file stays where it is.
TEST(FioTreeRace, AMoveToAnotherFileSystemNeverTakesRootsFile)
{
    if (!IsRoot())
        GTEST_SKIP() << "the other user is made by dropping root's rights";
    Setting setting;
    std::string other = "/dev/shm/ksclb_XXXXXX";
    if (::mkdtemp(other.data()) == nullptr)
        GTEST_SKIP() << "no second file system at /dev/shm";
    const auto before = Snapshot(setting.rootOnly);
    for (int round = 0; round < 20; ++round) {
        const std::string folder = setting.user + "/m" + std::to_string(round);
        WriteFile(folder + "/secret", "user's");
        GiveTreeToNobody(folder);
        OtherUser user(1, [&](int) { SwapForLink(setting.user, "m" + std::to_string(round), setting.rootOnly); });
        ASSERT_TRUE(user.Started());
        fio_move(folder.c_str(), "secret", other.c_str(), ("moved" + std::to_string(round)).c_str());
        EXPECT_EQ(user.Finish(), 0);
        ASSERT_EQ(Snapshot(setting.rootOnly), before);
    }
    std::error_code ec;
    fs::remove_all(other, ec);
}

// fio_CreatePath follows a link of another user's nowhere: nothing is made in root's folder.
TEST(FioTreeRace, CreatingAPathRefusesAnotherUsersLink)
{
    if (!IsRoot())
        GTEST_SKIP() << "another user's link needs root (lchown)";
    Setting setting;
    const std::string link = setting.user + "/b";
    ASSERT_EQ(::symlink(setting.rootOnly.c_str(), link.c_str()), 0);
    ASSERT_EQ(::lchown(link.c_str(), kNobody, kNobody), 0);
    const auto before = Snapshot(setting.rootOnly);
    EXPECT_EQ(fio_CreatePath((link + "/c").c_str()), -1);
    EXPECT_EQ(Snapshot(setting.rootOnly), before);
}
