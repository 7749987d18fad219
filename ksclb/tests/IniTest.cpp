/*
 * Runs the ini_* functions on real files in temporary folders and compares the returned status,
 * the values handed back and the bytes left in the file. The rewrite tests look at the whole file
 * afterwards, since the writers reformat part of what they copy. Some status numbers recur: 0 for
 * success, 1 for a section and 2 for a key that is not there, 3 for a value that does not fit, 5
 * for an empty new name, -1 for an unusable file or a refused text.
 */
#include "ksclb/ksclb.h"

#include "TestSupport.h"

#include "platform/win/DebugOutput.h"
#include "platform/win/testing/ConcurrentProcesses.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/stat.h>

using namespace ksclb::test;
using platform::win::DebugOutputCapture;

namespace {

// The irregular spacing matters: a blank line inside [A], blanks around an equal sign and at a
// line's end, an indented comment, no blank line before [B]. A golden text therefore shows which
// lines a rewrite put into its own layout and which it copied as they stood.
const char* const kBase =
    "; top comment\n"
    "[A]\n"
    "a1=1\n"
    "\n"
    "a2 = two \n"
    "[B]\n"
    "b1=x\n"
    "  ; indented comment\n"
    "b2=y\n"
    "\n"
    "[C]\n"
    "c1=z\n";

// The layout of the lines before the changed section, as every rewrite writes it.
const char* const kBaseUpToB = "; top comment\n[A]\na1=1\na2 = two\n\n[B]\n";

// One rewrite case: input goes into a fresh file, operation gets its path, then the status and the
// whole file are compared. A null output sends the runner to the expected array at the same index,
// where texts can be put together from upToB.
struct Golden {
    const char* name;
    const char* input; // null: no file
    std::function<int(const char* file)> operation;
    int status;
    const char* output;
};

std::string ReadBack(const std::string& path, bool& exists)
{
    exists = FileExists(path);
    return exists ? ReadFile(path) : std::string();
}

} // namespace

