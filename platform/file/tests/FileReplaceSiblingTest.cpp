// The sibling that replaces a file: owner-only while it is written, locked, removed when a
// signal ends its writer, its leftovers removed by a later writer, and given what the old file
// is (owner, group, ACL, extended attributes). And opening a file to write it by the same rules.
#include "platform/file/FileReplace.h"

#include "platform/file/testing/OtherUser.h"
#include "platform/win/tests/ProcessTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using platform::file::CFileReplacement;
using platform::file::FileReplaceOptions;
using platform::file::OpenFileForWriting;
using platform::file::ReplaceFileAtomically;
using platform::file::testing::RunAsNobody;

const uid_t kNobody = platform::file::testing::NobodyUser();

void WriteText(const fs::path& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

std::vector<std::string> Names(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

struct stat Status(const fs::path& path)
{
    struct stat status {};
    EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
    return status;
}

TEST(FileReplaceSibling, IsOwnerOnlyUntilItsContentsAreWhole)
{
    ks_test::TempFolder temp("ks-sibling");
    const fs::path existing = temp.Path() / "secret.ini";
    WriteText(existing, "Password=old");
    ASSERT_EQ(::chmod(existing.c_str(), 0644), 0);
    FileReplaceOptions newFile;
    newFile.newFileMode = 0664;
    struct Case {
        const char* what;
        fs::path file;
        FileReplaceOptions options;
        mode_t final;
    };
    const Case cases[] = {
        {"replaced file", existing, {}, 0644},
        {"new file", temp.Path() / "new.ini", newFile, 0664},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CFileReplacement replacement(c.file.string(), c.options);
        ASSERT_EQ(replacement.Error(), 0);
        ASSERT_FALSE(replacement.SiblingPath().empty());
        EXPECT_EQ(Status(replacement.SiblingPath()).st_mode & 07777, 0600u); // as it is created
        ASSERT_EQ(replacement.Write("Password=new"), 0);
        EXPECT_EQ(Status(replacement.SiblingPath()).st_mode & 07777, 0600u);
        ASSERT_EQ(replacement.Commit(), 0);
        EXPECT_EQ(Status(c.file).st_mode & 07777, c.final);
        EXPECT_EQ(ks_test::ReadFile(c.file), "Password=new");
    }
}

// A writer ended by a signal while it writes leaves no sibling: SIGTERM from outside, SIGXFSZ
// when the file size limit is reached. The child ends by the signal itself.
TEST(FileReplaceSibling, AWriterEndedByASignalLeavesNoSibling)
{
    ks_test::TempFolder temp("ks-sibling");
    const fs::path file = temp.Path() / "a.ini";
    WriteText(file, "old");
    struct Case {
        const char* what;
        int signal;
    };
    for (const Case& c : {Case{"SIGTERM", SIGTERM}, Case{"SIGXFSZ under a file size limit", SIGXFSZ}}) {
        SCOPED_TRACE(c.what);
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(ready[0]);
            std::signal(c.signal, SIG_DFL);
            CFileReplacement replacement(file.string());
            if (replacement.Error() != 0 || replacement.Write("partly written") != 0)
                ::_exit(1);
            if (c.signal == SIGXFSZ) {
                const rlimit limit{4096, 4096};
                ::setrlimit(RLIMIT_FSIZE, &limit);
                const std::string big(65536, 'x');
                // Write refuses what passes the limit; a caller that writes through the
                // descriptor itself gets the signal.
                if (replacement.Write(big) != EFBIG)
                    ::_exit(4);
                for (int i = 0; i < 2; ++i) // up to the limit, then beyond it
                    (void)!::write(replacement.Descriptor(), big.data(), big.size());
                ::_exit(2); // not reached: the signal ends the process
            }
            const char go = 1;
            if (::write(ready[1], &go, 1) != 1)
                ::_exit(3);
            for (;;)
                ::pause();
        }
        ::close(ready[1]);
        char go = 0;
        if (c.signal == SIGTERM) {
            ASSERT_EQ(::read(ready[0], &go, 1), 1);
            ::kill(child, SIGTERM);
        }
        ::close(ready[0]);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "exit code " << WEXITSTATUS(status);
        EXPECT_EQ(WTERMSIG(status), c.signal);
        EXPECT_EQ(Names(temp.Path()), std::vector<std::string>{"a.ini"});
        EXPECT_EQ(ks_test::ReadFile(file), "old");
    }
}

// Siblings that a killed writer left are removed by the next replacement of the file: only
// regular files of the sibling's name form that nobody holds locked.
TEST(FileReplaceSibling, LeftoversAreRemovedByTheNextWriteUnlessLocked)
{
    ks_test::TempFolder temp("ks-sibling");
    const fs::path file = temp.Path() / "a.ini";
    WriteText(file, "old");
    struct Case {
        std::string name;
        bool removed;
    };
    const std::vector<Case> cases = {
        {".a.ini.ks_0123abcd", true},   // abandoned
        {".a.ini.ks_89ABCDEF", true},   // abandoned, upper-case digits
        {".a.ini.ks_00000001", false},  // locked: its writer still runs
        {".a.ini.ks_00000002", false},  // a link of that name form is never removed
        {".a.ini.ks_0123abc", false},   // another name form
        {".a.ini.ks_0123abcde", false},
        {".b.ini.ks_0123abcd", false},  // another file's sibling
    };
    for (const Case& c : cases)
        WriteText(temp.Path() / c.name, "leftover");
    fs::remove(temp.Path() / ".a.ini.ks_00000002");
    fs::create_symlink(file, temp.Path() / ".a.ini.ks_00000002");
    const int locked = ::open((temp.Path() / ".a.ini.ks_00000001").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(locked, 0);
    ASSERT_EQ(::flock(locked, LOCK_EX), 0);

    ASSERT_EQ(ReplaceFileAtomically(file.string(), "new"), 0);
    for (const Case& c : cases)
        EXPECT_EQ(fs::exists(fs::symlink_status(temp.Path() / c.name)), !c.removed) << c.name;
    EXPECT_EQ(ks_test::ReadFile(file), "new");
    ::close(locked);
}

// The replaced file keeps its ACL and its user extended attributes (and, for root, trusted ones).
TEST(FileReplaceSibling, ExtendedAttributesAndTheAclAreKept)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "trusted attributes need root";
    ks_test::TempFolder temp("ks-sibling");
    const fs::path file = temp.Path() / "a.ini";
    WriteText(file, "old");
    ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
    // An access ACL in the kernel's form: owner rw, user nobody r, group r, mask r, other none.
    struct Entry {
        std::uint16_t tag;
        std::uint16_t perm;
        std::uint32_t id;
    };
    const Entry entries[] = {{0x01, 6, 0xFFFFFFFF}, {0x02, 4, kNobody}, {0x04, 4, 0xFFFFFFFF},
                             {0x10, 4, 0xFFFFFFFF}, {0x20, 0, 0xFFFFFFFF}};
    std::string acl(4, '\0');
    acl[0] = 2; // version
    acl.append(reinterpret_cast<const char*>(entries), sizeof entries);
    const std::vector<std::pair<std::string, std::string>> attributes = {
        {"user.origin", "ks"}, {"trusted.note", "kept"}, {"system.posix_acl_access", acl}};
    for (const auto& [name, value] : attributes) {
        if (::setxattr(file.c_str(), name.c_str(), value.data(), value.size(), 0) != 0)
            GTEST_SKIP() << "the file system takes no " << name << ": " << std::strerror(errno);
    }
    const ino_t before = Status(file).st_ino;
    ASSERT_EQ(ReplaceFileAtomically(file.string(), "new"), 0);
    EXPECT_NE(Status(file).st_ino, before); // replaced by a new file, not written in place
    EXPECT_EQ(Status(file).st_mode & 07777, 0640u);
    for (const auto& [name, value] : attributes) {
        std::string read(256, '\0');
        const ssize_t size = ::getxattr(file.c_str(), name.c_str(), read.data(), read.size());
        ASSERT_GE(size, 0) << name;
        read.resize(static_cast<std::size_t>(size));
        EXPECT_EQ(read, value) << name;
    }
}

// As a user who may not give a file its group (root's group here), the file is written in place,
// keeping the group; replaced all the same (without the fallback), it loses the group's
// permissions instead of giving them to the user's own group.
TEST(FileReplaceSibling, AGroupThatCannotBeKeptIsNotWidened)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to give a file to another user and root's group";
    ks_test::TempFolder temp("ks-sibling");
    ASSERT_EQ(::chmod(temp.Path().c_str(), 0777), 0);
    const fs::path file = temp.Path() / "user.ini";
    struct Case {
        const char* what;
        bool fallback;
        gid_t group;
        mode_t mode;
    };
    const Case cases[] = {
        {"in place", true, 0, 0640},
        {"replaced", false, kNobody, 0600},
    };
    // The user's own state folder: a folder that everybody may write keeps no journal.
    const fs::path state = temp.Path() / "state";
    fs::create_directory(state);
    ASSERT_EQ(::chown(state.c_str(), kNobody, kNobody), 0);
    ASSERT_EQ(::chmod(state.c_str(), 0700), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteText(file, "old");
        ASSERT_EQ(::chown(file.c_str(), kNobody, 0), 0);
        ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
        FileReplaceOptions options;
        options.inPlaceFallback = c.fallback;
        EXPECT_EQ(RunAsNobody([&] {
                      ::setenv("XDG_STATE_HOME", state.c_str(), 1);
                      return ReplaceFileAtomically(file.string(), "new", options);
                  }),
                  0);
        EXPECT_EQ(ks_test::ReadFile(file), "new");
        EXPECT_EQ(Status(file).st_uid, kNobody);
        EXPECT_EQ(Status(file).st_gid, c.group);
        EXPECT_EQ(Status(file).st_mode & 07777, c.mode);
    }
}

