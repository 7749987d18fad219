// Copies and moves of whole files and folders: every byte arrives, and a failure leaves the
// source and the old target as they were.
#include "ksclb/ksclb.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <sched.h>
#include <string>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace ksclb::test;

namespace {

namespace fs = std::filesystem;

// Sizes around the copy's block of 64 KiB, and one of several MiB.
const std::size_t kSizes[] = {0, 1, 65535, 65536, 65537, 3 * 1024 * 1024 + 17};

std::string Bytes(std::size_t size, unsigned seed)
{
    std::string bytes(size, '\0');
    unsigned value = seed * 2654435761u + 1;
    for (char& c : bytes) {
        value = value * 1103515245u + 12345u;
        c = static_cast<char>(value >> 16);
    }
    return bytes;
}

std::string SizeName(std::size_t size)
{
    return "f" + std::to_string(size) + ".bin";
}

bool SameFileSystem(const std::string& a, const std::string& b)
{
    struct stat first {}, second {};
    return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 && first.st_dev == second.st_dev;
}

} // namespace

TEST(FioCopy, CopiesAndMovesKeepEveryByte)
{
    TempDir dir;
    OtherFileSystemDir other;
    if (other.Path().empty() || SameFileSystem(dir.Path(), other.Path()))
        GTEST_SKIP() << "no second file system at /dev/shm";
    const std::string src = dir.MakeDir("src");
    const std::string copies = dir.MakeDir("copies");
    for (const std::size_t size : kSizes) {
        const std::string name = SizeName(size);
        const std::string bytes = Bytes(size, static_cast<unsigned>(size));
        dir.Write("src/" + name, bytes);
        dir.Write("copies/" + name, "an older, shorter target");

        EXPECT_EQ(fio_copy(src.c_str(), name.c_str(), copies.c_str(), nullptr), 0) << size;
        EXPECT_TRUE(ReadFile(copies + "/" + name) == bytes) << size;

        EXPECT_EQ(fio_move(copies.c_str(), name.c_str(), other.Path().c_str(), nullptr), 0) << size;
        EXPECT_TRUE(ReadFile(other.Path() + "/" + name) == bytes) << size;
        EXPECT_FALSE(FileExists(copies + "/" + name)) << size;
    }

    // A folder: copied whole, then moved as a group to the other file system and back.
    const std::string tree = dir.MakeDir("tree");
    EXPECT_EQ(fio_CopyDirectory(tree.c_str(), dir.Path().c_str()), 0); // "tree" is in the source
    const std::string target = dir.MakeDir("target");
    EXPECT_EQ(fio_CopyDirectory(target.c_str(), src.c_str()), 1);
    const char* names[] = {"target", nullptr};
    EXPECT_EQ(fio_group_operation(dir.Path().c_str(), names, other.Path().c_str(), nullptr, 1, 0, nullptr, nullptr), 0);
    EXPECT_FALSE(FileExists(target));
    const char* backNames[] = {"target", nullptr};
    const char* renamed[] = {"back", nullptr};
    EXPECT_EQ(fio_group_operation(other.Path().c_str(), backNames, dir.Path().c_str(), renamed, 0, 0, nullptr, nullptr), 0);
    for (const std::size_t size : kSizes) {
        const std::string bytes = Bytes(size, static_cast<unsigned>(size));
        EXPECT_TRUE(ReadFile(other.Path() + "/target/" + SizeName(size)) == bytes) << size;
        EXPECT_TRUE(ReadFile(dir.File("back/" + SizeName(size))) == bytes) << size;
    }
}