// Lines before the changed place are written anew in the layout of kBaseUpToB: blanks trimmed, the
// blank line inside [A] gone, one added before [B], CR LF turned into LF. Lines behind the last
// touched one are copied byte for byte: after b1=X the indented comment keeps its two blanks,
// while adding b3 behind it trims them. A missed delete with status 1 or 2 still rewrites the file
// up to where the search ended, so these statuses do not mean an untouched file.
TEST(IniRewrite, GoldenLayouts)
{
    const std::string upToB = kBaseUpToB;
    // Order counts here: a case with a null output takes the text at its own position in expected,
    // so a case added, moved or removed needs the same change there.
    const Golden cases[] = {
        {"new key in a middle section", kBase,
         [](const char* f) { return ini_write_string(f, "B", "b3", "new"); }, 0,
         nullptr},
        {"existing key keeps the rest byte for byte", kBase,
         [](const char* f) { return ini_write_string(f, "B", "b1", "X"); }, 0, nullptr},
        {"new section at the end", kBase, [](const char* f) { return ini_write_string(f, "D", "d", "1"); }, 0,
         nullptr},
        {"new key at the end of the last section", kBase,
         [](const char* f) { return ini_write_string(f, "C", "c2", "w"); }, 0, nullptr},
        {"unnamed section: before the first header", kBase,
         [](const char* f) { return ini_write_string(f, nullptr, "a0", "0"); }, 0, nullptr},
        {"no file yet", nullptr, [](const char* f) { return ini_write_string(f, "S", "k", "v"); }, 0,
         "[S]\nk=v"},
        {"delete an entry", kBase, [](const char* f) { return ini_delete_entry(f, "B", "b2"); }, 0, nullptr},
        {"delete a missing entry", kBase, [](const char* f) { return ini_delete_entry(f, "B", "bx"); }, 2,
         nullptr},
        {"delete in a missing section", kBase, [](const char* f) { return ini_delete_entry(f, "Z", "b2"); },
         1, nullptr},
        {"delete a section", kBase, [](const char* f) { return ini_delete_section(f, "B"); }, 0, nullptr},
        {"delete the unnamed section keeps its comments", "x=1\n; keep\ny=2\n[A]\na=1\n",
         [](const char* f) { return ini_delete_section(f, ""); }, 0, "; keep\n\n[A]\na=1\n"},
        {"delete a section behind comments only", "; c\n[A]\na=1\n[B]\nb=1\n",
         [](const char* f) { return ini_delete_section(f, "A"); }, 0, "; c\n\n[B]\nb=1\n"},
        {"delete the first section", "[A]\na=1\n[B]\nb=1\n", [](const char* f) { return ini_delete_section(f, "A"); },
         0, "[B]\nb=1\n"},
        {"rename a section", kBase, [](const char* f) { return ini_rename_section(f, " B ", " BB "); }, 0,
         nullptr},
        {"rename the unnamed section", "; c\nx=1\n[A]\n",
         [](const char* f) { return ini_rename_section(f, nullptr, "Top"); }, 0, "; c\n[Top]\nx=1\n[A]\n"},
        {"rename an entry", kBase, [](const char* f) { return ini_rename_entry(f, "B", "b2", "  nb2  "); }, 0,
         nullptr},
        {"malformed lines in the section are dropped", "[A]\nbad line\nk=1\n",
         [](const char* f) { return ini_write_string(f, "A", "k", "2"); }, 0, "[A]\nk=2\n"},
        {"CRLF input", "[A]\r\nk=1\r\n\r\n[B]\r\nm=2\r\n",
         [](const char* f) { return ini_write_string(f, "A", "n", "3"); }, 0, "[A]\nk=1\nn=3\n\n[B]\nm=2\r\n"},
        {"CRLF rest of the file kept byte for byte", "[A]\r\nk=1\r\n[B]\r\nm=2\r\n",
         [](const char* f) { return ini_write_string(f, "A", "k", "9"); }, 0, "[A]\nk=9\n[B]\r\nm=2\r\n"},
        {"the last line keeps its line feed", "[A]\r\nk=1\r\n",
         [](const char* f) { return ini_write_string(f, "A", "n", "3"); }, 0, "[A]\nk=1\nn=3\n"},
        {"a last line without a line feed", "[A]\nk=1",
         [](const char* f) { return ini_write_string(f, "A", "n", "3"); }, 0, "[A]\nk=1\nn=3"},
        {"the last entry deleted", "[A]\nj=0\nk=1\n", [](const char* f) { return ini_delete_entry(f, "A", "k"); },
         0, "[A]\nj=0\n"},
        {"the only section deleted", "[A]\nk=1\n", [](const char* f) { return ini_delete_section(f, "A"); }, 0,
         ""},
    };
    const std::string expected[] = {
        upToB + "b1=x\n; indented comment\nb2=y\nb3=new\n\n[C]\nc1=z\n",
        upToB + "b1=X\n  ; indented comment\nb2=y\n\n[C]\nc1=z\n",
        upToB + "b1=x\n; indented comment\nb2=y\n\n[C]\nc1=z\n\n[D]\nd=1\n",
        upToB + "b1=x\n; indented comment\nb2=y\n\n[C]\nc1=z\nc2=w\n",
        "; top comment\na0=0\n\n[A]\na1=1\n\na2 = two \n[B]\nb1=x\n  ; indented comment\nb2=y\n\n[C]\nc1=z\n",
        "",
        upToB + "b1=x\n; indented comment\n\n[C]\nc1=z\n",
        upToB + "b1=x\n; indented comment\nb2=y\n[C]\nc1=z\n",
        upToB + "b1=x\n; indented comment\nb2=y\n\n[C]\nc1=z\n",
        "; top comment\n[A]\na1=1\na2 = two\n\n[C]\nc1=z\n",
        "",
        "",
        "",
        "; top comment\n[A]\na1=1\na2 = two\n\n[BB]\nb1=x\n  ; indented comment\nb2=y\n\n[C]\nc1=z\n",
        "",
        upToB + "b1=x\n; indented comment\nnb2=y\n\n[C]\nc1=z\n",
        "",
        "",
        "",
        "",
        "",
        "",
        "",
    };
    static_assert(std::size(cases) == std::size(expected));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Golden& c = cases[i];
        TempDir dir;
        const std::string file = dir.File("test.ini");
        if (c.input != nullptr)
            WriteFile(file, c.input);
        EXPECT_EQ(c.operation(file.c_str()), c.status) << c.name;
        bool exists = false;
        // An empty text would also match a missing file, which is why the count of folder entries
        // below must be exactly one.
        EXPECT_EQ(ReadBack(file, exists), c.output != nullptr ? c.output : expected[i]) << c.name;
        // Nothing is left beside the file.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()),
                                std::filesystem::directory_iterator()),
                  1)
            << c.name;
    }
}