// A file that the writer may not open for writing is refused unchanged (EACCES), by the
// replacement and by OpenFileForWriting alike; root may write any file.
TEST(FileReplaceSibling, AReadOnlyFileIsRefusedUnchanged)
{
    ks_test::TempFolder temp("ks-sibling");
    ASSERT_EQ(::chmod(temp.Path().c_str(), 0777), 0);
    const fs::path file = temp.Path() / "readonly.ini";
    auto check = [&]() -> int {
        WriteText(file, "old");
        if (::chmod(file.c_str(), 0444) != 0)
            return 10;
        for (const FileReplaceOptions& options : {FileReplaceOptions{}, [] {
                                                      FileReplaceOptions o;
                                                      o.inPlaceFallback = false;
                                                      return o;
                                                  }()}) {
            if (ReplaceFileAtomically(file.string(), "new", options) != EACCES)
                return 1;
        }
        platform::file::FileDescriptor opened;
        if (OpenFileForWriting(file.string(), O_WRONLY | O_TRUNC, opened) != EACCES)
            return 2;
        if (ks_test::ReadFile(file) != "old" || (Status(file).st_mode & 07777) != 0444)
            return 3;
        return Names(temp.Path()).size() == 1 ? 0 : 4;
    };
    EXPECT_EQ(RunAsNobody(check), 0) << "1 replaced, 2 opened, 3 changed, 4 sibling left";
    fs::remove(file);
    if (::geteuid() == 0) {
        WriteText(file, "old");
        ASSERT_EQ(::chmod(file.c_str(), 0444), 0);
        EXPECT_EQ(ReplaceFileAtomically(file.string(), "root's"), 0);
        EXPECT_EQ(ks_test::ReadFile(file), "root's");
        EXPECT_EQ(Status(file).st_mode & 07777, 0444u);
    }
}

