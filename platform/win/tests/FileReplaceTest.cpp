/*
 * Checks ReplaceFileAtomically and CFileReplacement on real files, largely by what stat shows: the
 * inode number tells a file written in place from one that was replaced, and mode, owner and group
 * tell what was carried over. Counting the folder's entries shows whether a temporary sibling was
 * left behind. Default options ask for a replacement, while WithFallback() permits writing in
 * place, and several tests run both to set the two apart. Each test works in a TempFolder of its
 * own.
 */
#include "platform/win/FileReplace.h"

#include "platform/win/tests/ProcessTestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using platform::win::CFileReplacement;
using platform::win::FileReplaceOptions;
using platform::win::ReplaceFileAtomically;

// Opening truncates an existing file but keeps its inode, mode and links, so a test can reset the
// contents without disturbing what it checks.
void WriteText(const fs::path& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// Names that begin with a dot count too, so a hidden sibling such as ".ziptmp-..." is seen; the
// iterator leaves out "." and "..".
std::size_t Entries(const fs::path& folder)
{
    return static_cast<std::size_t>(
        std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

struct stat Status(const fs::path& path)
{
    struct stat status {};
    // EXPECT and not ASSERT, because a failed ASSERT returns without a value, which a function
    // with a result cannot do.
    EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
    return status;
}

FileReplaceOptions WithFallback()
{
    FileReplaceOptions options;
    options.inPlaceFallback = true;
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
    // The mask drops the file type bits: 0100604 & 07777 = 0604.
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
    // An ordinary new file asks for 0666, which a umask of 022 cuts to 0644.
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
        // Back to the old text, so that the second pass, with the fallback, cannot succeed on what
        // the first one wrote.
        WriteText(file, "old");
    }
    EXPECT_EQ(Entries(temp.Path()), 2u);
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

    // A replacement is a new file: the other name keeps the old contents.
    ASSERT_EQ(ReplaceFileAtomically(file.string(), "replaced"), 0);
    EXPECT_EQ(ks_test::ReadFile(file), "replaced");
    EXPECT_EQ(ks_test::ReadFile(other), "in place");
}

TEST(FileReplace, OwnerAndGroupAreKeptWhereAllowed)
{
    ks_test::TempFolder temp("ks-replace");
    const fs::path file = temp.Path() / "shared.txt";
    WriteText(file, "old");
    ASSERT_EQ(::chmod(file.c_str(), 0666), 0);
    // Only a privileged process or a member of the group may give a file that group, so elsewhere
    // the test is skipped.
    if (::chown(file.c_str(), ::geteuid(), 65534) != 0)
        GTEST_SKIP() << "cannot give the file another group";
    ASSERT_EQ(ReplaceFileAtomically(file.string(), "new"), 0);
    EXPECT_EQ(Status(file).st_gid, 65534u);
    EXPECT_EQ(Status(file).st_mode & 07777, 0666u);

    // Another user's file: replaced by one of the same owner where this user may give it,
    // written in place (same file, same owner) with the fallback.
    if (::chown(file.c_str(), 65534, 65534) != 0)
        GTEST_SKIP() << "cannot give the file to the user nobody";
    const ino_t before = Status(file).st_ino;
    ASSERT_EQ(ReplaceFileAtomically(file.string(), "in place", WithFallback()), 0);
    EXPECT_EQ(Status(file).st_ino, before);
    EXPECT_EQ(Status(file).st_uid, 65534u);
    EXPECT_EQ(ks_test::ReadFile(file), "in place");
    // Giving a new file to another owner takes privileges, so the owner is expected to survive a
    // replacement only for root.
    if (::geteuid() == 0) {
        ASSERT_EQ(ReplaceFileAtomically(file.string(), "replaced"), 0);
        EXPECT_NE(Status(file).st_ino, before);
        EXPECT_EQ(Status(file).st_uid, 65534u);
        EXPECT_EQ(Status(file).st_gid, 65534u);
    }
}

TEST(FileReplace, FailuresLeaveTheOldFileAndNoSibling)
{
    ks_test::TempFolder temp("ks-replace");
    // No folder for the sibling: nothing is made, in place neither.
    const fs::path missing = temp.Path() / "missing" / "a.txt";
    EXPECT_EQ(ReplaceFileAtomically(missing.string(), "x"), ENOENT);
    EXPECT_EQ(ReplaceFileAtomically(missing.string(), "x", WithFallback()), ENOENT);
    EXPECT_EQ(ReplaceFileAtomically("", "x"), ENOENT);

    // A folder in the file's place cannot be replaced by a file.
    const fs::path folder = temp.Path() / "folder";
    fs::create_directory(folder);
    EXPECT_EQ(ReplaceFileAtomically(folder.string(), "x"), EISDIR);
    EXPECT_TRUE(fs::is_directory(folder));
    // The one entry is `folder`: the failed calls made neither "missing" nor a sibling.
    EXPECT_EQ(Entries(temp.Path()), 1u);
}

TEST(FileReplace, AFolderThatTakesNoNewFileIsWrittenInPlaceOnlyWithTheFallback)
{
    ks_test::TempFolder temp("ks-replace");
    const fs::path file = temp.Path() / "a.txt";
    WriteText(file, "old");
    // The file is writable by all, but a folder of mode 0555 lets no unprivileged user add a name:
    // a sibling cannot be made, while writing in place still can work.
    ASSERT_EQ(::chmod(file.c_str(), 0666), 0);
    ASSERT_EQ(::chmod(temp.Path().c_str(), 0555), 0);
    // Returns a number because it may run in a forked child, whose failed EXPECTs the parent would
    // not count: 1 means the plain replacement went wrong, 2 the fallback, 0 neither.
    auto check = [&]() -> int {
        if (ReplaceFileAtomically(file.string(), "new") != EACCES ||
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
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        // The group changes first, since after setuid the process may no longer change it. 100
        // marks a failed switch, apart from the 1 and 2 of check(). _exit skips destructors, so
        // the child does not run that of `temp`, which the parent still uses.
        if (child == 0)
            ::_exit(::setgid(65534) != 0 || ::setuid(65534) != 0 ? 100 : check());
        EXPECT_EQ(ks_test::WaitForExit(child), 0);
    }
    ::chmod(temp.Path().c_str(), 0755);
}

TEST(FileReplace, ASiblingWrittenByNameTakesTheFilesPlaceOnlyOnCommit)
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
        EXPECT_EQ(Status(replacement.SiblingPath()).st_mode & 07777, 0640u);
        EXPECT_EQ(Entries(temp.Path()), 2u);
    }
    EXPECT_EQ(Entries(temp.Path()), 1u); // not committed: removed
    EXPECT_EQ(ks_test::ReadFile(file), "old");

    // A library that puts a new file of its own in the sibling's place: the file still takes
    // the old one's permissions on commit.
    CFileReplacement replacement(file.string(), options);
    const fs::path written = temp.Path() / "written";
    WriteText(written, "new");
    // 0600 differs from the old file's 0640, and the rename carries it into the sibling's place,
    // so the mode check below passes only if Commit sets the mode anew.
    ASSERT_EQ(::chmod(written.c_str(), 0600), 0);
    fs::rename(written, replacement.SiblingPath());
    ASSERT_EQ(replacement.Commit(), 0);
    EXPECT_EQ(ks_test::ReadFile(file), "new");
    EXPECT_EQ(Status(file).st_mode & 07777, 0640u);
    // The first Commit used the sibling up; a second one reports an error.
    EXPECT_EQ(replacement.Commit(), EINVAL);
    EXPECT_EQ(Entries(temp.Path()), 1u);
}

} // namespace