// New names are judged after trimming, and a refused one leaves the file as it is. The misses and
// unusable paths that follow show the other statuses: 1 for the section, 2 for the key, -1 when
// there is no file to read.
TEST(IniRewrite, NothingChangesForAnEmptyNewName)
{
    TempDir dir;
    const std::string file = dir.Write("test.ini", kBase);
    EXPECT_EQ(ini_rename_entry(file.c_str(), "B", "b1", "   "), 5);
    EXPECT_EQ(ini_rename_section(file.c_str(), "B", ""), 5);
    // kBase has spacing that a rewrite would normalise, so equality means that the file was not
    // even rewritten in its own layout.
    EXPECT_EQ(ReadFile(file), kBase);
    EXPECT_EQ(ini_rename_section(file.c_str(), "Z", "Y"), 1);
    EXPECT_EQ(ini_rename_entry(file.c_str(), "B", "bx", "by"), 2);
    EXPECT_EQ(ini_delete_entry(dir.File("missing.ini").c_str(), "A", "a"), -1);
    EXPECT_EQ(ini_delete_section(nullptr, "A"), -1);
    EXPECT_EQ(ini_rename_entry("", "A", "a", "b"), -1);
}

TEST(IniRewrite, MalformedLinesAreReported)
{
    TempDir dir;
    const std::string file = dir.Write("test.ini", "[A]\nbroken\nk=1\n");
    DebugOutputCapture capture;
    EXPECT_EQ(ini_delete_entry(file.c_str(), "A", "k"), 0);
    EXPECT_NE(capture.Text().find("Incorrect entry's format. '=' is not found."), std::string::npos);
    // Both lines are gone for different reasons: k was deleted, broken was dropped as malformed.
    // The header stays although its section is empty now.
    EXPECT_EQ(ReadFile(file), "[A]\n");
}

// The rewrite goes through the link to its target. Replacing the path that was passed would leave
// a regular file where the link was, and a new file would not have the target's 0640 unless the
// mode is carried over.
TEST(IniRewrite, PermissionsAndLinksAreKept)
{
    TempDir dir;
    const std::string file = dir.Write("real.ini", "[A]\nk=1\n");
    ::chmod(file.c_str(), 0640);
    const std::string link = dir.File("link.ini");
    ASSERT_EQ(::symlink(file.c_str(), link.c_str()), 0);
    EXPECT_EQ(ini_write_string(link.c_str(), "A", "k", "2"), 0);
    EXPECT_EQ(ReadFile(file), "[A]\nk=2\n");
    struct stat info {};
    ASSERT_EQ(::lstat(link.c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);
}

namespace {

// A file that the user may not write (another user's 0644 file, in a folder that takes no new
// file either): no rewrite changes it, each is refused with EACCES.
int RewriteInLockedFolder(const std::string& file)
{
    // The five calls run on the same file before the first check, which works because a refused
    // one leaves the text for the next. Each result is an errno value here, not one of the small
    // status numbers.
    const int results[] = {ini_write_string(file.c_str(), "A", "k", "2"), ini_delete_entry(file.c_str(), "A", "k"),
                           ini_delete_section(file.c_str(), "A"), ini_rename_section(file.c_str(), "A", "B"),
                           ini_rename_entry(file.c_str(), "A", "k", "j")};
    for (int result : results) {
        if (result != EACCES)
            return 10;
    }
    return ReadFile(file) == "[A]\nk=1\n" ? 0 : 11;
}

// In a sticky folder the user may not replace another user's file, but may write it where its
// permissions allow: it is written in place and stays the other user's.
int RewriteOverOtherUsersFile(const std::string& file)
{
    if (ini_write_string(file.c_str(), "A", "k", "2") != 0)
        return 20;
    return ReadFile(file).find("k=2") != std::string::npos ? 0 : 21;
}

} // namespace

TEST(IniRewrite, FailedWritesAreReportedAndChangeNothing)
{
    TempDir dir;
    const std::string locked = dir.MakeDir("locked");
    // Made while the folder still takes new files; the 0555 comes after it. As root the file gets
    // 0644, which shuts out the other user by ownership. Without root it gets 0444, since 0644
    // would leave its owner free to write.
    const std::string file = dir.Write("locked/test.ini", "[A]\nk=1\n");
    ::chmod(dir.Path().c_str(), 0755);
    ::chmod(file.c_str(), IsRoot() ? 0644 : 0444);
    ::chmod(locked.c_str(), 0555);
    EXPECT_EQ(RunAsOtherUser(RewriteInLockedFolder, file), 0);
    ::chmod(locked.c_str(), 0755);

    if (!IsRoot())
        GTEST_SKIP() << "replacing another user's file needs a second user";
    const std::string sticky = dir.MakeDir("sticky");
    ::chmod(sticky.c_str(), 01777);
    // Owned by root in a folder that is writable for everyone but sticky, so another user can not
    // rename over it. The 0666 set next leaves writing into the file as the way that works.
    const std::string other = dir.Write("sticky/test.ini", "[A]\nk=1\n");
    ::chmod(other.c_str(), 0666);
    EXPECT_EQ(RunAsOtherUser(RewriteOverOtherUsersFile, other), 0);
    struct stat status {};
    ASSERT_EQ(::stat(other.c_str(), &status), 0);
    // A file put in place of the old one would belong to the user who wrote it; user id 0 shows
    // that the old one was written in place.
    EXPECT_EQ(status.st_uid, 0u);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(sticky), std::filesystem::directory_iterator()), 1);
}

