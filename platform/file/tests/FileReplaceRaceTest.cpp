// The file replacement among other users: names that another user renames or swaps for links
// while a replacement runs never make it write outside the folder it found, and other users'
// files in shared folders are refused. The races run the other user's swaps from a second
// process for a fixed number of rounds.
#include "platform/file/FileReplace.h"

#include "platform/file/testing/OtherUser.h"
#include "platform/win/tests/ProcessTestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using platform::file::CFileReplacement;
using platform::file::FileReplaceOptions;
using platform::file::ReplaceFileAtomically;
using platform::file::ReplacementRefusal;
using platform::file::testing::OtherUser;

const uid_t kNobody = platform::file::testing::NobodyUser();

void WriteText(const fs::path& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// Every file below the folder with the size and a hash of its contents.
std::map<std::string, std::string> Snapshot(const fs::path& folder)
{
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const std::string contents = entry.is_regular_file() ? ks_test::ReadFile(entry.path()) : "<other>";
        files[entry.path().string()] =
            std::to_string(contents.size()) + " bytes, hash " + std::to_string(std::hash<std::string>{}(contents));
    }
    return files;
}

// A folder of root's (with a file in it) and a folder of the other user's, side by side.
struct SharedSetting {
    ks_test::TempFolder temp{"ks-replace-race"};
    fs::path rootFolder = temp.Path() / "root";
    fs::path userFolder = temp.Path() / "user";

    SharedSetting()
    {
        ::chmod(temp.Path().c_str(), 0755);
        fs::create_directory(rootFolder);
        WriteText(rootFolder / "settings.ini", "[root]\nkey=root's own\n");
        fs::create_directory(userFolder);
        ::chown(userFolder.c_str(), kNobody, kNobody);
    }
};

std::string Contents(std::size_t size)
{
    std::string text(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        text[i] = static_cast<char>('a' + i % 26);
    return text;
}

// One replacement written in several calls; its result does not matter here.
void ReplaceInParts(const fs::path& file, const std::string& contents)
{
    CFileReplacement replacement(file.string());
    for (std::size_t done = 0; done < contents.size(); done += 4096)
        replacement.Write(std::string_view(contents).substr(done, 4096));
    replacement.Commit();
}

TEST(FileReplaceRace, ASiblingSwappedForALinkNeverLeadsTheWritesOutside)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "the other user is made by dropping root's rights";
    SharedSetting setting;
    const auto before = Snapshot(setting.rootFolder);
    const fs::path victim = setting.rootFolder / "settings.ini";
    // The other user renames a link to root's file over every sibling it sees.
    OtherUser other(5000, [&](int) {
        DIR* dir = ::opendir(setting.userFolder.c_str());
        if (dir == nullptr)
            return;
        while (const dirent* entry = ::readdir(dir)) {
            if (std::string_view(entry->d_name).starts_with(".settings.ini.ks_")) {
                const fs::path link = setting.userFolder / ".link";
                ::symlink(victim.c_str(), link.c_str());
                ::rename(link.c_str(), (setting.userFolder / entry->d_name).c_str());
            }
        }
        ::closedir(dir);
    });
    ASSERT_TRUE(other.Started());
    const std::string contents = Contents(65536);
    for (int i = 0; i < 100; ++i)
        ReplaceInParts(setting.userFolder / "settings.ini", contents);
    EXPECT_EQ(other.Finish(), 0);
    EXPECT_EQ(Snapshot(setting.rootFolder), before);
}

TEST(FileReplaceRace, AFolderSwappedForALinkNeverLeadsTheReplacementOutside)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "the other user is made by dropping root's rights";
    SharedSetting setting;
    const auto before = Snapshot(setting.rootFolder);
    const fs::path sub = setting.userFolder / "sub";
    const fs::path moved = setting.userFolder / "sub.moved";
    OtherUser other(20000, [&](int) {
        ::mkdir(sub.c_str(), 0755);
        ::rename(sub.c_str(), moved.c_str());
        ::symlink(setting.rootFolder.c_str(), sub.c_str());
        ::unlink(sub.c_str());
        ::rename(moved.c_str(), sub.c_str());
    });
    ASSERT_TRUE(other.Started());
    for (int i = 0; i < 1000; ++i) {
        const std::string text = "[user]\nround=" + std::to_string(i) + "\n";
        ReplaceFileAtomically((sub / "settings.ini").string(), text);
        FileReplaceOptions inPlace;
        inPlace.inPlaceFallback = true;
        ReplaceFileAtomically((sub / "settings.ini").string(), text, inPlace);
    }
    EXPECT_EQ(other.Finish(), 0);
    EXPECT_EQ(Snapshot(setting.rootFolder), before);
}

