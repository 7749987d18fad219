// Telling the file that a reader read from every later file at its name: by the file system's
// handle, and where there is none (forced here) by birth time, size and checksum.
#include "platform/file/FileIdentity.h"

#include "platform/file/FileReplace.h"
#include "platform/file/testing/FileIdentityFakes.h"
#include "platform/win/tests/ProcessTestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using platform::file::FileDescriptor;
using platform::file::FileIdentity;
using platform::file::testing::NoFileHandles;

std::string ReadWhole(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The identity of the file at `path` as a cache takes it: from what it read (`byContents`) or as
// the file is open (IdentifyOpenFile, for a file that was not read).
FileIdentity Identify(const std::string& path, bool byContents)
{
    const FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    EXPECT_GE(fd.Get(), 0) << path;
    return byContents ? platform::file::IdentifyFile(fd.Get(), ReadWhole(path))
                      : platform::file::IdentifyOpenFile(fd.Get());
}

bool NameHolds(const FileIdentity& read, const std::string& path)
{
    const FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    return fd.Get() >= 0 && platform::file::IsIdentifiedFile(read, fd.Get());
}

// Writes `text` over the start of the file itself (the same inode, as a writer in place does).
void Overwrite(const std::string& path, const std::string& text)
{
    const FileDescriptor fd(::open(path.c_str(), O_WRONLY | O_CLOEXEC));
    ASSERT_EQ(::pwrite(fd.Get(), text.data(), text.size(), 0), static_cast<ssize_t>(text.size()));
}

void Replace(const std::string& path, const std::string& text)
{
    ASSERT_EQ(platform::file::ReplaceFileAtomically(path, text), 0);
}

const std::string kRead = "[s]\nk=read\n";
const std::string kOther = "[s]\nk=othr\n"; // the same size, other bytes

// Puts two new files at the name until the read file's inode number is back, the last of them
// holding `text`: false when the file system never gave it back (other processes that make files
// meanwhile may take it first).
bool ReplaceWithReusedInode(const std::string& path, ino_t read, const std::string& text)
{
    return platform::file::testing::ReplaceUntilInodeReused(path, read, [&] {
        Replace(path, "[between]\n");
        Replace(path, text);
    });
}

// Each change of the file after the read, with and without handles: whether the name still holds
// the file that was read. A file changed in place stays the file with a handle (its changes are
// written over, as ever); without one, only while it holds the bytes that were read.
TEST(FileIdentity, TheFileReadIsToldFromEveryLaterFileAtItsName)
{
    struct Case {
        const char* what;
        // Changes the file after the read: false when the change could not be made.
        std::function<bool(const std::string& path, ino_t read)> change;
        bool withHandle;
        bool withoutHandle;
    };
    const Case cases[] = {
        {"unchanged", [](const std::string&, ino_t) { return true; }, true, true},
        {"written in place with the same bytes",
         [](const std::string& path, ino_t) {
             Overwrite(path, kRead);
             return true;
         },
         true, true},
        {"written in place, the same size, other bytes",
         [](const std::string& path, ino_t) {
             Overwrite(path, kOther);
             return true;
         },
         true, false},
        {"replaced once, the same bytes",
         [](const std::string& path, ino_t) {
             Replace(path, kRead);
             return true;
         },
         false, false},
        {"replaced twice, its inode number reused, the same size, other bytes",
         [](const std::string& path, ino_t read) { return ReplaceWithReusedInode(path, read, kOther); }, false,
         false},
        {"replaced twice, its inode number reused, a longer text",
         [](const std::string& path, ino_t read) { return ReplaceWithReusedInode(path, read, kRead + "j=1\n"); },
         false, false},
        {"replaced twice, its inode number reused, the same bytes and modification time, another mode",
         [](const std::string& path, ino_t read) {
             const fs::file_time_type modified = fs::last_write_time(path);
             if (!ReplaceWithReusedInode(path, read, kRead))
                 return false;
             fs::last_write_time(path, modified);
             fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
             return true;
         },
         false, false},
        {"removed", [](const std::string& path, ino_t) { return fs::remove(path); }, false, false},
    };
    int notReused = 0;
    for (const bool handles : {true, false}) {
        for (const bool byContents : {true, false}) {
            for (const Case& c : cases) {
                SCOPED_TRACE(std::string(c.what) + (handles ? ", with handles" : ", without handles") +
                             (byContents ? ", identified by what was read" : ", identified as open"));
                std::optional<NoFileHandles> noHandles;
                if (!handles)
                    noHandles.emplace();
                ks_test::TempFolder temp("ks-identity");
                const std::string path = (temp.Path() / "store.ini").string();
                std::ofstream(path, std::ios::binary) << kRead;
                const FileIdentity read = Identify(path, byContents);
                ASSERT_TRUE(read.known);
                if (!handles)
                    ASSERT_EQ(read.handle.bytes, 0u) << "the fallback was not forced";
                else if (read.handle.bytes == 0)
                    GTEST_SKIP() << "the file system gives no handles";
                if (!c.change(path, platform::file::testing::InodeOf(path))) {
                    ++notReused;
                    continue;
                }
                EXPECT_EQ(NameHolds(read, path), handles ? c.withHandle : c.withoutHandle);
            }
        }
    }
    // Other processes that make files meanwhile may take a freed inode number first.
    if (notReused == 12)
        GTEST_SKIP() << "the file system gave the inode number back in no row";
    if (notReused > 0)
        std::printf("%d rows found the inode number taken by another file\n", notReused);
}

// An identity of no file (nothing was read) is never taken for a file.
TEST(FileIdentity, NoFileReadIsNoFile)
{
    ks_test::TempFolder temp("ks-identity");
    const std::string path = (temp.Path() / "store.ini").string();
    std::ofstream(path, std::ios::binary) << kRead;
    for (const bool handles : {true, false}) {
        std::optional<NoFileHandles> noHandles;
        if (!handles)
            noHandles.emplace();
        EXPECT_FALSE(NameHolds(FileIdentity{}, path)) << (handles ? "with handles" : "without handles");
    }
}

} // namespace