TEST(IniRewrite, TextsThatWouldMakeOtherLinesAreRefused)
{
    // Each would add a line, end the line early or turn the entry into a header: -1, and the
    // file stays byte for byte.
    struct Case { const char* section; const char* key; const char* value; };
    // What some of the texts would turn into: key "k=x" with value "v" gives the line k=x=v, read
    // back as key k with value "x=v"; " ;k" gives a comment once trimmed; "s]" closes the header
    // early. The last case holds the unnamed section to the same rule.
    const Case cases[] = {
        {"s", "k", "v\n[evil]\nx=1"},
        {"s", "k=x\ny", "v"},
        {"s", "k=x", "v"},
        {"s", "k\r", "v"},
        {"s", "[evil]", "v"},
        {"s", " ;k", "v"},
        {"s]\n[evil", "k", "v"},
        {"s]", "k", "v"},
        {"s\nx=1", "k", "v"},
        {"", "k", "v\ny=2"},
    };
    TempDir dir;
    const std::string original = "[s]\nk=old\n\n[t]\nx=1\n";
    const std::string file = dir.Write("w.ini", original);
    for (const Case& c : cases) {
        EXPECT_EQ(ini_write_string(file.c_str(), c.section, c.key, c.value), -1) << c.section << "|" << c.key << "|" << c.value;
        EXPECT_EQ(ReadFile(file), original) << c.section << "|" << c.key << "|" << c.value;
    }
    EXPECT_EQ(ini_rename_entry(file.c_str(), "s", "k", "k=x\ny"), -1);
    EXPECT_EQ(ini_rename_section(file.c_str(), "s", "s]\n[evil"), -1);
    EXPECT_EQ(ini_rename_section(file.c_str(), "s", "a]b"), -1);
    EXPECT_EQ(ReadFile(file), original);
    // '=', ';' and brackets inside a value are text, and so is a CR that no line feed follows.
    for (const char* value : {"a = b ; [c]", "v\r[evil]", "a\r\rb"}) {
        EXPECT_EQ(ini_write_string(file.c_str(), "s", "k", value), 0) << value;
        char buffer[32];
        // In: the room in the buffer. Out: the length of the text. It therefore has to be set
        // again before the second read.
        int length = sizeof buffer;
        EXPECT_EQ(ini_read_string(file.c_str(), "s", "k", buffer, &length), 0) << value;
        EXPECT_STREQ(buffer, value);
        length = sizeof buffer;
        EXPECT_EQ(ini_read_string(file.c_str(), "t", "x", buffer, &length), 0) << value; // the next section stays
    }
}

