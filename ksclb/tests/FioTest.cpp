/*
 * Checks the library's path and file helpers by their return values and by what they leave in the
 * caller's buffers. Joining, splitting and name checks run through tables of inputs, while the
 * tests that need real files make them in their own TempDir. Buffers start with a marker text,
 * which shows whether a call wrote to them. Success and failure codes differ between the
 * functions, so each expectation holds for its own function only.
 */
#include "ksclb/ksclb.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

using namespace ksclb::test;

TEST(Fio, MakePathJoinsWithOneSeparator)
{
    struct Case { const char* host; const char* folder; const char* name; const char* path; };
    const Case cases[] = {
        {nullptr, "/a/", "y", "/a/y"},
        {nullptr, "/a", "y", "/a/y"},
        {nullptr, "/a", "/w/z", "/w/z"},        // an absolute name stands alone
        {nullptr, "/a", "\\w\\z", "/w/z"},
        {nullptr, "a\\b", "c\\d.txt", "a/b/c/d.txt"}, // backslashes become slashes
        {nullptr, "/a/", nullptr, "/a"},          // no trailing separator
        {nullptr, "/", nullptr, "/"},             // but the root stays
        {nullptr, "/", "x", "/x"},
        {nullptr, nullptr, "x/", "x"},
        {nullptr, "", "x", "x"},
        {nullptr, nullptr, nullptr, ""},
        {"/host", "rel", "x", "/host/rel/x"},
        {"/host", "/abs", "x", "/abs/x"},
    };
    for (const Case& c : cases) {
        // The marker makes the row that expects an empty path meaningful: a call that wrote
        // nothing would leave "untouched" and fail.
        char out[260] = "untouched";
        ASSERT_EQ(fio_makepath(out, c.host, c.folder, c.name), out) << c.name;
        EXPECT_STREQ(out, c.path) << (c.folder ? c.folder : "-") << " + " << (c.name ? c.name : "-");
    }
    EXPECT_EQ(fio_makepath(nullptr, nullptr, "/a", "b"), nullptr);

    char out[260] = "untouched";
    const std::string folder(200, 'f');
    const std::string name(59, 'n'); // 200 + 1 + 59 = 260 characters
    // The 260 characters leave no room in the buffer for the terminating null, so the join must
    // fail and write nothing, not even a shortened path.
    EXPECT_EQ(fio_makepath(out, nullptr, folder.c_str(), name.c_str()), nullptr);
    EXPECT_STREQ(out, "untouched");
    // One character less gives 200 + 1 + 58 = 259, which fills the 260 bytes exactly with its
    // null.
    EXPECT_NE(fio_makepath(out, nullptr, folder.c_str(), name.substr(1).c_str()), nullptr);
}

TEST(Fio, DivideSplitsFolderAndName)
{
    struct Case { const char* path; const char* folder; const char* name; };
    // The folder keeps its last separator, so folder and name put together give the path again:
    // "/a/b/" and "c.txt". Backslashes also separate, but stay as they are here.
    const Case cases[] = {
        {"/a/b/c.txt", "/a/b/", "c.txt"},
        {"c.txt", "", "c.txt"},
        {"/a/b/", "/a/b/", ""},
        {"a\\b\\c", "a\\b\\", "c"},
        {"C:\\x", "C:\\", "x"}, // no drives on Linux
        {nullptr, "", ""},
    };
    for (const Case& c : cases) {
        char drive[3] = "x";
        char folder[256] = "x";
        char name[256] = "x";
        EXPECT_EQ(fio_divide(c.path, drive, folder, name), 0);
        EXPECT_STREQ(drive, "");
        EXPECT_STREQ(folder, c.folder);
        EXPECT_STREQ(name, c.name);
    }
    EXPECT_EQ(fio_divide("/a/b", nullptr, nullptr, nullptr), 0);
}

