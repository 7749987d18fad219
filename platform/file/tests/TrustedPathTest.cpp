// The rule for paths that the environment names: what they name and every folder above it
// belong to root or this user, and nobody else may write them (sticky folders taken).
#include "platform/file/TrustedPath.h"

#include "platform/file/Publishing.h"
#include "platform/file/testing/OtherUser.h"
#include "platform/win/tests/ProcessTestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using platform::file::WhyNotTrusted;
using platform::file::testing::IsRoot;
using platform::file::testing::NobodyGroup;
using platform::file::testing::NobodyUser;

// The mode is set with chmod because the mode given to a creating call is cut by the umask; 0777
// or 01777 would not arrive whole. lchown acts on a symbolic link itself instead of its target, so
// a link can have another owner than the folder it leads to.
void Give(const fs::path& path, mode_t mode, bool toNobody)
{
    ::chmod(path.c_str(), mode);
    if (toNobody)
        ::lchown(path.c_str(), NobodyUser(), NobodyGroup());
}

// One row of the table: `make` builds its own small tree and returns the path to judge, which need
// not exist.
struct TrustCase {
    const char* name;
    // Makes the setting below `base` (root's, 0755) and gives the path to judge.
    std::function<fs::path(const fs::path& base)> make;
    bool trusted;
    bool needsOtherUser; // a file, folder or link of the user nobody
};

// Only the last folder gets `mode` and the owner; missing parents made on the way keep the default
// mode. Returning the path lets calls nest, so the inner call sets up the parent first, as in
// Folder(Folder(b / "w", 0777) / "d", 0755).
fs::path Folder(const fs::path& path, mode_t mode, bool toNobody = false)
{
    fs::create_directories(path);
    Give(path, mode, toNobody);
    return path;
}

fs::path File(const fs::path& path, mode_t mode, bool toNobody = false)
{
    // The stream is a temporary, so the file is written and closed at the end of this statement,
    // before Give changes its mode and owner. The parent folder must exist already.
    std::ofstream(path) << "x\n";
    Give(path, mode, toNobody);
    return path;
}

// The rows come in contrasting pairs. Mode 0777 is refused but 01777 is taken, since in a sticky
// folder other users cannot rename or remove entries they do not own; a file of nobody in that
// folder is refused all the same. A missing tail is judged by the folders that exist: "d/new/f"
// passes because `d` is root's and 0700, while "theirs/absent" fails because of its parent.
const TrustCase kCases[] = {
    {"root's folder", [](const fs::path& b) { return Folder(b / "d", 0755); }, true, false},
    {"root's file in root's folder", [](const fs::path& b) { return File(Folder(b / "d", 0755) / "f", 0644); }, true, false},
    {"a part that does not exist yet", [](const fs::path& b) { return Folder(b / "d", 0700) / "new" / "f"; }, true, false},
    {"a sticky folder everybody may write", [](const fs::path& b) { return Folder(b / "t", 01777); }, true, false},
    {"root's file in a sticky folder", [](const fs::path& b) { return File(Folder(b / "t", 01777) / "f", 0600); }, true, false},
    {"a folder everybody may write", [](const fs::path& b) { return Folder(b / "w", 0777); }, false, false},
    {"a folder its group may write", [](const fs::path& b) { return Folder(b / "g", 0775); }, false, false},
    {"root's file below a folder everybody may write",
     [](const fs::path& b) { return File(Folder(Folder(b / "w", 0777) / "d", 0755) / "f", 0644); }, false, false},
    {"a file everybody may write", [](const fs::path& b) { return File(Folder(b / "d", 0755) / "f", 0666); }, false, false},
    {"a relative path", [](const fs::path&) { return fs::path("relative/f"); }, false, false},
    {"the other user's folder", [](const fs::path& b) { return Folder(b / "theirs", 0755, true); }, false, true},
    {"root's file in the other user's folder",
     [](const fs::path& b) { return File(Folder(b / "theirs", 0755, true) / "f", 0644); }, false, true},
    {"a missing name in the other user's folder",
     [](const fs::path& b) { return Folder(b / "theirs", 0755, true) / "absent"; }, false, true},
    {"the other user's file in root's folder",
     [](const fs::path& b) { return File(Folder(b / "d", 0755) / "f", 0644, true); }, false, true},
    {"the other user's file in a sticky folder",
     [](const fs::path& b) { return File(Folder(b / "t", 01777) / "f", 0644, true); }, false, true},
    {"the other user's link to root's folder",
     [](const fs::path& b) {
         Folder(b / "d", 0755);
         fs::create_directory_symlink(b / "d", b / "link");
         Give(b / "link", 0777, true);
         return b / "link" / "f";
     },
     false, true},
    {"root's link to root's folder",
     [](const fs::path& b) {
         Folder(b / "d", 0755);
         fs::create_directory_symlink(b / "d", b / "link");
         return b / "link";
     },
     true, false},
    {"root's link that leads into the other user's folder",
     [](const fs::path& b) {
         // The link and `f` are both root's; only the folder behind the link is nobody's. The
         // refusal therefore depends on following the link and judging where it leads, not just
         // the names in the path.
         File(Folder(b / "theirs", 0755, true) / "f", 0644);
         fs::create_directory_symlink(b / "theirs", b / "link");
         return b / "link" / "f";
     },
     false, true},
};

