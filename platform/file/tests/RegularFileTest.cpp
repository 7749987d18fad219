/*
 * Checks how regular files are opened and read whole, against real entries in a temporary folder.
 * Tables pair each path with the errno value expected, 0 for success, so that folders, pipes,
 * devices and missing names are told apart by their error. One test writes through an opened
 * stream and reads the file back by other means. Another holds the whole-file read to its byte
 * limit.
 */
#include "platform/file/RegularFile.h"

#include "platform/win/tests/ProcessTestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;
using platform::file::OpenRegularFile;

TEST(RegularFile, OpensOnlyRegularFilesAndNeverWaits)
{
    ks_test::TempFolder temp("ks-regular");
    const fs::path file = temp.Path() / "a.txt";
    std::ofstream(file, std::ios::binary) << "abc";
    const fs::path pipe = temp.Path() / "pipe";
    // Nobody opens the other end, so a plain blocking open for reading would hang the test here
    // instead of failing it.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const fs::path link = temp.Path() / "link";
    fs::create_symlink(file, link);

    struct Case {
        const char* name;
        fs::path path;
        int error;
    } cases[] = {
        {"regular file", file, 0},
        {"link to a regular file", link, 0},
        {"folder", temp.Path(), EISDIR},
        {"named pipe without a writer", pipe, EINVAL},
        {"device", "/dev/zero", EINVAL},
        {"missing", temp.Path() / "none", ENOENT},
    };
    for (const Case& c : cases) {
        const platform::file::RegularFile opened = OpenRegularFile(c.path.string());
        EXPECT_EQ(opened.error, c.error) << c.name;
        EXPECT_EQ(opened.stream != nullptr, c.error == 0) << c.name;
        if (!opened.stream)
            continue;
        EXPECT_EQ(opened.size, 3) << c.name;
        // Eight zeroed bytes for a file of three: the short read shows that the stream ends there,
        // and the zeros left over terminate the text for the comparison.
        char text[8] = {};
        EXPECT_EQ(std::fread(text, 1, sizeof text, opened.stream.get()), 3u) << c.name;
        EXPECT_STREQ(text, "abc") << c.name;
    }
}

TEST(RegularFile, OpensForUpdate)
{
    ks_test::TempFolder temp("ks-regular");
    const fs::path file = temp.Path() / "a.txt";
    std::ofstream(file, std::ios::binary) << "abc";
    {
        const platform::file::RegularFile opened = OpenRegularFile(file.string(), true);
        ASSERT_NE(opened.stream, nullptr);
        // Overwrites the first byte without truncating: "abc" becomes "xbc". The byte may stay in
        // the stream's buffer until the block ends, so the file is read back only after it.
        EXPECT_EQ(std::fputc('x', opened.stream.get()), 'x');
    }
    std::ifstream in(file, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "xbc");
    EXPECT_EQ(OpenRegularFile(temp.Path().string(), true).error, EISDIR);
    EXPECT_EQ(OpenRegularFile("/dev/zero", true).error, EINVAL);
}

TEST(RegularFile, ReadsWholeFilesWithinTheirBound)
{
    ks_test::TempFolder temp("ks-regular");
    const fs::path file = temp.Path() / "a.txt";
    // 100,003 bytes: a limit of 100,003 still passes, 100,002 gives EFBIG. The different ending
    // shows that the last bytes arrive too.
    const std::string text = std::string(100000, 'x') + "end";
    std::ofstream(file, std::ios::binary) << text;
    const fs::path pipe = temp.Path() / "pipe";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);

    struct Case {
        const char* name;
        fs::path path;
        std::uint64_t limit;
        int error;
    } cases[] = {
        {"regular file", file, text.size(), 0},
        {"one byte over the bound", file, text.size() - 1, EFBIG},
        {"folder", temp.Path(), 1 << 20, EISDIR},
        {"named pipe without a writer", pipe, 1 << 20, EINVAL},
        {"device", "/dev/zero", 1 << 20, EINVAL},
        {"missing", temp.Path() / "none", 1 << 20, ENOENT},
    };
    for (const Case& c : cases) {
        // Filled beforehand, so that a failed read must be seen to empty it.
        std::string content = "old";
        struct stat read {};
        EXPECT_EQ(platform::file::ReadRegularFile(c.path.string(), content, c.limit, &read), c.error) << c.name;
        EXPECT_EQ(content, c.error == 0 ? text : "") << c.name;
        struct stat status {};
        if (c.error == 0 && ::stat(c.path.c_str(), &status) == 0) {
            EXPECT_EQ(read.st_mtime, status.st_mtime) << c.name;
            EXPECT_EQ(read.st_ino, status.st_ino) << c.name;
        }
    }
}

} // namespace
