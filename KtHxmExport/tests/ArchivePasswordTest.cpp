/*
 * Checks that BuildArchivePassword keeps returning one fixed text, that the test binary and the
 * hxm-password tool do not contain its first or last 12 characters, and that the tool prints it.
 * The files are located from the running test's own path, so the tool has to be built before these
 * tests run.
 */
#include "KtHxmExport/ArchivePassword.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

namespace {

namespace fs = std::filesystem;

// FNV-1a: a fingerprint of the password, so that a change of its value is noticed without the
// test holding the password itself.
std::uint64_t Fingerprint(const std::string& text)
{
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    // Unsigned, so a byte of 0x80 or more is not sign-extended into the upper bits of the hash.
    for (const unsigned char c : text) {
        hash ^= c;
        hash *= 0x100000001b3ULL;
    }
    return hash;
}

std::string ReadFile(const fs::path& path)
{
    // A file that cannot be opened gives an empty string and no error, so callers have to check
    // for that.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

fs::path ToolPath()
{
    // Test programs are built to build/tests, tools to build/tools.
    return fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "tools" / "hxm-password";
}

TEST(ArchivePassword, IsTheFixedTextOf99PrintableCharacters)
{
    const std::string password = BuildArchivePassword();
    ASSERT_EQ(password.size(), 99u);
    for (const unsigned char c : password)
        EXPECT_TRUE(c > 0x20 && c < 0x7F) << static_cast<int>(c);
    // The importing application uses this very value.
    EXPECT_EQ(Fingerprint(password), 0x15921238bedc7dc2ULL);
    EXPECT_EQ(BuildArchivePassword(), password);
}

TEST(ArchivePassword, ProgramsHoldItNowhereInPlain)
{
    const std::string password = BuildArchivePassword();
    for (const fs::path& program : {fs::read_symlink("/proc/self/exe"), ToolPath()}) {
        const std::string bytes = ReadFile(program);
        // Without this, an unreadable program would pass both searches below, as nothing is found
        // in an empty string.
        ASSERT_FALSE(bytes.empty()) << program;
        EXPECT_EQ(bytes.find(password.substr(0, 12)), std::string::npos) << program;
        // With 99 characters, substr(87) is the last 12.
        EXPECT_EQ(bytes.find(password.substr(87)), std::string::npos) << program;
    }
}

TEST(ArchivePassword, ToolPrintsIt)
{
    const fs::path tool = ToolPath();
    ASSERT_TRUE(fs::exists(tool)) << tool;
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(tool.c_str(), "r"), pclose);
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buffer[256];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe.get())) > 0;)
        output.append(buffer, n);
    // release() keeps the deleter from closing the pipe a second time; 0 means the tool exited
    // successfully.
    EXPECT_EQ(pclose(pipe.release()), 0);
    EXPECT_EQ(output, BuildArchivePassword() + "\n");
}

} // namespace
