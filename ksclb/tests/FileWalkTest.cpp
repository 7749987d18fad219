// The writers of the library against another user (nobody) who prepares the folders that root
// works in: links on the way, set-ID programs, stores read through a link, folders to merge into,
// trees deeper than a path may be long, and stores made in folders the writer cannot read.
#include "ksclb/ksclb.h"

#include "TestSupport.h"

#include "ksclb/KSEnv.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace ksclb::test;

namespace {

namespace fs = std::filesystem;

constexpr uid_t kNobody = 65534;
constexpr gid_t kNogroup = 65534;

struct stat Lstat(const std::string& path)
{
    struct stat status {};
    EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
    return status;
}

// A link that the user nobody made.
void NobodysLink(const std::string& target, const std::string& link)
{
    fs::create_symlink(target, link);
    ASSERT_EQ(::lchown(link.c_str(), kNobody, kNogroup), 0);
}

// Calls that make or remove folders refuse a link of another user on the way, before and after
// the last name: root's folder behind it is neither removed nor written.
TEST(FileWalk, FolderCallsRefuseAnotherUsersLinkOnTheWay)
{
    if (!IsRoot())
        GTEST_SKIP() << "needs root and the user nobody";
    TempDir dir;
    dir.MakeDir("rootarea/emptydir");
    ::chmod(dir.File("rootarea").c_str(), 0700);
    NobodysLink(dir.File("rootarea"), dir.File("x"));
    struct Case {
        const char* what;
        int (*call)(const char*);
        const char* name;
        int refused;
    } cases[] = {
        {"fio_rmdir", fio_rmdir, "x/emptydir", -1},
        {"fio_mkdir", fio_mkdir, "x/made", -1},
        {"fio_rmdir_ex", fio_rmdir_ex, "x/emptydir", -1},
        {"fio_CreatePath", fio_CreatePath, "x/made", -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.call(dir.File(c.name).c_str()), c.refused) << c.what;
    EXPECT_TRUE(fs::is_directory(dir.File("rootarea/emptydir")));
    EXPECT_FALSE(fs::exists(dir.File("rootarea/made")));
    // Without the link they do their work.
    EXPECT_EQ(fio_mkdir(dir.File("rootarea/made/").c_str()), 0);
    EXPECT_EQ(fio_rmdir(dir.File("rootarea/made").c_str()), 0);
    EXPECT_FALSE(fs::exists(dir.File("rootarea/made")));
}

bool OnOtherFileSystem(const std::string& a, const std::string& b)
{
    struct stat x {}, y {};
    return ::stat(a.c_str(), &x) == 0 && ::stat(b.c_str(), &y) == 0 && x.st_dev != y.st_dev;
}

// A folder on another file system than the test's (for moves that copy), removed again.
class OtherFileSystemDir {
public:
    OtherFileSystemDir()
    {
        std::string pattern = "/dev/shm/ksclb_XXXXXX";
        if (::mkdtemp(pattern.data()) != nullptr)
            m_path = pattern;
    }
    ~OtherFileSystemDir()
    {
        std::error_code ec;
        if (!m_path.empty())
            fs::remove_all(m_path, ec);
    }
    OtherFileSystemDir(const OtherFileSystemDir&) = delete;
    OtherFileSystemDir& operator=(const OtherFileSystemDir&) = delete;
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
};

// Copies of another user's set-ID program lose its set-ID bits (root owns the copy), as cp's do;
// root's own program keeps them. Every copying entry point.
TEST(FileWalk, CopiesOfAnotherUsersSetIdProgramLoseTheBits)
{
    if (!IsRoot())
        GTEST_SKIP() << "needs root and the user nobody";
    TempDir dir;
    for (const char* folder : {"src", "own", "copy", "tree", "group"})
        dir.MakeDir(folder);
    dir.Write("src/prog", "#!/bin/sh\n");
    ASSERT_EQ(::chown(dir.File("src/prog").c_str(), kNobody, kNogroup), 0);
    ASSERT_EQ(::chmod(dir.File("src/prog").c_str(), 06755), 0);
    dir.Write("own/prog", "#!/bin/sh\n");
    ASSERT_EQ(::chmod(dir.File("own/prog").c_str(), 06755), 0);
    const std::string src = dir.File("src"), own = dir.File("own");
    struct Case {
        const char* what;
        std::string from; // the folder of the program
        std::string copy;
        int (*run)(const std::string& from, const std::string& to);
        mode_t kept;
    } cases[] = {
        {"fio_copy", src, dir.File("copy/prog"),
         [](const std::string& from, const std::string& to) { return fio_copy(from.c_str(), "prog", fs::path(to).parent_path().c_str(), nullptr); },
         0755},
        {"fio_CopyDirectory", src, dir.File("tree/prog"),
         [](const std::string& from, const std::string& to) { return fio_CopyDirectory(fs::path(to).parent_path().c_str(), from.c_str()) == 1 ? 0 : 1; },
         0755},
        {"group copy", src, dir.File("group/prog"),
         [](const std::string& from, const std::string& to) {
             const char* const list[] = {"prog", nullptr};
             return fio_group_operation(from.c_str(), list, fs::path(to).parent_path().c_str(), list, 0, 0, nullptr, nullptr);
         },
         0755},
        {"fio_copy of root's own", own, dir.File("copy/own"),
         [](const std::string& from, const std::string& to) { return fio_copy(from.c_str(), "prog", fs::path(to).parent_path().c_str(), "own"); },
         06755},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(c.run(c.from, c.copy), 0) << c.what;
        const struct stat copy = Lstat(c.copy);
        EXPECT_EQ(copy.st_uid, 0u) << c.what;
        EXPECT_EQ(copy.st_mode & 07777, c.kept) << c.what;
    }
}

// A move to another file system keeps the owner, the group and the times of what it moves, as mv
// does as root, and a set-ID program stays its owner's.
TEST(FileWalk, AMoveToAnotherFileSystemKeepsOwnerGroupAndTimes)
{
    if (!IsRoot())
        GTEST_SKIP() << "needs root and the user nobody";
    TempDir dir;
    OtherFileSystemDir other;
    if (other.Path().empty() || !OnOtherFileSystem(dir.Path(), other.Path()))
        GTEST_SKIP() << "no second file system at /dev/shm";
    const std::string from = other.Path();
    const std::string tree = from + "/tree";
    fs::create_directories(tree + "/sub");
    WriteFile(tree + "/sub/prog", "#!/bin/sh\n");
    WriteFile(from + "/file", "data");
    fs::create_symlink("sub/prog", tree + "/link");
    const time_t past = std::time(nullptr) - 7 * 24 * 3600;
    const struct timespec times[2] = {{past, 0}, {past, 0}};
    for (const std::string& path : {tree + "/sub/prog", from + "/file", tree + "/link", tree + "/sub", tree}) {
        ASSERT_EQ(::fchownat(AT_FDCWD, path.c_str(), kNobody, kNogroup, AT_SYMLINK_NOFOLLOW), 0) << path;
        ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
    }
    ASSERT_EQ(::chmod((tree + "/sub/prog").c_str(), 04755), 0);
    ASSERT_EQ(::utimensat(AT_FDCWD, (tree + "/sub/prog").c_str(), times, 0), 0);
    EXPECT_EQ(fio_move(from.c_str(), "file", dir.Path().c_str(), nullptr), 0);
    EXPECT_EQ(fio_move(from.c_str(), "tree", dir.Path().c_str(), nullptr), 0);
    for (const char* name : {"file", "tree", "tree/sub", "tree/sub/prog", "tree/link"}) {
        const struct stat moved = Lstat(dir.File(name));
        EXPECT_EQ(moved.st_uid, kNobody) << name;
        EXPECT_EQ(moved.st_gid, kNogroup) << name;
        EXPECT_EQ(moved.st_mtime, past) << name;
    }
    EXPECT_EQ(Lstat(dir.File("tree/sub/prog")).st_mode & 07777, 04755u);
    EXPECT_FALSE(fs::exists(tree));
}

// A group copy or move into a folder that exists, with sub-folders of the same names, merges into
// it at every depth: what the target had stays, what the source had is added or replaces.
TEST(FileWalk, GroupOperationsMergeIntoExistingFolders)
{
    TempDir dir;
    const char* const names[] = {"a", nullptr};
    for (const int operation : {0, 1}) {
        const std::string what = operation == 0 ? "copy" : "move";
        const std::string src = dir.MakeDir(what + "-src"), dst = dir.MakeDir(what + "-dst");
        dir.Write(what + "-src/a/b/new.txt", "new");
        dir.Write(what + "-src/a/b/both.txt", "source");
        dir.Write(what + "-dst/a/b/old.txt", "old");
        dir.Write(what + "-dst/a/b/both.txt", "target");
        EXPECT_EQ(fio_group_operation(src.c_str(), names, dst.c_str(), names, operation, 0, nullptr, nullptr), 0) << what;
        EXPECT_EQ(dir.Read(what + "-dst/a/b/new.txt"), "new") << what;
        EXPECT_EQ(dir.Read(what + "-dst/a/b/old.txt"), "old") << what;
        EXPECT_EQ(dir.Read(what + "-dst/a/b/both.txt"), "source") << what;
        EXPECT_EQ(fs::exists(dir.File(what + "-src/a")), operation == 0) << what;
    }
}

// The counts of a tree deeper than a path may be long are whole.
TEST(FileWalk, FolderCountsReachAnyDepth)
{
    TempDir dir;
    const std::string name(200, 'd');
    int folder = ::open(dir.Path().c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(folder, 0);
    constexpr int kDepth = 30; // 30 * 201 characters: far beyond PATH_MAX
    for (int i = 0; i < kDepth; ++i) {
        ASSERT_EQ(::mkdirat(folder, name.c_str(), 0755), 0);
        const int next = ::openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY);
        ::close(folder);
        folder = next;
        ASSERT_GE(folder, 0);
    }
    const int file = ::openat(folder, "f", O_WRONLY | O_CREAT, 0644);
    ASSERT_EQ(::write(file, "12345", 5), 5);
    ::close(file);
    ::close(folder);
    unsigned long long bytes = 0;
    long folders = 0, files = 0, total = 0;
    EXPECT_EQ(fio_GetFolderInfo(dir.Path().c_str(), 1, &bytes, &folders, &files, &total), 1);
    EXPECT_EQ(folders, kDepth);
    EXPECT_EQ(files, 1);
    EXPECT_EQ(total, kDepth + 1);
    EXPECT_EQ(bytes, 5u);
    EXPECT_EQ(fio_GetFolderSize(dir.Path().c_str(), 1), 5.0);
    EXPECT_EQ(fio_GetFolderInfo(dir.File("none").c_str(), 1, &bytes, &folders, &files, &total), 0);
}

// A cache writes what it read only into the file it read: not into a new file after the file it
// read (through a link) is gone, nor into another file that has the name now.
TEST(FileWalk, CachesWriteOnlyIntoTheFileTheyRead)
{
    TempDir dir;
    const std::string secret = dir.Write("secret.ini", "[s]\npassword=root\n");
    ::chmod(secret.c_str(), 0600);
    struct Case {
        const char* what;
        bool throughLink;
    } cases[] = {{"read through a link that goes", true}, {"file replaced by another", false}};
    for (const Case& c : cases) {
        const std::string name = c.throughLink ? "link.ini" : "plain.ini";
        const std::string path = dir.File(name);
        if (c.throughLink)
            fs::create_symlink(secret, path);
        else
            WriteFile(path, "[s]\nk=1\n");
        // mini_open and mini_close
        MINI_HANDLE h = mini_open(dir.Path().c_str(), name.c_str(), 0);
        ASSERT_NE(h, nullptr) << c.what;
        ASSERT_EQ(mini_write_string(h, "s", "n", "v"), 0) << c.what;
        // Renamed aside (not removed), so that the new file cannot get its inode number.
        fs::rename(path, path + ".read");
        if (!c.throughLink)
            WriteFile(path, "[other]\n");
        EXPECT_EQ(mini_close(&h), 0) << c.what;
        EXPECT_EQ(fs::exists(path), !c.throughLink) << c.what;
        if (!c.throughLink) {
            EXPECT_EQ(ReadFile(path), "[other]\n") << c.what;
        }
        fs::remove(path);
        // The env reader and its writer.
        if (c.throughLink)
            fs::create_symlink(secret, path);
        else
            WriteFile(path, "[s]\n  k = 1\n");
        KS::CKSEnv* env = KS::CKSEnv::CreateEnv(0, nullptr);
        EXPECT_EQ(env->ReadFile(path.c_str(), KS::CKSEnv::ENV_READ_AUTO), KS::KSENV_OK) << c.what;
        fs::remove(path + ".read");
        fs::rename(path, path + ".read");
        if (!c.throughLink)
            WriteFile(path, "[other]\n");
        EXPECT_FALSE(env->WriteFile(path.c_str(), true)) << c.what;
        KS::CKSEnv::DestroyEnv(env, false);
        EXPECT_EQ(fs::exists(path), !c.throughLink) << c.what;
        fs::remove(path);
    }
    EXPECT_EQ(ReadFile(secret), "[s]\npassword=root\n");
    // The file it read is written as ever, also more than once.
    const std::string plain = dir.Write("again.ini", "[s]\nk=1\n");
    MINI_HANDLE h = mini_open(dir.Path().c_str(), "again.ini", 0);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(mini_write_string(h, "s", "k", "2"), 0);
    EXPECT_EQ(mini_update_file(h), 1);
    EXPECT_EQ(mini_write_string(h, "s", "k", "3"), 0);
    EXPECT_EQ(mini_close(&h), 1);
    EXPECT_NE(ReadFile(plain).find("k=3"), std::string::npos);
}

int WriteManyAsNobody(const std::string& path)
{
    constexpr int kThreads = 8, kWrites = 25;
    std::vector<std::thread> threads;
    std::vector<int> failures(kThreads, 0);
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kWrites; ++i) {
                const std::string key = "k" + std::to_string(t) + "_" + std::to_string(i);
                if (ini_write_string(path.c_str(), "s", key.c_str(), "v") != 0)
                    ++failures[t];
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    int failed = 0;
    for (const int f : failures)
        failed += f;
    return failed == 0 ? 0 : 1;
}

// Writers that create one store together in a folder they may write but not read lose no update.
TEST(FileWalk, AStoreMadeInAFolderTheWriterCannotReadLosesNoUpdate)
{
    if (!IsRoot())
        GTEST_SKIP() << "needs root and the user nobody";
    TempDir dir;
    ::chmod(dir.Path().c_str(), 0755);
    const std::string folder = dir.MakeDir("dropbox");
    ASSERT_EQ(::chmod(folder.c_str(), 0733), 0);
    const std::string store = folder + "/shared.ini";
    ASSERT_EQ(RunAsOtherUser(WriteManyAsNobody, store), 0);
    const std::string text = ReadFile(store);
    int keys = 0;
    for (std::size_t at = text.find("\nk"); at != std::string::npos; at = text.find("\nk", at + 1))
        ++keys;
    EXPECT_EQ(keys, 8 * 25);
}

} // namespace

// The log is opened as every writer opens a file: not through another user's link, never on a
// named pipe (which would hold the report for good); the report then goes unlogged.
TEST(FileWalkLog, IsNeverAnotherUsersLinkOrAPipe)
{
    if (!InChild()) {
        if (!IsRoot())
            GTEST_SKIP() << "needs root and the user nobody";
        for (const bool pipe : {false, true}) {
            SuiteSetup setup("[System]\nKsLog=1\n");
            const std::string secret = setup.Dir().Write("secret.txt", "root's");
            ::chmod(secret.c_str(), 0600);
            const struct timespec old[2] = {{std::time(nullptr) - 3 * 24 * 3600, 0}, {std::time(nullptr) - 3 * 24 * 3600, 0}};
            ASSERT_EQ(::utimensat(AT_FDCWD, secret.c_str(), old, 0), 0);
            if (pipe)
                ASSERT_EQ(::mkfifo(setup.LogPath().c_str(), 0666), 0);
            else
                NobodysLink(secret, setup.LogPath());
            const ChildResult child = setup.Run();
            EXPECT_TRUE(child.Passed()) << child.output;
            EXPECT_EQ(ReadFile(secret), "root's");
            EXPECT_EQ(Lstat(setup.LogPath()).st_mode & S_IFMT, pipe ? S_IFIFO : S_IFLNK);
        }
        return;
    }
    ks_error_setname("p");
    ks_error("report", nullptr, nullptr, "a.cpp", 1);
}
