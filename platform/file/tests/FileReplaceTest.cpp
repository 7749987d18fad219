#include "platform/file/FileReplace.h"

#include "platform/file/testing/OtherUser.h"
#include "platform/win/tests/ProcessTestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <fcntl.h>
#include <sys/file.h>
#include <csignal>
#include <cstdio>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using platform::file::CFileReplacement;
using platform::file::FileReplaceOptions;
using platform::file::ReplaceFileAtomically;

void WriteText(const fs::path& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

std::size_t Entries(const fs::path& folder)
{
    return static_cast<std::size_t>(
        std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

struct stat Status(const fs::path& path)
{
    struct stat status {};
    EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
    return status;
}

FileReplaceOptions WithFallback()
{
    return FileReplaceOptions{};
}

// Replaced by a new file even where that cannot keep what the file is.
FileReplaceOptions WithoutFallback()
{
    FileReplaceOptions options;
    options.inPlaceFallback = false;
    return options;
}

TEST(FileReplace, NewAndReplacedFilesGetTheirContentsAndPermissions)
{
    ks_test::TempFolder temp("ks-replace");
    const fs::path file = temp.Path() / "a.txt";
    FileReplaceOptions readable;
    readable.newFileMode = 0604;
    ASSERT_EQ(ReplaceFileAtomically(file.string(), "first", readable), 0);
    EXPECT_EQ(ks_test::ReadFile(file), "first");
    EXPECT_EQ(Status(file).st_mode & 07777, 0604u);

    // A replaced file keeps its mode, whatever a new one would get; an empty text empties it.
    ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
    ASSERT_EQ(ReplaceFileAtomically(file.string(), "second", readable), 0);
    EXPECT_EQ(ks_test::ReadFile(file), "second");
    EXPECT_EQ(Status(file).st_mode & 07777, 0640u);
    ASSERT_EQ(ReplaceFileAtomically(file.string(), ""), 0);
    EXPECT_EQ(ks_test::ReadFile(file), "");
    EXPECT_EQ(Entries(temp.Path()), 1u); // no sibling is left behind

    // Without a mode asked for, a new file is made as any other (the umask applies).
    const mode_t mask = ::umask(022);
    ASSERT_EQ(ReplaceFileAtomically((temp.Path() / "b.txt").string(), "b"), 0);
    ::umask(mask);
    EXPECT_EQ(Status(temp.Path() / "b.txt").st_mode & 07777, 0644u);
}

TEST(FileReplace, ALinkIsFollowedAndStays)
{
    ks_test::TempFolder temp("ks-replace");
    const fs::path file = temp.Path() / "real.txt";
    const fs::path link = temp.Path() / "link.txt";
    WriteText(file, "old");
    fs::create_symlink(file, link);
    for (const FileReplaceOptions& options : {FileReplaceOptions{}, WithFallback()}) {
        ASSERT_EQ(ReplaceFileAtomically(link.string(), "new", options), 0);
        EXPECT_TRUE(fs::is_symlink(link));
        EXPECT_EQ(ks_test::ReadFile(file), "new");
        WriteText(file, "old");
    }
    EXPECT_EQ(Entries(temp.Path()), 2u);

    // A link that names nothing stays as well: the file it names is created, as open(2) and
    // OpenFileForWriting do.
    const fs::path dangling = temp.Path() / "dangling.txt";
    fs::create_symlink(temp.Path() / "nothing.txt", dangling);
    ASSERT_EQ(ReplaceFileAtomically(dangling.string(), "new"), 0);
    EXPECT_TRUE(fs::is_symlink(dangling));
    EXPECT_EQ(ks_test::ReadFile(temp.Path() / "nothing.txt"), "new");
    EXPECT_EQ(Entries(temp.Path()), 4u);
}

// A link is followed only when its owner is this user, root, or the owner of the sticky folder
// it stands in. Links of another user are made by lchown, which needs root.
TEST(FileReplace, LinksOfOtherUsersAreFollowedOnlyWhereTheyMayBe)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "giving a link to another user needs root";
    const uid_t kOther = platform::file::testing::NobodyUser();
    struct Case {
        const char* what;
        uid_t linkOwner;
        bool stickyFolder;
        uid_t folderOwner;
        bool folderLink; // the link stands for the folder on the way, not the file
        bool followed;
    };
    const Case cases[] = {
        {"own link in a private folder", 0, false, 0, false, true},
        {"other's link in a private folder", kOther, false, 0, false, false},
        {"other's link in a shared sticky folder", kOther, true, 0, false, false},
        {"sticky folder owner's link", kOther, true, kOther, false, true},
        {"folder owner's link, not sticky", kOther, false, kOther, false, false},
        {"other's link to a folder on the way", kOther, true, 0, true, false},
        {"own link to a folder on the way", 0, true, 0, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ks_test::TempFolder temp("ks-replace");
        const fs::path victim = temp.Path() / "victim";
        fs::create_directory(victim);
        const fs::path file = victim / "a.txt";
        WriteText(file, "old");
        const fs::path shared = temp.Path() / "shared";
        fs::create_directory(shared);
        ASSERT_EQ(::chmod(shared.c_str(), c.stickyFolder ? 01777 : 0755), 0);
        ASSERT_EQ(::chown(shared.c_str(), c.folderOwner, c.folderOwner), 0);
        const fs::path link = shared / (c.folderLink ? "dir" : "a.txt");
        fs::create_symlink(c.folderLink ? victim : file, link);
        ASSERT_EQ(::lchown(link.c_str(), c.linkOwner, c.linkOwner), 0);
        const fs::path path = c.folderLink ? link / "a.txt" : link;

        std::string target;
        const int resolved = platform::file::ResolveReplacementTarget(path.string(), target);
        for (const FileReplaceOptions& options : {FileReplaceOptions{}, WithFallback()}) {
            const int result = ReplaceFileAtomically(path.string(), "new", options);
            if (c.followed) {
                EXPECT_EQ(resolved, 0);
                EXPECT_EQ(target, file.string());
                EXPECT_EQ(result, 0);
                EXPECT_EQ(ks_test::ReadFile(file), "new");
                WriteText(file, "old");
            } else {
                EXPECT_EQ(resolved, EACCES);
                EXPECT_EQ(result, EACCES);
                EXPECT_EQ(ks_test::ReadFile(file), "old");
            }
            EXPECT_TRUE(fs::is_symlink(link));
            EXPECT_EQ(Entries(shared), 1u);
            EXPECT_EQ(Entries(victim), 1u);
        }
    }
}

// Whatever is not a regular file is refused, never opened and never replaced by a regular file.
TEST(FileReplace, FilesThatAreNotRegularFilesAreRefused)
{
    ks_test::TempFolder temp("ks-replace");
    const fs::path fifo = temp.Path() / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0666), 0);
    // A device of its own (root may make one; a real one must never be at stake here) behind an
    // own link, and a socket.
    const fs::path device = temp.Path() / "device";
    const fs::path deviceLink = temp.Path() / "device-link";
    const bool haveDevice = ::mknod(device.c_str(), S_IFCHR | 0666, ::makedev(1, 3)) == 0;
    fs::create_symlink(haveDevice ? device : fifo, deviceLink);
    const fs::path socketPath = temp.Path() / "socket";
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(sock, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    ASSERT_LT(socketPath.string().size(), sizeof address.sun_path);
    std::strcpy(address.sun_path, socketPath.c_str());
    ASSERT_EQ(::bind(sock, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ::close(sock);
    const fs::path folder = temp.Path() / "folder";
    fs::create_directory(folder);
    struct Case {
        std::string path;
        int error;
        fs::file_type type;
    };
    const Case cases[] = {
        {fifo.string(), EINVAL, fs::file_type::fifo},
        {deviceLink.string(), EINVAL, fs::file_type::symlink},
        {socketPath.string(), EINVAL, fs::file_type::socket},
        {folder.string(), EISDIR, fs::file_type::directory},
        {(temp.Path() / "new" / "").string(), ENOENT, fs::file_type::not_found},
        {(folder / "..").string(), EISDIR, fs::file_type::directory},
        {"/", EISDIR, fs::file_type::directory},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        std::string target;
        EXPECT_EQ(platform::file::ResolveReplacementTarget(c.path, target), c.error);
        for (const FileReplaceOptions& options : {FileReplaceOptions{}, WithFallback()}) {
            EXPECT_EQ(ReplaceFileAtomically(c.path, "x", options), c.error);
            EXPECT_EQ(fs::symlink_status(c.path).type(), c.type);
        }
        CFileReplacement replacement(c.path);
        EXPECT_EQ(replacement.Error(), c.error);
    }
    EXPECT_EQ(Entries(temp.Path()), haveDevice ? 5u : 4u);
    if (haveDevice) {
        EXPECT_EQ(fs::symlink_status(device).type(), fs::file_type::character);
    }
}

TEST(FileReplace, TheTargetIsTheFileTheLinksName)
{
    ks_test::TempFolder temp("ks-replace");
    fs::create_directories(temp.Path() / "real" / "sub");
    fs::create_symlink("real", temp.Path() / "folder");
    fs::create_symlink("sub/../sub/b.txt", temp.Path() / "real" / "b-link");
    WriteText(temp.Path() / "real" / "sub" / "b.txt", "");
    std::string target;
    EXPECT_EQ(platform::file::ResolveReplacementTarget((temp.Path() / "folder" / "b-link").string(), target), 0);
    EXPECT_EQ(target, (temp.Path() / "real" / "sub" / "b.txt").string());
    EXPECT_EQ(platform::file::ResolveReplacementTarget((temp.Path() / "folder" / "." / "x").string(), target), 0);
    EXPECT_EQ(target, (temp.Path() / "real" / "x").string()); // may not exist yet
    fs::create_symlink("loop", temp.Path() / "loop");
    EXPECT_EQ(platform::file::ResolveReplacementTarget((temp.Path() / "loop").string(), target), ELOOP);
    WriteText(temp.Path() / "file", "");
    EXPECT_EQ(platform::file::ResolveReplacementTarget((temp.Path() / "file" / "x").string(), target), ENOTDIR);
}

TEST(FileReplace, HardLinksAreKeptOnlyInPlace)
{
    ks_test::TempFolder temp("ks-replace");
    const fs::path file = temp.Path() / "one.txt";
    const fs::path other = temp.Path() / "two.txt";
    WriteText(file, "old");
    fs::create_hard_link(file, other);

    ASSERT_EQ(ReplaceFileAtomically(file.string(), "in place", WithFallback()), 0);
    EXPECT_EQ(ks_test::ReadFile(other), "in place");
    EXPECT_EQ(Status(file).st_ino, Status(other).st_ino);

    // A replacement without the fallback is a new file: the other name keeps the old contents.
    ASSERT_EQ(ReplaceFileAtomically(file.string(), "replaced", WithoutFallback()), 0);
    EXPECT_EQ(ks_test::ReadFile(file), "replaced");
    EXPECT_EQ(ks_test::ReadFile(other), "in place");
}

TEST(FileReplace, OwnerAndGroupAreKeptWhereAllowed)
{
    ks_test::TempFolder temp("ks-replace");
    const fs::path file = temp.Path() / "shared.txt";
    WriteText(file, "old");
    ASSERT_EQ(::chmod(file.c_str(), 0666), 0);
    if (::chown(file.c_str(), ::geteuid(), 65534) != 0)
        GTEST_SKIP() << "cannot give the file another group";
    ASSERT_EQ(ReplaceFileAtomically(file.string(), "new", WithoutFallback()), 0);
    EXPECT_EQ(Status(file).st_gid, 65534u);
    EXPECT_EQ(Status(file).st_mode & 07777, 0666u);

    // Another user's file: replaced by one of the same owner where this user may give it
    // (root), else written in place (same file, same owner).
    if (::chown(file.c_str(), 65534, 65534) != 0)
        GTEST_SKIP() << "cannot give the file to the user nobody";
    const ino_t before = Status(file).st_ino;
    ASSERT_EQ(ReplaceFileAtomically(file.string(), "kept"), 0);
    EXPECT_EQ(Status(file).st_ino != before, ::geteuid() == 0);
    EXPECT_EQ(Status(file).st_uid, 65534u);
    EXPECT_EQ(Status(file).st_gid, 65534u);
    EXPECT_EQ(Status(file).st_mode & 07777, 0666u);
    EXPECT_EQ(ks_test::ReadFile(file), "kept");
}

TEST(FileReplace, FailuresLeaveTheOldFileAndNoSibling)
{
    ks_test::TempFolder temp("ks-replace");
    // No folder for the sibling: nothing is made, in place neither.
    const fs::path missing = temp.Path() / "missing" / "a.txt";
    EXPECT_EQ(ReplaceFileAtomically(missing.string(), "x", WithoutFallback()), ENOENT);
    EXPECT_EQ(ReplaceFileAtomically(missing.string(), "x", WithFallback()), ENOENT);
    EXPECT_EQ(ReplaceFileAtomically("", "x"), ENOENT);

    // A folder in the file's place cannot be replaced by a file.
    const fs::path folder = temp.Path() / "folder";
    fs::create_directory(folder);
    EXPECT_EQ(ReplaceFileAtomically(folder.string(), "x"), EISDIR);
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_EQ(Entries(temp.Path()), 1u);
}

TEST(FileReplace, AFolderThatTakesNoNewFileIsWrittenInPlaceOnlyWithTheFallback)
{
    ks_test::TempFolder temp("ks-replace");
    const fs::path file = temp.Path() / "a.txt";
    WriteText(file, "old");
    ASSERT_EQ(::chmod(file.c_str(), 0666), 0);
    // The writer's own state folder, where it journals the file that it writes in place.
    const fs::path state = temp.Path() / "state";
    fs::create_directory(state);
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(state.c_str(), 65534, 65534), 0);
    }
    ::setenv("XDG_STATE_HOME", state.c_str(), 1);
    ASSERT_EQ(::chmod(temp.Path().c_str(), 0555), 0);
    auto check = [&]() -> int {
        if (ReplaceFileAtomically(file.string(), "new", WithoutFallback()) != EACCES ||
            ks_test::ReadFile(file) != "old")
            return 1;
        if (ReplaceFileAtomically(file.string(), "new", WithFallback()) != 0 ||
            ks_test::ReadFile(file) != "new")
            return 2;
        return 0;
    };
    if (::geteuid() != 0) {
        EXPECT_EQ(check(), 0);
    } else {
        // Folder permissions bind only other users: the check runs as "nobody".
        EXPECT_EQ(platform::file::testing::RunAsNobody(check), 0);
    }
    ::chmod(temp.Path().c_str(), 0755);
}

TEST(FileReplace, ASiblingTakesTheFilesPlaceOnlyOnCommit)
{
    ks_test::TempFolder temp("ks-replace");
    const fs::path file = temp.Path() / "archive.zip";
    WriteText(file, "old");
    ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
    FileReplaceOptions options;
    options.siblingPrefix = ".ziptmp-";
    {
        CFileReplacement replacement(file.string(), options);
        ASSERT_EQ(replacement.Error(), 0);
        EXPECT_EQ(fs::path(replacement.SiblingPath()).parent_path(), temp.Path());
        EXPECT_EQ(fs::path(replacement.SiblingPath()).filename().string().rfind(".ziptmp-", 0), 0u);
        EXPECT_EQ(Status(replacement.SiblingPath()).st_mode & 07777, 0600u); // owner-only until whole
        EXPECT_GE(replacement.Descriptor(), 0);
        EXPECT_EQ(Entries(temp.Path()), 2u);
    }
    EXPECT_EQ(Entries(temp.Path()), 1u); // not committed: removed
    EXPECT_EQ(ks_test::ReadFile(file), "old");

    // A file that another process puts in the sibling's place is neither renamed nor removed.
    {
        CFileReplacement replacement(file.string(), options);
        ASSERT_EQ(replacement.Write("new"), 0);
        const fs::path planted = temp.Path() / "planted";
        WriteText(planted, "planted");
        fs::rename(planted, replacement.SiblingPath());
        EXPECT_EQ(replacement.Commit(), ESTALE);
        EXPECT_EQ(ks_test::ReadFile(file), "old");
    }
    EXPECT_EQ(Entries(temp.Path()), 2u);
}

// The new contents may come in any number of calls, in every mode, and through the descriptor:
// nothing written before is lost.
TEST(FileReplace, ContentsWrittenInManyCallsAreKeptWhole)
{
    ks_test::TempFolder temp("ks-replace");
    std::string expected;
    for (int i = 0; i < 300; ++i)
        expected += std::string(1000 + i, static_cast<char>('a' + i % 26));
    const fs::path hardLinked = temp.Path() / "linked.txt";
    WriteText(hardLinked, "old");
    fs::create_hard_link(hardLinked, temp.Path() / "other-name.txt");
    struct Case {
        const char* what;
        fs::path file;
        FileReplaceOptions options;
        bool inPlace;
    };
    const FileReplaceOptions locked;
    const Case cases[] = {
        {"new file", temp.Path() / "new.txt", {}, false},
        {"in place", hardLinked, WithFallback(), true},
        {"hard links cut", hardLinked, WithoutFallback(), false},
    };
    for (const Case& c : cases) {
        CFileReplacement replacement(c.file.string(), c.options);
        ASSERT_EQ(replacement.Error(), 0) << c.what;
        EXPECT_EQ(replacement.InPlace(), c.inPlace) << c.what;
        EXPECT_GE(replacement.Descriptor(), 0) << c.what; // a real descriptor in every mode
        for (std::size_t done = 0; done < expected.size(); done += 4096)
            ASSERT_EQ(replacement.Write(std::string_view(expected).substr(done, 4096)), 0) << c.what;
        ASSERT_EQ(replacement.Commit(), 0) << c.what;
        EXPECT_EQ(ks_test::ReadFile(c.file), expected) << c.what;
        EXPECT_EQ(replacement.Write("more"), EINVAL) << c.what;
    }
    EXPECT_EQ(ks_test::ReadFile(temp.Path() / "other-name.txt"), expected);

    // Through the descriptor, then by Write: both parts stay, replaced and in place.
    const fs::path linkedAgain = temp.Path() / "linked-again.txt";
    WriteText(linkedAgain, "old");
    fs::create_hard_link(linkedAgain, temp.Path() / "linked-again-2.txt");
    for (const fs::path& file : {temp.Path() / "mixed.txt", linkedAgain}) {
        SCOPED_TRACE(file.string());
        CFileReplacement replacement(file.string(), locked);
        ASSERT_EQ(replacement.Error(), 0);
        ASSERT_EQ(platform::file::WriteAll(replacement.Descriptor(), "first "), 0);
        if (!replacement.InPlace()) {
            const int other = ::open(replacement.SiblingPath().c_str(), O_RDONLY | O_CLOEXEC);
            EXPECT_NE(::flock(other, LOCK_EX | LOCK_NB), 0); // locked by the replacement
            ::close(other);
        }
        ASSERT_EQ(replacement.Write("second"), 0);
        ASSERT_EQ(replacement.Commit(), 0);
        EXPECT_EQ(ks_test::ReadFile(file), "first second");
    }
}

// In place, a write that cannot complete - the file size limit, a full file system - fails before
// the file is touched or puts the old bytes back: every name of a hard-linked file keeps them.
// Run in a child process: it limits its file size, or mounts a small tmpfs in a mount namespace
// of its own (skipped where it cannot).
TEST(FileReplace, AFailedInPlaceWriteKeepsTheOldContents)
{
    ks_test::TempFolder temp("ks-replace");
    const std::string old(400, 'o');
    const std::string document(50000, 'n');
    struct Case {
        const char* what;
        bool fullFileSystem;
        int error;
    };
    const Case cases[] = {
        {"file size limit of 8 KiB", false, EFBIG},
        {"tmpfs of 16 KiB", true, ENOSPC},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path folder = temp.Path() / (c.fullFileSystem ? "tmpfs" : "limit");
        fs::create_directory(folder);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            if (c.fullFileSystem) {
                if (::unshare(CLONE_NEWNS) != 0 || ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                    ::mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=16k") != 0)
                    ::_exit(77);
            } else {
                std::signal(SIGXFSZ, SIG_IGN);
                const rlimit limit{8192, 8192};
                if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
                    ::_exit(77);
            }
            WriteText(folder / "one.txt", old);
            fs::create_hard_link(folder / "one.txt", folder / "two.txt");
            CFileReplacement replacement((folder / "one.txt").string(), WithFallback());
            for (std::size_t done = 0; done < document.size(); done += 1000)
                replacement.Write(std::string_view(document).substr(done, 1000));
            const int result = replacement.Commit();
            const bool kept = ks_test::ReadFile(folder / "one.txt") == old && ks_test::ReadFile(folder / "two.txt") == old;
            ::_exit(result != c.error ? 1 : !kept ? 2 : Entries(folder) != 2 ? 3 : 0);
        }
        const int code = ks_test::WaitForExit(child);
        if (code == 77) {
            std::printf("skipped: %s cannot be set up here\n", c.what);
            continue;
        }
        EXPECT_EQ(code, 0) << "1 wrong result, 2 old contents lost, 3 files left behind";
    }
}

} // namespace
