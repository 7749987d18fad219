// Folders and trees on descriptors: copies keep what the source is (bytes, holes, permission
// bits, links as links), trees of any depth are copied and removed within a small limit of open
// files, and paths are walked by the link rule.
#include "platform/file/FileTree.h"

#include "platform/file/testing/OtherUser.h"
#include "platform/win/tests/ProcessTestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using platform::file::CopyEntryAt;
using platform::file::CopyPlacement;
using platform::file::CopyTreeContents;
using platform::file::FileDescriptor;

const uid_t kNobody = platform::file::testing::NobodyUser();

void WriteText(const fs::path& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

mode_t ModeOf(const fs::path& path)
{
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0 ? status.st_mode & 07777 : 0;
}

FileDescriptor OpenDir(const fs::path& path)
{
    return FileDescriptor(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

// Runs fn in a forked process: its result as the exit code, -1 when it did not end normally.
int InChild(const std::function<int()>& fn)
{
    const pid_t pid = ::fork();
    if (pid == 0)
        ::_exit(fn());
    return pid > 0 ? ks_test::WaitForExit(pid) : -1;
}

constexpr int kDepth = 1500;

// Makes `depth` folders "d" each inside the last below `top`, with a file "f" at the bottom,
// walking on descriptors (the whole path would pass PATH_MAX with longer names).
bool MakeDeepTree(const fs::path& top, int depth)
{
    FileDescriptor current = OpenDir(top);
    for (int level = 0; level < depth && current.Get() >= 0; ++level) {
        if (::mkdirat(current.Get(), "d", 0755) != 0)
            return false;
        current.Reset(::openat(current.Get(), "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    }
    FileDescriptor bottom(::openat(current.Get(), "f", O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
    return bottom.Get() >= 0 && ::write(bottom.Get(), "bottom", 6) == 6;
}

// The depth of the chain of folders "d" below `top` and the text of the file at its bottom.
int DeepTreeDepth(const fs::path& top, std::string& bottom)
{
    FileDescriptor current = OpenDir(top);
    int depth = 0;
    for (;;) {
        FileDescriptor next(::openat(current.Get(), "d", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (next.Get() < 0)
            break;
        current = std::move(next);
        ++depth;
    }
    FileDescriptor file(::openat(current.Get(), "f", O_RDONLY | O_CLOEXEC));
    char text[16] = {};
    const ssize_t n = file.Get() >= 0 ? ::read(file.Get(), text, sizeof text) : -1;
    bottom.assign(text, n > 0 ? static_cast<std::size_t>(n) : 0);
    return depth;
}

void LimitOpenFiles(rlim_t count)
{
    const rlimit limit{count, count};
    ::setrlimit(RLIMIT_NOFILE, &limit);
}

} // namespace

// A tree 1,500 folders deep is copied and removed by a process that may hold 256 files open.
TEST(FileTree, DeepTreesAreCopiedAndRemovedWithinAFewDescriptors)
{
    ks_test::TempFolder temp("ks-tree-deep");
    const fs::path source = temp.Path() / "source";
    const fs::path target = temp.Path() / "target";
    fs::create_directory(source);
    fs::create_directory(target);
    ASSERT_TRUE(MakeDeepTree(source, kDepth));
    const int copied = InChild([&] {
        LimitOpenFiles(256);
        const FileDescriptor from = OpenDir(source);
        const FileDescriptor to = OpenDir(target);
        const auto result = CopyTreeContents(from.Get(), to.Get(), CopyPlacement::Replace);
        return result.error == 0 && result.fileError == 0 ? 0 : 1;
    });
    EXPECT_EQ(copied, 0);
    std::string bottom;
    EXPECT_EQ(DeepTreeDepth(target, bottom), kDepth);
    EXPECT_EQ(bottom, "bottom");
    for (const fs::path& tree : {source, target}) {
        SCOPED_TRACE(tree.string());
        const int removed = InChild([&] {
            LimitOpenFiles(256);
            const FileDescriptor parent = OpenDir(temp.Path());
            return platform::file::RemoveTreeAt(parent.Get(), tree.filename().string()) == 0 ? 0 : 1;
        });
        EXPECT_EQ(removed, 0);
        EXPECT_FALSE(fs::exists(tree));
    }
}

namespace {

struct CopyCase {
    const char* what;
    std::function<void(const fs::path& source, const fs::path& target)> make; // "item" in each
    int error;                                                                // of the copy
    std::function<void(const fs::path& copy)> check;
};

// A file of 1 GiB with 8 KiB of data at its start and at its end.
void MakeSparse(const fs::path& path)
{
    FileDescriptor fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
    const std::string data(8192, 's');
    ASSERT_EQ(::pwrite(fd.Get(), data.data(), data.size(), 0), 8192);
    ASSERT_EQ(::pwrite(fd.Get(), data.data(), data.size(), (1LL << 30) - 8192), 8192);
}

} // namespace

TEST(FileTree, CopiesKeepWhatTheSourceIs)
{
    const std::vector<CopyCase> cases = {
        {"the source's permission bits over an existing file",
         [](const fs::path& s, const fs::path& t) {
             WriteText(s / "item", "new");
             ::chmod((s / "item").c_str(), 0755);
             WriteText(t / "item", "old");
             ::chmod((t / "item").c_str(), 0600);
         },
         0,
         [](const fs::path& c) {
             EXPECT_EQ(ks_test::ReadFile(c), "new");
             EXPECT_EQ(ModeOf(c), 0755u);
         }},
        {"a new file with the source's bits",
         [](const fs::path& s, const fs::path&) {
             WriteText(s / "item", "x");
             ::chmod((s / "item").c_str(), 0640);
         },
         0, [](const fs::path& c) { EXPECT_EQ(ModeOf(c), 0640u); }},
        {"holes stay holes",
         [](const fs::path& s, const fs::path&) { MakeSparse(s / "item"); },
         0,
         [](const fs::path& c) {
             struct stat status {};
             ASSERT_EQ(::stat(c.c_str(), &status), 0);
             EXPECT_EQ(status.st_size, 1LL << 30);
             EXPECT_LT(status.st_blocks * 512, 1LL << 20);
             std::ifstream in(c, std::ios::binary);
             in.seekg((1LL << 30) - 1);
             EXPECT_EQ(in.get(), 's');
         }},
        {"a link as a link",
         [](const fs::path& s, const fs::path&) { fs::create_symlink("/etc/hostname", s / "item"); },
         0,
         [](const fs::path& c) {
             ASSERT_TRUE(fs::is_symlink(c));
             EXPECT_EQ(fs::read_symlink(c), "/etc/hostname");
         }},
        {"a named pipe is refused",
         [](const fs::path& s, const fs::path&) { ::mkfifo((s / "item").c_str(), 0644); },
         EINVAL, [](const fs::path& c) { EXPECT_FALSE(fs::exists(fs::symlink_status(c))); }},
        {"a folder whole, with its mode",
         [](const fs::path& s, const fs::path&) {
             fs::create_directories(s / "item/sub");
             WriteText(s / "item/sub/file", "deep");
             ::chmod((s / "item").c_str(), 0750);
         },
         0,
         [](const fs::path& c) {
             EXPECT_EQ(ks_test::ReadFile(c / "sub/file"), "deep");
             EXPECT_EQ(ModeOf(c), 0750u);
         }},
        {"a folder never over one that is there",
         [](const fs::path& s, const fs::path& t) {
             fs::create_directories(s / "item");
             WriteText(s / "item/file", "new");
             fs::create_directories(t / "item");
             WriteText(t / "item/old", "old");
         },
         EEXIST,
         [](const fs::path& c) {
             EXPECT_EQ(ks_test::ReadFile(c / "old"), "old");
             EXPECT_FALSE(fs::exists(c / "file"));
         }},
    };
    for (const CopyCase& c : cases) {
        SCOPED_TRACE(c.what);
        ks_test::TempFolder temp("ks-tree-copy");
        const fs::path source = temp.Path() / "source";
        const fs::path target = temp.Path() / "target";
        fs::create_directory(source);
        fs::create_directory(target);
        c.make(source, target);
        const FileDescriptor from = OpenDir(source);
        const FileDescriptor to = OpenDir(target);
        EXPECT_EQ(CopyEntryAt(from.Get(), "item", to.Get(), "item", CopyPlacement::Replace, false), c.error);
        c.check(target / "item");
        // Nothing else is left in the target (no sibling).
        EXPECT_LE(std::distance(fs::directory_iterator(target), fs::directory_iterator()), 1);
    }
}

// A user copies a tree whose folders the user may not write (0555): the contents arrive and the
// folders take that mode after them.
TEST(FileTree, AReadOnlySourceFolderIsCopiedWhole)
{
    ks_test::TempFolder temp("ks-tree-readonly");
    ::chmod(temp.Path().c_str(), 0755);
    const fs::path source = temp.Path() / "source";
    const fs::path target = temp.Path() / "target";
    fs::create_directories(source / "locked/inner");
    WriteText(source / "locked/inner/file", "inside");
    WriteText(source / "locked/file", "inside too");
    ::chmod((source / "locked/inner").c_str(), 0555);
    ::chmod((source / "locked").c_str(), 0555);
    fs::create_directory(target);
    if (::geteuid() == 0)
        ::chown(target.c_str(), kNobody, kNobody);
    const int result = platform::file::testing::RunAsNobody([&] {
        const FileDescriptor from = OpenDir(source);
        const FileDescriptor to = OpenDir(target);
        const auto copied = CopyTreeContents(from.Get(), to.Get(), CopyPlacement::Replace);
        return copied.error == 0 && copied.fileError == 0 ? 0 : 1;
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(ks_test::ReadFile(target / "locked/inner/file"), "inside");
    EXPECT_EQ(ks_test::ReadFile(target / "locked/file"), "inside too");
    EXPECT_EQ(ModeOf(target / "locked"), 0555u);
    EXPECT_EQ(ModeOf(target / "locked/inner"), 0555u);
    for (const fs::path& tree : {source, target}) {
        ::chmod((tree / "locked").c_str(), 0755);
        ::chmod((tree / "locked/inner").c_str(), 0755);
    }
}

// A copy into a folder below its own source is refused before anything is made.
TEST(FileTree, AFolderIsNeverCopiedIntoItself)
{
    ks_test::TempFolder temp("ks-tree-self");
    fs::create_directories(temp.Path() / "a/b/c");
    const FileDescriptor from = OpenDir(temp.Path() / "a");
    const FileDescriptor to = OpenDir(temp.Path() / "a/b/c");
    EXPECT_EQ(CopyTreeContents(from.Get(), to.Get(), CopyPlacement::Replace).error, EINVAL);
    EXPECT_TRUE(fs::is_empty(temp.Path() / "a/b/c"));
}

// Making the folders of a path: each missing one is made; a link on the way is followed only by
// the link rule.
TEST(FileTree, CreatingAPathFollowsOnlyTrustedLinks)
{
    ks_test::TempFolder temp("ks-tree-path");
    ::chmod(temp.Path().c_str(), 0755);
    const fs::path root = temp.Path();
    fs::create_directory(root / "victim");
    fs::create_directory(root / "mine");
    fs::create_symlink(root / "mine", root / "own-link");
    fs::create_symlink(root / "victim", root / "foreign-link");
    const bool foreign = ::geteuid() == 0 && ::lchown((root / "foreign-link").c_str(), kNobody, kNobody) == 0;
    struct Case {
        std::string path;
        int result;
        fs::path made;
    };
    std::vector<Case> cases = {
        {(root / "new/a/b").string(), 0, root / "new/a/b"},
        {(root / "new/a/b").string(), EEXIST, root / "new/a/b"},
        {(root / "own-link/x/y").string(), 0, root / "mine/x/y"},
        {(root / "victim").string(), EEXIST, root / "victim"},
    };
    WriteText(root / "file", "");
    cases.push_back({(root / "file/sub").string(), ENOTDIR, root / "file"});
    if (foreign)
        cases.push_back({(root / "foreign-link/b/c").string(), EACCES, root / "victim"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(platform::file::CreateFolderPath(c.path), c.result);
        EXPECT_TRUE(fs::exists(c.made));
    }
    EXPECT_TRUE(fs::is_empty(root / "victim"));
}