// The calls run under a memory limit, so that a function which loads a huge or endless file first
// and judges it later fails the test instead of using up the machine.
TEST(IniRead, FilesThatAreNoRegularFilesAreRefusedWithoutLoadingThem)
{
    TempDir dir;
    for (const std::string& path : NoRegularFiles(dir)) {
        const char* file = path.c_str();
        const int failures = RunWithMemoryLimit([file] {
            char buffer[64];
            int length = sizeof buffer;
            long value = 0;
            long values[2] = {};
            int count = 2;
            int failed = 0;
            // Each function has its own bit, so the number names the culprits: 10 is ini_read_long
            // (2) together with ini_write_string (8).
            failed |= ini_read_string(file, "S", "k", buffer, &length) != -1 ? 1 : 0;
            failed |= ini_read_long(file, "S", "k", &value) != -1 ? 2 : 0;
            failed |= ini_read_longs(file, "S", "k", values, &count) != -1 ? 4 : 0;
            if (std::strncmp(file, "/dev/", 5) == 0)
                return failed; // no writer is let near a device
            failed |= ini_write_string(file, "S", "k", "v") != -1 ? 8 : 0;
            failed |= ini_delete_entry(file, "S", "k") != -1 ? 16 : 0;
            failed |= ini_delete_section(file, "S") != -1 ? 32 : 0;
            failed |= ini_rename_section(file, "S", "T") != -1 ? 64 : 0;
            return failed;
        });
        EXPECT_EQ(failures, 0) << path;
    }
    // A writer that replaced its target would leave a small regular file under the name; the pipe,
    // the folder and the 3 GiB size show that none did.
    struct stat info {};
    EXPECT_TRUE(::stat(dir.File("pipe.ini").c_str(), &info) == 0 && S_ISFIFO(info.st_mode));
    EXPECT_TRUE(::stat(dir.File("folder.ini").c_str(), &info) == 0 && S_ISDIR(info.st_mode));
    EXPECT_TRUE(::stat(dir.File("huge.ini").c_str(), &info) == 0 && info.st_size == (3ll << 30));
}

TEST(IniRead, ValuesAndStatus)
{
    TempDir dir;
    const std::string file = dir.Write("test.ini",
                                       "top=unnamed\n"
                                       "[S]\n"
                                       "  key  =  value\n"
                                       "six=abcdef\n"
                                       "five=abcde\n"
                                       "empty=\n"
                                       "[S]\n"
                                       "later=1\n"
                                       "[T]\n");
    struct Case { const char* section; const char* key; int length; int status; const char* value; int lengthAfter; };
    // The room includes the terminator: "abcdef" needs 7, so with 6 the text is cut to "abcde",
    // status 3, and length stays 6, while "abcde" fits and gives 5. Keys are trimmed but values
    // keep their leading blanks, hence 2 + 5 = 7 for "  value". A miss leaves length as it was.
    const Case cases[] = {
        {"S", "key", 64, 0, "  value", 7},
        {"S", "six", 6, 3, "abcde", 6},
        {"S", "five", 6, 0, "abcde", 5},
        {"S", "empty", 6, 0, "", 0},
        {"S", "later", 64, 2, nullptr, 64},  // the second section of a name is not looked at
        {" S ", "key", 64, 1, nullptr, 64}, // blanks around the name: not found
        {"X", "key", 64, 1, nullptr, 64},
        {"T", "key", 64, 2, nullptr, 64},
        {nullptr, "top", 64, 0, "unnamed", 7},
        {"", "top", 64, 0, "unnamed", 7},
        {"S", "top", 64, 2, nullptr, 64},
    };
    for (const Case& c : cases) {
        char buffer[64] = "unchanged";
        int length = c.length;
        EXPECT_EQ(ini_read_string(file.c_str(), c.section, c.key, buffer, &length), c.status)
            << (c.section ? c.section : "null") << "/" << c.key;
        if (c.value != nullptr) {
            EXPECT_STREQ(buffer, c.value) << c.key;
        }
        EXPECT_EQ(length, c.lengthAfter) << c.key;
    }
    char buffer[16];
    int length = 16;
    EXPECT_EQ(ini_read_string(dir.File("missing.ini").c_str(), "S", "key", buffer, &length), -1);
    EXPECT_EQ(ini_read_string(file.c_str(), "S", "key", buffer, nullptr), -1);
    length = -1;
    EXPECT_EQ(ini_read_string(file.c_str(), "S", "key", buffer, &length), -1);
}