// A file that the other user plants between the walk that finds no file and the open that
// creates one is never written: in a shared sticky folder, every file opened to write is root's
// own, made by that open.
TEST(FileReplaceRace, AFilePlantedBeforeTheOpenIsNeverWritten)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "the other user is made by dropping root's rights";
    ks_test::TempFolder temp("ks-replace-race");
    ::chmod(temp.Path().c_str(), 0755);
    const fs::path shared = temp.Path() / "shared";
    fs::create_directory(shared);
    ::chmod(shared.c_str(), 01777);
    const fs::path name = shared / "out.dat";
    OtherUser other(20000, [&](int) {
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
        if (fd >= 0) {
            ::close(fd);
            ::unlink(name.c_str());
        }
    });
    ASSERT_TRUE(other.Started());
    int written = 0;
    for (int i = 0; i < 2000; ++i) {
        const int fd = platform::file::OpenFileForWriting(name.string(), O_WRONLY | O_CREAT | O_TRUNC);
        if (fd < 0) {
            EXPECT_TRUE(errno == EACCES || errno == EEXIST || errno == ESTALE || errno == ENOENT) << errno;
            continue;
        }
        struct stat status {};
        ASSERT_EQ(::fstat(fd, &status), 0);
        EXPECT_EQ(status.st_uid, 0u) << "round " << i << ": another user's file opened to write";
        ::close(fd);
        ::unlink(name.c_str());
        ++written;
    }
    EXPECT_EQ(other.Finish(), 0);
    EXPECT_GT(written, 0);
}

// Another user's file in a folder that everybody may write and that keeps others' files (mode
// 1777) is neither replaced nor written in place; a file of the folder's owner, or in a folder
// without the sticky bit, is.
TEST(FileReplaceRefusals, OtherUsersFilesInSharedFolders)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "files of another user are made with chown (root)";
    ks_test::TempFolder temp("ks-replace-shared");
    struct Case {
        const char* what;
        mode_t folderMode;
        uid_t folderOwner;
        uid_t fileOwner;
        int error;
    };
    const Case cases[] = {
        {"another user's file, shared sticky folder", 01777, 0, kNobody, EACCES},
        {"the folder owner's file, shared sticky folder", 01777, kNobody, kNobody, 0},
        {"this user's file, shared sticky folder", 01777, kNobody, 0, 0},
        {"another user's file, sticky folder of one user", 01755, 0, kNobody, 0},
        {"another user's file, folder without sticky bit", 0777, 0, kNobody, 0},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path folder = temp.Path() / std::to_string(index++);
        fs::create_directory(folder);
        ASSERT_EQ(::chown(folder.c_str(), c.folderOwner, c.folderOwner), 0);
        ASSERT_EQ(::chmod(folder.c_str(), c.folderMode), 0);
        const fs::path file = folder / "Plan.hxm";
        WriteText(file, "planted");
        ASSERT_EQ(::chown(file.c_str(), c.fileOwner, c.fileOwner), 0);
        ASSERT_EQ(::chmod(file.c_str(), 0666), 0);

        std::string target;
        ReplacementRefusal why = ReplacementRefusal::None;
        EXPECT_EQ(platform::file::ResolveReplacementTarget(file.string(), target, &why), c.error);
        EXPECT_EQ(why, c.error == 0 ? ReplacementRefusal::None : ReplacementRefusal::ForeignFile);
        FileReplaceOptions inPlace;
        inPlace.inPlaceFallback = true;
        for (const FileReplaceOptions& options : {FileReplaceOptions{}, inPlace}) {
            EXPECT_EQ(ReplaceFileAtomically(file.string(), "new", options), c.error);
            EXPECT_EQ(ks_test::ReadFile(file), c.error == 0 ? "new" : "planted");
        }
        EXPECT_EQ(platform::file::OpenFileForWriting(file.string(), O_WRONLY) < 0, c.error != 0);
        EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
    }
}

// A name that fits is always replaceable: the sibling's name is shortened, and the work is done
// relative to the folder, whatever the length of its path.
TEST(FileReplaceRefusals, LongNamesAndPaths)
{
    ks_test::TempFolder temp("ks-replace-long");
    for (const std::size_t length : {std::size_t{242}, std::size_t{243}, std::size_t{250}, std::size_t{NAME_MAX}}) {
        SCOPED_TRACE(length);
        const fs::path file = temp.Path() / std::string(length, 'n');
        WriteText(file, "old");
        ASSERT_EQ(ReplaceFileAtomically(file.string(), "new"), 0);
        EXPECT_EQ(ks_test::ReadFile(file), "new");
    }
    // A name of two-byte characters: the sibling's name is cut between characters.
    std::string umlauts;
    while (umlauts.size() + 2 <= NAME_MAX)
        umlauts += "\xC3\xA4";
    ASSERT_EQ(ReplaceFileAtomically((temp.Path() / umlauts).string(), "ä"), 0);
    EXPECT_EQ(std::distance(fs::directory_iterator(temp.Path()), fs::directory_iterator()), 5);

    // A path near PATH_MAX: folders of 200 bytes, down to a file whose path is 4,090 bytes.
    fs::path deep = temp.Path();
    const std::string part(200, 'd');
    while (deep.string().size() + 1 + part.size() + 1 + 40 < 4090) {
        deep /= part;
        fs::create_directory(deep);
    }
    const fs::path file = deep / std::string(4090 - deep.string().size() - 1, 'f');
    ASSERT_EQ(file.string().size(), 4090u);
    ASSERT_EQ(ReplaceFileAtomically(file.string(), "first"), 0);
    ASSERT_EQ(ReplaceFileAtomically(file.string(), "second"), 0);
    std::string target;
    EXPECT_EQ(platform::file::ResolveReplacementTarget(file.string(), target), 0);
    EXPECT_EQ(target, file.string());
}

} // namespace