class TrustedPath : public ::testing::TestWithParam<TrustCase> {};

TEST_P(TrustedPath, TakesOnlyWhatNoOtherUserCanChange)
{
    const TrustCase& c = GetParam();
    // Giving a file away takes root, so only the rows that do so are skipped. The rest run under
    // any account, and "root's" in their names then means the user who runs the test.
    if (c.needsOtherUser && !IsRoot())
        GTEST_SKIP() << "needs root (the other user is nobody)";
    // Root's own folder, which the setting is made in.
    ks_test::TempFolder temp("ks-trust");
    // The folders above this one are part of the verdict too, so a row that expects trust also
    // needs the place of the temporary folder to satisfy the rule.
    const fs::path base = temp.Path() / "base";
    Folder(base, 0755);
    const fs::path path = c.make(base);
    // The result is the reason for a refusal and is empty for a trusted path, hence the comparison
    // with empty() and the text in the failure message.
    const std::string why = WhyNotTrusted(path.string());
    EXPECT_EQ(why.empty(), c.trusted) << path << ": " << why;
}

INSTANTIATE_TEST_SUITE_P(Cases, TrustedPath, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<TrustCase>& param) {
                             // GoogleTest takes only letters, digits and underscores in these
                             // names, so "root's folder" becomes "root_s_folder". The cast matters
                             // because isalnum is undefined for a negative char.
                             std::string name;
                             for (const char ch : std::string(param.param.name))
                                 name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                             return name;
                         });

// A variable that names the other user's folder is not returned, and one line says why.
TEST(TrustedVariable, RefusesTheOtherUsersFolderAndKeepsItsOwn)
{
    if (!IsRoot())
        GTEST_SKIP() << "needs root (the other user is nobody)";
    ks_test::TempFolder temp("ks-trust");
    const fs::path theirs = Folder(temp.Path() / "theirs", 0755, true);
    const fs::path own = Folder(temp.Path() / "own", 0700);
    ::setenv("KS_TRUST_TEST", theirs.c_str(), 1);
    // The refused value gives nullopt even with "/tmp" as the second argument; that path does not
    // take its place.
    EXPECT_EQ(platform::file::TrustedVariable("KS_TRUST_TEST", "/tmp"), std::nullopt);
    ::setenv("KS_TRUST_TEST", own.c_str(), 1);
    EXPECT_EQ(platform::file::TrustedVariable("KS_TRUST_TEST"), own.string());
    ::unsetenv("KS_TRUST_TEST");
    // An unset variable gives the same nullopt as a refused one, so the result alone does not tell
    // the two apart.
    EXPECT_EQ(platform::file::TrustedVariable("KS_TRUST_TEST"), std::nullopt);
}

// Whether the file may be published for its project's owner (nobody), by permission bits and ACLs.
struct PublishCase {
    const char* name;
    mode_t folderMode;
    mode_t fileMode;
    bool nobodysFile;
    // An ACL entry for nobody on the file (its permissions), or -1; and the ACL's mask.
    int nobodyEntry;
    // Used only when `nobodyEntry` is 0 or more; rows without an ACL leave it 0.
    unsigned mask;
    bool published;
};