// What OpenFileForWriting does with its flags and the file at the name.
TEST(OpenFileForWriting, FlagsAndFiles)
{
    ks_test::TempFolder temp("ks-open");
    const fs::path file = temp.Path() / "file";
    const fs::path missing = temp.Path() / "missing";
    const fs::path link = temp.Path() / "link";
    const fs::path dangling = temp.Path() / "dangling";
    struct Case {
        const char* what;
        fs::path path;
        int flags;
        int error;           // 0: opened
        const char* after;   // the file's contents after "new" was written (nullptr: no file)
    };
    const Case cases[] = {
        {"existing, write", file, O_WRONLY, 0, "newtents"},
        {"existing, truncate", file, O_WRONLY | O_TRUNC, 0, "new"},
        {"existing, append", file, O_WRONLY | O_APPEND, 0, "contentsnew"},
        {"existing, read and write", file, O_RDWR, 0, "newtents"},
        {"existing, exclusive", file, O_WRONLY | O_CREAT | O_EXCL, EEXIST, "contents"},
        {"missing, no O_CREAT", missing, O_WRONLY, ENOENT, nullptr},
        {"missing, O_CREAT", missing, O_WRONLY | O_CREAT, 0, "new"},
        {"missing, exclusive", missing, O_WRONLY | O_CREAT | O_EXCL, 0, "new"},
        {"own link, write", link, O_WRONLY | O_TRUNC, 0, "new"},
        {"own link, exclusive", link, O_WRONLY | O_CREAT | O_EXCL, EEXIST, "contents"},
        {"dangling own link, create", dangling, O_WRONLY | O_CREAT, 0, "new"},
        {"dangling own link, exclusive", dangling, O_WRONLY | O_CREAT | O_EXCL, EEXIST, nullptr},
        {"read only", file, O_RDONLY, EINVAL, "contents"},
        {"unknown flag", file, O_WRONLY | O_DIRECT, EINVAL, "contents"},
        {"unknown flag", file, O_WRONLY | O_SYNC, EINVAL, "contents"},
        {"O_EXCL without O_CREAT", missing, O_WRONLY | O_EXCL, EINVAL, nullptr},
        {"a folder", temp.Path(), O_WRONLY, EISDIR, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const fs::path& p : {file, missing, link, dangling, temp.Path() / "named"})
            fs::remove(p);
        WriteText(file, "contents");
        fs::create_symlink(file, link);
        fs::create_symlink(temp.Path() / "named", dangling);
        platform::file::FileDescriptor fd;
        EXPECT_EQ(OpenFileForWriting(c.path.string(), c.flags, fd, 0600), c.error);
        if (fd.Get() >= 0) {
            EXPECT_EQ(platform::file::WriteAll(fd.Get(), "new"), 0);
        }
        const fs::path written = c.path == link ? file : c.path == dangling ? temp.Path() / "named" : c.path;
        if (c.after == nullptr) {
            EXPECT_FALSE(fs::is_regular_file(written));
        } else {
            EXPECT_EQ(ks_test::ReadFile(written), c.after);
        }
        if (c.path == link || c.path == dangling) {
            EXPECT_TRUE(fs::is_symlink(c.path));
        }
    }
}

} // namespace