// A null key asks for the names of the section's keys, each with its own terminator and one more
// at the end. Comments, lines without '=' and the following section contribute nothing.
TEST(IniRead, KeysOfASection)
{
    TempDir dir;
    const std::string file = dir.Write("test.ini", "[S]\na=1\n; c\nbc=2\nbroken\n[T]\nx=1\n");
    char buffer[16];
    std::memset(buffer, 'x', sizeof buffer);
    int length = 10;
    EXPECT_EQ(ini_read_string(file.c_str(), "S", nullptr, buffer, &length), 0);
    // "a" and "bc" with their terminators are 2 + 3 = 5; the closing terminator is not counted but
    // needs room, which is why 6 is the smallest size that succeeds below.
    EXPECT_EQ(length, 5);
    EXPECT_EQ(std::memcmp(buffer, "a\0bc\0\0", 6), 0);

    length = 5; // "a\0bc\0" would fill all 5: it is cut behind "a"
    EXPECT_EQ(ini_read_string(file.c_str(), "S", nullptr, buffer, &length), 3);
    EXPECT_EQ(length, 2);
    EXPECT_EQ(std::memcmp(buffer, "a\0\0", 3), 0);
    length = 6;
    EXPECT_EQ(ini_read_string(file.c_str(), "S", nullptr, buffer, &length), 0);
    EXPECT_EQ(length, 5);
}

TEST(IniRead, LongLinesAreReadWhole)
{
    TempDir dir;
    const std::string value(3000, 'v');
    const std::string file = dir.Write("test.ini", "[S]\nlong=" + value + "=x\nnext=1\n");
    std::string buffer(4096, '\0');
    int length = 4096;
    EXPECT_EQ(ini_read_string(file.c_str(), "S", "long", buffer.data(), &length), 0);
    EXPECT_EQ(length, 3002);
    length = 4096;
    // Read in pieces of 2047 characters, the rest of the line would look like the key "vvv...".
    const std::string phantom(3000 - (2047 - 5), 'v');
    // A first piece of 2047 characters would hold "long=" and 2042 v, leaving 958 v in front of
    // "=x" as a line of its own. Status 2 says that no such key exists.
    EXPECT_EQ(ini_read_string(file.c_str(), "S", phantom.c_str(), buffer.data(), &length), 2);
    EXPECT_EQ(ini_write_string(file.c_str(), "S", "next", "2"), 0);
    EXPECT_EQ(ReadFile(file), "[S]\nlong=" + value + "=x\nnext=2\n");
}

TEST(IniRead, NumbersAndLists)
{
    TempDir dir;
    const std::string file = dir.Write("test.ini",
                                       "[N]\nl= 42abc\nd=2.5e2\nbad=x\nbig=99999999999\n"
                                       "two=1,2,\nthree=1,,3\nmany=1,2,3\ndoubles=0.5,1e1\nnone=\n");
    long l = -1;
    EXPECT_EQ(ini_read_long(file.c_str(), "N", "l", &l), 0);
    EXPECT_EQ(l, 42);
    // Status 0 says that the key was found, not that its text was a number: "x" counts as 0, and "
    // 42abc" above as 42.
    EXPECT_EQ(ini_read_long(file.c_str(), "N", "bad", &l), 0);
    EXPECT_EQ(l, 0);
    // Too large numbers are held at the 32-bit limit, also where long has 64 bits.
    EXPECT_EQ(ini_read_long(file.c_str(), "N", "big", &l), 0);
    EXPECT_EQ(l, 2147483647L);
    l = 7;
    EXPECT_EQ(ini_read_long(file.c_str(), "N", "missing", &l), 2);
    EXPECT_EQ(l, 7);
    double d = 0;
    EXPECT_EQ(ini_read_double(file.c_str(), "N", "d", &d), 0);
    EXPECT_DOUBLE_EQ(d, 250.0);

    struct Case { const char* key; int room; int status; int count; std::vector<long> values; };
    // A trailing comma adds no element, an empty place between commas counts as 0. With too little
    // room the call fills what fits and returns 3. A missing key sets the count to 0, unlike
    // ini_read_string, which leaves its length alone.
    const Case cases[] = {
        {"two", 5, 0, 2, {1, 2}},
        {"three", 5, 0, 3, {1, 0, 3}},
        {"many", 2, 3, 2, {1, 2}},
        {"many", 3, 0, 3, {1, 2, 3}},
        {"none", 5, 0, 0, {}},
        {"missing", 5, 2, 0, {}},
    };
    for (const Case& c : cases) {
        long values[5] = {};
        int count = c.room;
        EXPECT_EQ(ini_read_longs(file.c_str(), "N", c.key, values, &count), c.status) << c.key;
        EXPECT_EQ(count, c.count) << c.key;
        EXPECT_EQ(std::vector<long>(values, values + count), c.values) << c.key;
    }
    double doubles[2];
    int count = 2;
    EXPECT_EQ(ini_read_doubles(file.c_str(), "N", "doubles", doubles, &count), 0);
    EXPECT_DOUBLE_EQ(doubles[1], 10.0);
    EXPECT_EQ(ini_read_longs(file.c_str(), "N", "two", nullptr, nullptr), -1);
}