// Gives the file an access ACL: its permission bits, an entry for nobody and the mask.
bool SetAcl(const fs::path& file, mode_t mode, unsigned nobody, unsigned mask)
{
    // One record of the attribute's binary form: 2 bytes of tag, 2 of permissions, 4 of id, 8 in
    // all. The field order and widths must stay as they are, because the kernel parses these
    // bytes.
    struct Entry {
        std::uint16_t tag, permissions;
        std::uint32_t id;
    };
    // The kernel wants the entries in this order: owner, named user, owning group, mask, others. A
    // named user makes the mask entry compulsory. Only that user has a real id, the others carry
    // ~0U. Mode 0644 gives 6 for the owner and 4 each for group and others.
    const Entry entries[] = {{0x01, static_cast<std::uint16_t>((mode >> 6) & 7), ~0U},
                             {0x02, static_cast<std::uint16_t>(nobody), NobodyUser()},
                             {0x04, static_cast<std::uint16_t>((mode >> 3) & 7), ~0U},
                             {0x10, static_cast<std::uint16_t>(mask), ~0U},
                             {0x20, static_cast<std::uint16_t>(mode & 7), ~0U}};
    std::string value(4, '\0');
    value[0] = 2; // the format's version
    for (const Entry& entry : entries) {
        char bytes[8];
        std::memcpy(bytes, &entry.tag, 2);
        std::memcpy(bytes + 2, &entry.permissions, 2);
        std::memcpy(bytes + 4, &entry.id, 4);
        value.append(bytes, 8);
    }
    // Flags of 0 create the attribute or replace it. Afterwards the file's group bits show the
    // mask, so 0600 with mask 4 reads as 0640. A file system without ACLs makes this return false
    // with errno set.
    return ::setxattr(file.c_str(), "system.posix_acl_access", value.data(), value.size(), 0) == 0;
}

// In the ACL rows the entry counts only as far as the mask allows: 4 & 4 leaves read, 4 & 0 leaves
// nothing. An entry of 0 shuts nobody out although 0644 lets everybody else read, because a
// matching user entry is used instead of the bits for others. Likewise the owner of a 0200 file
// may not read it, whatever the other bits say.
const PublishCase kPublishCases[] = {
    {"root's file everybody may read", 0755, 0644, false, -1, 0, true},
    {"root's private file", 0755, 0600, false, -1, 0, false},
    {"root's file in a folder nobody may not search", 0700, 0644, false, -1, 0, false},
    {"the owner's own file", 0755, 0600, true, -1, 0, true},
    {"the owner's file that the owner may not read", 0755, 0200, true, -1, 0, false},
    {"root's private file that an ACL lets the owner read", 0755, 0600, false, 4, 4, true},
    {"root's file that an ACL keeps from the owner", 0755, 0644, false, 0, 4, false},
    {"an ACL entry that the mask limits", 0755, 0600, false, 4, 0, false},
};

class Publishing : public ::testing::TestWithParam<PublishCase> {};

TEST_P(Publishing, OnlyWhatTheOwnerMayRead)
{
    const PublishCase& c = GetParam();
    // Every row needs root: it gives files to nobody, and it opens files below whose modes would
    // stop an ordinary user.
    if (!IsRoot())
        GTEST_SKIP() << "needs root (the project's owner is nobody)";
    ks_test::TempFolder temp("ks-publish");
    ::chmod(temp.Path().c_str(), 0755);
    const fs::path folder = Folder(temp.Path() / "d", c.folderMode);
    const fs::path file = File(folder / "f", c.fileMode, c.nobodysFile);
    if (c.nobodyEntry >= 0) {
        // This has to follow File, because a chmod on a file that has an ACL rewrites the mask.
        ASSERT_TRUE(SetAcl(file, c.fileMode, static_cast<unsigned>(c.nobodyEntry), c.mask)) << std::strerror(errno);
    }
    // O_PATH gives a handle on the folder without opening it for reading.
    const int held = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_GE(fd, 0);
    struct stat status {};
    // Taken after the ACL is in place, so `status` holds the mode bits as the ACL left them.
    ASSERT_EQ(::fstat(fd, &status), 0);
    EXPECT_TRUE(platform::file::PublishedForMayRead(held, fd, status)) << "nothing is narrowed for this user";
    // The setting lasts beyond this call, so it must be cleared before the next test. The check in
    // between is an EXPECT, not an ASSERT, so that a mismatch still reaches ClearPublishedFor and
    // the two closes.
    platform::file::SetPublishedFor(NobodyUser());
    EXPECT_EQ(platform::file::PublishedForMayRead(held, fd, status), c.published);
    platform::file::ClearPublishedFor();
    ::close(fd);
    ::close(held);
}

INSTANTIATE_TEST_SUITE_P(Cases, Publishing, ::testing::ValuesIn(kPublishCases),
                         [](const ::testing::TestParamInfo<PublishCase>& param) {
                             // Rows whose names differ only in punctuation would end up with the
                             // same test name, which GoogleTest does not accept.
                             std::string name;
                             for (const char ch : std::string(param.param.name))
                                 name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                             return name;
                         });

} // namespace