TEST(Fio, NameTests)
{
    // The results are 0 for a usable name, 1 for a refused one and 2 for one with a wildcard. A
    // leading space or dot, or a trailing dot, is refused for folders only.
    struct Case { const char* name; int file; int folder; };
    const Case cases[] = {
        {"plan.dxf", 0, 0}, {"a;b", 1, 1}, {"a@b", 1, 1}, {"a:b", 1, 1}, {"a/b", 1, 1},
        {"a\\b", 1, 1}, {"a|b", 1, 1}, {"a<b", 1, 1}, {"a\"b", 1, 1}, {"a?b", 2, 2}, {"*.txt", 2, 2},
        {"", 1, 1}, {nullptr, 1, 1}, {" lead", 0, 1}, {"trail.", 0, 1}, {".hidden", 0, 1}, {"Größe", 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(fio_test_filename(c.name), c.file) << (c.name ? c.name : "null");
        EXPECT_EQ(fio_test_foldername(c.name), c.folder) << (c.name ? c.name : "null");
    }
    EXPECT_EQ(fio_test_filename(std::string(255, 'a').c_str()), 0);
    EXPECT_EQ(fio_test_filename(std::string(256, 'a').c_str()), 1);
}

TEST(Fio, FilesAndFolders)
{
    TempDir dir;
    dir.Write("a.txt", "content");
    EXPECT_EQ(fio_exist(dir.Path().c_str(), "a.txt"), 1);
    EXPECT_EQ(fio_exist(dir.Path().c_str(), "b.txt"), 0);
    EXPECT_EQ(fio_exist(nullptr, nullptr), 0);
    EXPECT_EQ(fio_ispath(dir.Path().c_str()), 1);
    EXPECT_EQ(fio_ispath(dir.File("a.txt").c_str()), 0);

    EXPECT_EQ(fio_copy(dir.Path().c_str(), "a.txt", dir.Path().c_str(), "b.txt"), 0);
    EXPECT_EQ(dir.Read("b.txt"), "content");
    // The new text is shorter than the old, 3 characters against 7, so a copy that failed to
    // truncate its target would leave "newtent".
    dir.Write("a.txt", "new");
    EXPECT_EQ(fio_copy(dir.Path().c_str(), "a.txt", dir.Path().c_str(), "b.txt"), 0); // overwrites
    EXPECT_EQ(dir.Read("b.txt"), "new");
    EXPECT_GT(fio_copy(dir.Path().c_str(), "missing", dir.Path().c_str(), "c.txt"), 0);
    EXPECT_EQ(fio_purge(dir.Path().c_str(), "b.txt"), 0);
    EXPECT_EQ(fio_purge(dir.Path().c_str(), "b.txt"), -1);

    // None of x, y and z exists yet, so one call has to make all three levels.
    const std::string deep = dir.File("x/y/z");
    EXPECT_EQ(fio_CreatePath(deep.c_str()), 0);
    EXPECT_EQ(fio_ispath(deep.c_str()), 1);
    EXPECT_EQ(fio_CreatePath(deep.c_str()), -1); // exists already
    EXPECT_EQ(fio_CreatePath(dir.File("a.txt/sub").c_str()), -1);
    EXPECT_EQ(fio_CreatePath(""), -1);
}

TEST(Fio, TemporaryFileNames)
{
    TempDir dir;
    setenv("TMPDIR", dir.Path().c_str(), 1);
    char name[260];
    ASSERT_EQ(fio_tmpnam(name, sizeof name), name);
    // Searching backwards from position 0 can match only at the start, so a result of 0 means the
    // name has this prefix.
    EXPECT_EQ(std::string(name).rfind(dir.Path() + "/ks_", 0), 0u) << name;
    // The call creates the file as well as naming it, which keeps the name taken when the next one
    // is chosen.
    EXPECT_TRUE(FileExists(name));
    char other[260];
    ASSERT_NE(fio_tmpnam(other, sizeof other), nullptr);
    EXPECT_STRNE(name, other);
    // A name that does not fit is no name, and leaves no file behind.
    char small[8] = "same";
    EXPECT_EQ(fio_tmpnam(small, sizeof small), nullptr);
    EXPECT_STREQ(small, "same");
    EXPECT_EQ(fio_tmpnam(nullptr, 10), nullptr);
    unsetenv("TMPDIR");
}