TEST(IniWrite, TypedWritersAndReaders)
{
    TempDir dir;
    const std::string file = dir.File("typed.ini");
    const char* f = file.c_str();
    EXPECT_EQ(ini_write_long(f, "T", "long", -12), 0);
    EXPECT_EQ(ini_write_double(f, "T", "double", 2.5), 0);
    const long longs[] = {1, -2, 3};
    EXPECT_EQ(ini_write_longs(f, "T", "longs", longs, 3), 0);
    const double doubles[] = {0.5, 1e20, 3};
    EXPECT_EQ(ini_write_doubles(f, "T", "doubles", doubles, 3), 0);
    EXPECT_EQ(ini_write_longs(f, "T", "nothing", longs, 0), 0);
    // The first write creates the file without a final line feed, and later keys keep it that way.
    // A single double is written with six decimals, a list without padding zeros. A list of no
    // elements still makes its key, with nothing behind the '='.
    EXPECT_EQ(ReadFile(file), "[T]\nlong=-12\ndouble=2.500000\nlongs=1,-2,3\ndoubles=0.5,1e+20,3\nnothing=");

    // 300 numbers of seven digits and 299 commas make 2399 characters, too many for one entry:
    // status 3, and the key is not written at all.
    std::vector<long> many(300, 1234567);
    EXPECT_EQ(ini_write_longs(f, "T", "toolong", many.data(), 300), 3);
    EXPECT_EQ(ReadFile(file).find("toolong"), std::string::npos);

    long value = 5;
    // The first argument picks the direction: 1 writes the value, 0 reads into it. The two calls
    // share the variable, so it is cleared in between.
    EXPECT_EQ(ini_rw_long(1, f, "T", "rw", &value), 0);
    value = 0;
    EXPECT_EQ(ini_rw_long(0, f, "T", "rw", &value), 0);
    EXPECT_EQ(value, 5);
    EXPECT_EQ(ini_rw_long(0, f, "T", "rw", nullptr), 3);
    EXPECT_EQ(ini_rw_double(1, f, "T", "rw", nullptr), 3);
    EXPECT_EQ(ini_rw_longs(1, f, "T", "rw", nullptr, nullptr), 3);
    int count = 3;
    long back[3] = {};
    EXPECT_EQ(ini_rw_longs(0, f, "T", "longs", back, &count), 0);
    EXPECT_EQ(back[1], -2);
    char text[16] = "text";
    int length = 16;
    EXPECT_EQ(ini_rw_string(1, f, "T", "s", text, &length), 0);
    std::memset(text, 0, sizeof text);
    EXPECT_EQ(ini_rw_string(0, f, "T", "s", text, &length), 0);
    EXPECT_STREQ(text, "text");
    EXPECT_EQ(ini_write_string(f, "T", nullptr, "x"), 3);

    long major = -1, minor = -1, build = -1, revision = -1;
    EXPECT_EQ(ini_get_data_version(f, &major, &minor, &build, &revision), 0);
    EXPECT_EQ(major + minor + build + revision, 0);
    EXPECT_EQ(ini_set_data_version(f, 2013, 1, 2, 3), 0);
    EXPECT_EQ(ini_get_data_version(f, &major, nullptr, nullptr, &revision), 0);
    EXPECT_EQ(major, 2013);
    EXPECT_EQ(revision, 3);
    EXPECT_NE(ReadFile(file).find("[_Ks_Data_Version_Info_]\nVersion=2013,1,2,3"), std::string::npos);
}