namespace {

std::size_t Entries(const std::string& folder)
{
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

// In a child process, runs a copy or a move to another file system that cannot be completed: the
// target's file system fills (a small tmpfs in a mount namespace of the child's own) or, where
// no file system can be mounted, the process may write no more than 100,000 bytes to a file.
// A copy goes over an old target, a move never replaces one. 0 when the call failed and left the
// target folder as it was, 1 when it reported success, 2 when the setting could not be made,
// 3 when the old target changed, 5 when something was left behind.
int FailingCopy(const std::string& target, bool move, const std::string& source)
{
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid < 0)
        return 2;
    if (pid == 0) {
        const bool mounted = ::unshare(CLONE_NEWNS) == 0 &&
                             ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
                             ::mount("tmpfs", target.c_str(), "tmpfs", 0, "size=100k") == 0;
        if (!mounted) {
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{100000, 100000};
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
                ::_exit(2);
        }
        if (!move)
            WriteFile(target + "/big.bin", "old target");
        const int result = move ? fio_move(nullptr, source.c_str(), target.c_str(), "big.bin")
                                : fio_copy(nullptr, source.c_str(), target.c_str(), "big.bin");
        if (result == 0)
            ::_exit(1);
        if (!move && ReadFile(target + "/big.bin") != "old target")
            ::_exit(3);
        ::_exit(Entries(target) == (move ? 0u : 1u) ? 0 : 5);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 4;
}

} // namespace

TEST(FioCopy, ACopyThatFailsMidwayKeepsTheSourceAndTheOldTarget)
{
    TempDir dir;
    OtherFileSystemDir other;
    if (other.Path().empty() || SameFileSystem(dir.Path(), other.Path()))
        GTEST_SKIP() << "no second file system at /dev/shm";
    const std::string bytes = Bytes(1024 * 1024, 7);
    const std::string source = dir.Write("big.bin", bytes);
    for (const bool move : {false, true}) {
        EXPECT_EQ(FailingCopy(other.Path(), move, source), 0) << (move ? "move" : "copy");
        EXPECT_TRUE(ReadFile(source) == bytes) << (move ? "move" : "copy");
        std::error_code ec;
        fs::remove(other.Path() + "/big.bin", ec);
    }
}

namespace {

mode_t ModeOf(const std::string& path)
{
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0 ? status.st_mode & 07777 : 0;
}

long long Allocated(const std::string& path)
{
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 ? static_cast<long long>(status.st_blocks) * 512 : -1;
}

constexpr long long kSparseSize = 1LL << 30;

// A file of 1 GiB with 8 KiB of data at its start and its end.
void MakeSparse(const std::string& path)
{
    WriteFile(path, std::string(8192, 's'));
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    const std::string tail(8192, 't');
    const bool written = fd >= 0 && ::pwrite(fd, tail.data(), tail.size(), kSparseSize - 8192) == 8192;
    if (fd >= 0)
        ::close(fd);
    ASSERT_TRUE(written);
}

void ExpectSparseCopy(const std::string& path)
{
    struct stat status {};
    ASSERT_EQ(::stat(path.c_str(), &status), 0);
    EXPECT_EQ(status.st_size, kSparseSize);
    EXPECT_LT(Allocated(path), 1LL << 20);
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    char start = 0, middle = 1, end = 0;
    EXPECT_EQ(::pread(fd, &start, 1, 0), 1);
    EXPECT_EQ(::pread(fd, &middle, 1, 1 << 20), 1);
    EXPECT_EQ(::pread(fd, &end, 1, kSparseSize - 1), 1);
    ::close(fd);
    EXPECT_EQ(start, 's');
    EXPECT_EQ(middle, '\0');
    EXPECT_EQ(end, 't');
}

// Copies a tree as the user "nobody": the folder "locked" (0555) of the source into "target".
int CopyAsUser(const std::string& dir)
{
    return fio_CopyDirectory((dir + "/target").c_str(), (dir + "/source").c_str()) == 1 ? 0 : 1;
}

// Moves or copies 1 MiB to another file system in a process that may write files of at most
// 100,000 bytes (SIGXFSZ ignored): the errno, or 200 for success.
int UnderFileSizeLimit(bool move, const std::string& source, const std::string& target)
{
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{100000, 100000};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
            ::_exit(201);
        const int result = move ? fio_move(nullptr, source.c_str(), target.c_str(), "limited")
                                : fio_copy(nullptr, source.c_str(), target.c_str(), "limited");
        ::_exit(result == 0 ? 200 : result);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

// What a copy keeps of its source, row by row.
TEST(FioCopy, CopiesKeepTheSourcesBitsHolesAndErrors)
{
    TempDir dir;
    ::chmod(dir.Path().c_str(), 0755);
    OtherFileSystemDir other;
    const bool otherFileSystem = !other.Path().empty() && !SameFileSystem(dir.Path(), other.Path());
    const std::string src = dir.MakeDir("src");
    const std::string dst = dir.MakeDir("dst");

    // fio_copy over an existing file gives it the source's permission bits, as a new file gets them.
    dir.Write("src/exec", "#!/bin/sh\n");
    ::chmod(dir.File("src/exec").c_str(), 0755);
    dir.Write("dst/exec", "old");
    ::chmod(dir.File("dst/exec").c_str(), 0600);
    EXPECT_EQ(fio_copy(src.c_str(), "exec", dst.c_str(), nullptr), 0);
    EXPECT_EQ(ModeOf(dir.File("dst/exec")), 0755u);
    EXPECT_EQ(fio_copy(src.c_str(), "exec", dst.c_str(), "exec-new"), 0);
    EXPECT_EQ(ModeOf(dir.File("dst/exec-new")), 0755u);

    // Holes stay holes: in a copy, in a group copy of a folder, and in a move to another file system.
    MakeSparse(dir.File("src/sparse"));
    EXPECT_EQ(fio_copy(src.c_str(), "sparse", dst.c_str(), nullptr), 0);
    ExpectSparseCopy(dir.File("dst/sparse"));
    const char* names[] = {"src", nullptr};
    const char* copies[] = {"src-copy", nullptr};
    EXPECT_EQ(fio_group_operation(dir.Path().c_str(), names, dir.Path().c_str(), copies, 0, 0, nullptr, nullptr), 0);
    ExpectSparseCopy(dir.File("src-copy/sparse"));
    if (otherFileSystem) {
        EXPECT_EQ(fio_move(dst.c_str(), "sparse", other.Path().c_str(), nullptr), 0);
        ExpectSparseCopy(other.Path() + "/sparse");
    }

    // A failed group copy of a folder leaves nothing of the copy behind.
    ASSERT_EQ(::mkfifo(dir.File("src/pipe").c_str(), 0644), 0);
    const char* failing[] = {"src-failed", nullptr};
    EXPECT_EQ(fio_group_operation(dir.Path().c_str(), names, dir.Path().c_str(), failing, 0, 0, nullptr, nullptr), 2);
    EXPECT_FALSE(FileExists(dir.File("src-failed")));
    EXPECT_EQ(Entries(dir.Path()), 3u); // src, dst and src-copy
    ::unlink(dir.File("src/pipe").c_str());

    // A move to another file system under a file size limit fails with EFBIG, as a copy does.
    const std::string big = dir.Write("big.bin", Bytes(1024 * 1024, 3));
    EXPECT_EQ(UnderFileSizeLimit(false, big, dst), EFBIG);
    if (otherFileSystem) {
        EXPECT_EQ(UnderFileSizeLimit(true, big, other.Path()), EFBIG);
        EXPECT_FALSE(FileExists(other.Path() + "/limited"));
    }
    EXPECT_TRUE(ReadFile(big) == Bytes(1024 * 1024, 3));

    // A user copies a tree with a folder that nobody may write (0555): it arrives whole, and
    // takes the mode after its contents.
    const std::string tree = dir.MakeDir("tree");
    WriteFile(tree + "/source/locked/inner/file", "inside");
    ::chmod((tree + "/source/locked/inner").c_str(), 0555);
    ::chmod((tree + "/source/locked").c_str(), 0555);
    ::mkdir((tree + "/target").c_str(), 0755);
    if (IsRoot())
        ::chown((tree + "/target").c_str(), 65534, 65534);
    EXPECT_EQ(RunAsOtherUser(CopyAsUser, tree), 0);
    EXPECT_EQ(ReadFile(tree + "/target/locked/inner/file"), "inside");
    EXPECT_EQ(ModeOf(tree + "/target/locked"), 0555u);
    for (const std::string side : {"/source", "/target"}) {
        ::chmod((tree + side + "/locked").c_str(), 0755);
        ::chmod((tree + side + "/locked/inner").c_str(), 0755);
    }
}