// Relative values start at the folder of the ini file, cfg, not at the working directory: ../data
// leads out of it, ./sub/ into it, and the slash at the end goes. Absolute values come back as
// they are.
TEST(IniRead, PathsAreMadeAbsolute)
{
    TempDir dir;
    const std::string file = dir.Write("cfg/test.ini", "[P]\nrel=../data\nabs=/opt/x\ndot=./sub/\n");
    char out[260];
    int length = sizeof out;
    EXPECT_EQ(ini_read_path(file.c_str(), "P", "rel", out, &length), 0);
    EXPECT_EQ(std::string(out), dir.File("data"));
    EXPECT_EQ(ini_read_path(file.c_str(), "P", "abs", out, &length), 0);
    EXPECT_STREQ(out, "/opt/x");
    EXPECT_EQ(ini_read_path(file.c_str(), "P", "dot", out, &length), 0);
    EXPECT_EQ(std::string(out), dir.File("cfg/sub"));
    // Too small a buffer keeps its old text. A path cut short would name something else.
    char small[8] = "same";
    length = sizeof small;
    EXPECT_EQ(ini_read_path(file.c_str(), "P", "rel", small, &length), 3);
    EXPECT_STREQ(small, "same");
    EXPECT_EQ(ini_read_path(file.c_str(), "P", "none", out, &length), 2);
}

TEST(IniRead, BeepSettingsFromKsKsini)
{
    // The test runs twice. The parent sets up the ini text and starts a child; the part below runs
    // in that child, which reads the prepared settings.
    if (!InChild()) {
        SuiteSetup setup("[Beep]\nError=1,2\nWarning=3\n");
        const ChildResult child = setup.Run();
        EXPECT_TRUE(child.Passed()) << child.output;
        return;
    }
    long settings[6];
    ini_get_beep_settings(settings);
    EXPECT_EQ(std::vector<long>(settings, settings + 6), (std::vector<long>{500, 700, 100, 700, 1, 0}));
    EXPECT_EQ(ini_initialize_clib(), 2); // the status of the Tick read: no such key
    ini_get_beep_settings(settings);
    // A pair read in part keeps the rest as it was.
    EXPECT_EQ(std::vector<long>(settings, settings + 6), (std::vector<long>{1, 2, 3, 700, 1, 0}));
}

TEST(IniRewrite, ConcurrentWritersLoseNoUpdate)
{
    // Writers in processes of their own change their own keys of one section, the file made by
    // the first of them: each finds its last value before it writes the next, and every value
    // written is in the file at the end. A writer that gives up after the lock's bounded wait (a
    // loaded machine) has changed nothing: it finds its last value again and tries once more.
    constexpr int kWriters = 4;
    constexpr long kRounds = 200;
    constexpr int kTries = 20;
    TempDir dir;
    const std::string file = dir.File("shared.ini");
    const bool passed = platform::win::testing::RunInProcesses(kWriters, [&](int writer) {
        const std::string key = "k" + std::to_string(writer);
        for (long round = 1; round <= kRounds; ++round) {
            for (int tries = 1;; ++tries) {
                long last = 0;
                const int status = ini_read_long(file.c_str(), "s", key.c_str(), &last);
                // The conditional covers the whole rest: in round 1 the key must not be found,
                // later it must be found with the value of the round before. Anything else means
                // that another writer's rewrite lost or revived a value.
                if (round == 1 ? status == 0 : status != 0 || last != round - 1)
                    return false;
                if (ini_write_long(file.c_str(), "s", key.c_str(), round) == 0)
                    break;
                if (tries == kTries)
                    return false;
            }
        }
        return true;
    });
    EXPECT_TRUE(passed);
    for (int writer = 0; writer < kWriters; ++writer) {
        long value = 0;
        EXPECT_EQ(ini_read_long(file.c_str(), "s", ("k" + std::to_string(writer)).c_str(), &value), 0) << writer;
        EXPECT_EQ(value, kRounds) << writer;
    }
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), std::filesystem::directory_iterator()), 1);
}
