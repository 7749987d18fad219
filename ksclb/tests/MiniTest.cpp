// Cached ini files.
#include "ksclb/ksclb.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <fstream>

#include <cstring>
#include <string>
#include <sys/stat.h>
#include <vector>

using namespace ksclb::test;

namespace {

std::string Fixture(const std::string& name)
{
    return ReadFile(std::string(KSCLB_TEST_FIXTURES) + "/mini/" + name);
}

} // namespace

TEST(Mini, MissingFileIsMadeAtClose)
{
    TempDir dir;
    // With flag 4 the handle is read-only and a missing file gives no handle. With 0 the handle
    // starts out empty, and the file appears only at the close.
    EXPECT_EQ(mini_open(dir.Path().c_str(), "new.ini", 4), nullptr);
    MINI_HANDLE h = mini_open(dir.Path().c_str(), "new.ini", 0);
    ASSERT_NE(h, nullptr);
    EXPECT_FALSE(FileExists(dir.File("new.ini")));
    // Blanks around the section name are cut off, as the header in the written file shows.
    EXPECT_EQ(mini_write_string(h, " S ", "key", "value"), 0);
    EXPECT_EQ(mini_close(&h), 1);
    EXPECT_EQ(h, nullptr);
    EXPECT_EQ(dir.Read("new.ini"), "[S]\nkey=value"); // no newline at the end
    // The first close set the handle to null, so closing it again does nothing and returns 0.
    EXPECT_EQ(mini_close(&h), 0);
    EXPECT_EQ(mini_close(nullptr), 0);
}

TEST(Mini, CloseRegeneratesTheFileAsTheGoldenFile)
{
    TempDir dir;
    dir.Write("commented.ini", Fixture("commented.ini"));
    // Without a folder, the second argument is taken as the whole path.
    MINI_HANDLE h = mini_open(nullptr, dir.File("commented.ini").c_str(), 0);
    ASSERT_NE(h, nullptr);
    char value[64];
    // The length goes in as the size of the buffer. mini_read_string can also set it to the length
    // found, as the next tests show.
    int length = sizeof value;
    EXPECT_EQ(mini_read_string(h, "First", "key one", value, &length), 0);
    EXPECT_STREQ(value, " value with  blanks");
    // The empty name stands for the entries before the first section header.
    EXPECT_EQ(mini_section_exists(h, ""), 1);
    EXPECT_EQ(mini_section_exists(h, " First"), 0); // compared as passed
    EXPECT_EQ(mini_read_string(h, "First", "lost", value, &length), 2);
    // Nothing was changed through the handle, yet the close must leave the file equal to the
    // golden text.
    EXPECT_EQ(mini_close(&h), 1);
    EXPECT_EQ(dir.Read("commented.ini"), Fixture("commented.golden"));

    dir.Write("changed.ini", Fixture("changed.ini"));
    h = mini_open(dir.Path().c_str(), "changed.ini", 0);
    ASSERT_NE(h, nullptr);
    // These changes cover a replaced value, a removed entry, an added entry and a whole new
    // section, all held in memory until the close.
    EXPECT_EQ(mini_write_long(h, "Only", "x", 10), 0);
    EXPECT_EQ(mini_delete_entry(h, "Only", "y"), 0);
    EXPECT_EQ(mini_write_long(h, "Only", "z", 3), 0);
    const long list[] = {1, 2, 3};
    EXPECT_EQ(mini_write_longs(h, "New", "list", list, 3), 0);
    EXPECT_EQ(mini_write_double(h, "New", "d", 0.5), 0);
    EXPECT_EQ(dir.Read("changed.ini"), Fixture("changed.ini")); // nothing written before the close
    EXPECT_EQ(mini_close(&h), 1);
    EXPECT_EQ(dir.Read("changed.ini"), Fixture("changed.golden"));
}

TEST(Mini, ReadingValuesAndKeys)
{
    TempDir dir;
    dir.Write("r.ini", "top=t\n[S]\nlong=42\ndouble=2.5\nlongs=1, 2,3\ndoubles=0.5,1e3\npath=sub/file\n");
    MINI_HANDLE h = mini_open(dir.Path().c_str(), "r.ini", 4);
    ASSERT_NE(h, nullptr);

    // A null buffer with a length pointer asks for the size needed; with both null there is
    // nowhere to put an answer, which gives 3.
    int length = 0;
    EXPECT_EQ(mini_read_string(h, "S", "long", nullptr, &length), 0);
    EXPECT_EQ(length, 2); // the length of the value, found without a buffer
    EXPECT_EQ(mini_read_string(h, "S", "long", nullptr, nullptr), 3);
    // "42" needs three bytes with its terminator, so two are too few.
    char small[2];
    length = sizeof small;
    EXPECT_EQ(mini_read_string(h, "S", "long", small, &length), 3);
    // The result tells what is absent: 1 for the section, 2 for the key.
    EXPECT_EQ(mini_read_string(h, "T", "long", small, &length), 1);

    char keys[64];
    length = sizeof keys;
    EXPECT_EQ(mini_read_string(h, "S", nullptr, keys, &length), 0);
    // A null key lists the keys, each with its own zero byte: 5 + 7 + 6 + 8 + 5 = 31. The expected
    // string needs the explicit length, or it would end at the first zero.
    EXPECT_EQ(std::string(keys, static_cast<size_t>(length)), std::string("long\0double\0longs\0doubles\0path\0", 31));
    // Eight bytes hold "long" with its zero byte, which makes 5. "double" would bring it to 12, so
    // the list stops after whole keys and the length tells how much was stored.
    length = 8;
    EXPECT_EQ(mini_read_string(h, "S", nullptr, keys, &length), 3);
    EXPECT_EQ(length, 5);

    long l = 0;
    double d = 0;
    EXPECT_EQ(mini_read_long(h, "S", "long", &l), 0);
    EXPECT_EQ(l, 42);
    // Reading trims the section name as writing does, unlike mini_section_exists.
    EXPECT_EQ(mini_read_double(h, " S ", "double", &d), 0);
    EXPECT_EQ(d, 2.5);
    EXPECT_EQ(mini_read_long(h, "S", "long", nullptr), 3);
    EXPECT_EQ(mini_read_long(h, "S", nullptr, &l), 2);
    EXPECT_EQ(mini_rw_long(0, h, "S", "long", &l), 0);

    long longs[3] = {};
    // The count goes in as the room in the array and comes back as the number of values read.
    int count = 3;
    EXPECT_EQ(mini_read_longs(h, "S", "longs", longs, &count), 0);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(longs[1], 2);
    // Three values do not fit in two places, so the read fails instead of giving the first two.
    count = 2;
    EXPECT_EQ(mini_read_longs(h, "S", "longs", longs, &count), 3);
    count = 7;
    EXPECT_EQ(mini_read_longs(h, "S", "none", longs, &count), 2);
    EXPECT_EQ(count, 7); // a failed read leaves the count
    double doubles[2] = {};
    count = 2;
    EXPECT_EQ(mini_read_doubles(h, "S", "doubles", doubles, &count), 0);
    EXPECT_EQ(doubles[1], 1000.0);

    char path[260];
    length = sizeof path;
    // A relative path is completed with the folder of the ini file, not with the current
    // directory.
    EXPECT_EQ(mini_read_path(h, "S", "path", path, &length), 0);
    EXPECT_EQ(std::string(path), dir.File("sub/file"));
    length = 5;
    EXPECT_EQ(mini_read_path(h, "S", "path", path, &length), 3);

    // Without a buffer the text itself is returned, and a missing key gives an empty text rather
    // than null, so the result can be used without a check.
    EXPECT_STREQ(mini_get_string(h, "", "top", nullptr, nullptr), "t");
    EXPECT_STREQ(mini_get_string(h, "S", "missing", nullptr, nullptr), "");
    // The old contents must not come back when the key is missing.
    char buffer[8] = "junk";
    length = sizeof buffer;
    EXPECT_STREQ(mini_get_string(h, "S", "missing", buffer, &length), "");

    // A read-only handle refuses changes and never writes.
    EXPECT_EQ(mini_delete_entry(h, "S", "long"), 4);
    EXPECT_EQ(mini_rename_section(h, "S", "T"), 4);
    // Unlike deleting and renaming, writing a string reports 0 on a read-only handle, so the
    // result does not tell the caller that the file will stay as it is.
    EXPECT_EQ(mini_write_string(h, "S", "long", "1"), 0);
    EXPECT_EQ(mini_update_file(h), 0);
    EXPECT_EQ(mini_close(&h), 1);
    EXPECT_EQ(dir.Read("r.ini"), "top=t\n[S]\nlong=42\ndouble=2.5\nlongs=1, 2,3\ndoubles=0.5,1e3\npath=sub/file\n");
}

TEST(Mini, NullHandlesAndArguments)
{
    char buffer[16];
    int length = sizeof buffer;
    EXPECT_EQ(mini_read_string(nullptr, "S", "k", buffer, &length), -1);
    EXPECT_EQ(mini_write_string(nullptr, "S", "k", "v"), -1);
    EXPECT_EQ(mini_delete_entry(nullptr, "S", "k"), -1);
    EXPECT_EQ(mini_get_sections(nullptr, buffer, sizeof buffer, ';'), -1);
    // The missing buffer is noticed before the missing handle, so this gives 3 and not -1.
    EXPECT_EQ(mini_get_sections(nullptr, nullptr, 0, ';'), 3);
    EXPECT_EQ(mini_section_exists(nullptr, "S"), -1);
    EXPECT_EQ(mini_unload_all_sections(nullptr), -1);
    EXPECT_EQ(mini_update_file(nullptr), 0);
    EXPECT_STREQ(mini_get_string(nullptr, "S", "k", nullptr, nullptr), "");

    TempDir dir;
    MINI_HANDLE h = mini_open(dir.Path().c_str(), "n.ini", 0);
    ASSERT_NE(h, nullptr);
    // A null key and one made only of blanks count alike as no key.
    EXPECT_EQ(mini_write_string(h, "S", nullptr, "v"), 2);
    EXPECT_EQ(mini_write_string(h, "S", "  ", "v"), 2);
    EXPECT_EQ(mini_write_string(h, "S", "k", nullptr), 3);
    EXPECT_EQ(mini_section_exists(h, nullptr), 3);
    // The new name is checked before the entry is looked up: section S does not exist yet, but the
    // result is 5 for the blank name.
    EXPECT_EQ(mini_rename_entry(h, "S", "k", " "), 5);
    EXPECT_EQ(mini_delete_section(h, nullptr), 2);
    const long many[300] = {};
    const long big[1] = {1234567890};
    // 300 numbers of ten digits make at least 3000 characters, more than one value may hold, while
    // a single one is accepted below.
    std::vector<long> values(300, 1234567890);
    EXPECT_EQ(mini_write_longs(h, "S", "k", values.data(), 300), 3);
    EXPECT_EQ(mini_write_longs(h, "S", "k", big, 1), 0);
    (void)many;
    // mini_close_ex drops the cached changes: the value written just above never becomes a file.
    EXPECT_EQ(mini_close_ex(&h), 1);
    EXPECT_EQ(h, nullptr);
    EXPECT_FALSE(FileExists(dir.File("n.ini")));
}

TEST(Mini, SectionAndEntryLists)
{
    TempDir dir;
    dir.Write("l.ini", "pre=1\n[A]\na1=1\na2=2\n[BB]\n");
    MINI_HANDLE h = mini_open(dir.Path().c_str(), "l.ini", 0);
    ASSERT_NE(h, nullptr);
    struct Case { int size; int result; const char* text; };
    // The unnamed section takes 1, A takes 2 and BB takes 3, so 6 is just enough. With 5 the first
    // two fit and BB is left out whole, with result 3. With size 0 the buffer is not touched.
    const Case cases[] = {
        {64, 0, ";A;BB"}, // the unnamed section first, as an empty name
        {6, 0, ";A;BB"},  // each name counts its length + 1
        {5, 3, ";A"},
        {2, 3, ""},
        {0, 3, "unchanged"},
    };
    for (const Case& c : cases) {
        char buffer[64] = "unchanged";
        EXPECT_EQ(mini_get_sections(h, buffer, c.size, ';'), c.result) << c.size;
        EXPECT_STREQ(buffer, c.text) << c.size;
    }
    char buffer[64] = "unchanged";
    EXPECT_EQ(mini_get_entries(h, "A", buffer, sizeof buffer, ','), 0);
    EXPECT_STREQ(buffer, "a1,a2");
    EXPECT_EQ(mini_get_entries(h, "C", buffer, sizeof buffer, ','), 1);
    EXPECT_EQ(mini_get_entries(h, nullptr, buffer, sizeof buffer, ','), 3);

    // The unnamed section stays first in the list when its last entry goes.
    EXPECT_EQ(mini_delete_entry(h, "", "pre"), 0);
    EXPECT_EQ(mini_get_sections(h, buffer, sizeof buffer, ';'), 0);
    EXPECT_STREQ(buffer, ";A;BB");
    EXPECT_EQ(mini_unload_one_section(h, "BB"), 0);
    // The second unload finds nothing loaded and returns 1.
    EXPECT_EQ(mini_unload_one_section(h, "BB"), 1);
    EXPECT_EQ(mini_unload_all_sections(h), 0);
    char same[8] = "same";
    // Only loaded sections are listed. With none left, the call succeeds and leaves the buffer as
    // it was.
    EXPECT_EQ(mini_get_sections(h, same, sizeof same, ';'), 0);
    EXPECT_STREQ(same, "same");
    mini_close_ex(&h);
}

TEST(Mini, TheUnnamedSectionIsListedFirstEvenWhenItHoldsNoEntry)
{
    struct Case { const char* file; const char* sections; };
    // In the last two rows the unnamed section stands alone or the file is empty. Both give an
    // empty text, since a separator appears only between names.
    const Case cases[] = {
        {"[A]\na=1\n[B]\nb=2\n", ";A;B"},
        {"; only a comment\n[A]\n", ";A"},
        {"", ""},
        {"x=1\n", ""},
    };
    for (const Case& c : cases) {
        TempDir dir;
        dir.Write("s.ini", c.file);
        MINI_HANDLE h = mini_open(dir.Path().c_str(), "s.ini", 4);
        ASSERT_NE(h, nullptr) << c.file;
        // The filler shows that the call really wrote the empty texts expected below.
        char buffer[64] = "unchanged";
        EXPECT_EQ(mini_get_sections(h, buffer, sizeof buffer, ';'), 0) << c.file;
        EXPECT_STREQ(buffer, c.sections) << c.file;
        mini_close_ex(&h);
    }
}

TEST(Mini, TextsThatWouldMakeOtherLinesAreRefused)
{
    TempDir dir;
    // There is no newline at the end because the close writes none; this way the text can be
    // compared unchanged after it.
    const std::string original = "[s]\nk=old";
    const std::string file = dir.Write("w.ini", original);
    MINI_HANDLE h = mini_open(dir.Path().c_str(), "w.ini", 0);
    ASSERT_NE(h, nullptr);
    struct Case { const char* section; const char* key; const char* value; };
    // Each text would read back as something else: a line break starts a new line, "k=x" becomes
    // key k, ";k" a comment, "[evil]" a header, and a "]" ends the section name early.
    const Case cases[] = {
        {"s", "k", "v\n[evil]\nx=1"},
        {"s", "k", "v\r"},
        {"s", "k=x\ny", "v"},
        {"s", "k=x", "v"},
        {"s", "[evil]", "v"},
        {"s", ";k", "v"},
        {"s]\n[evil", "k", "v"},
        {"s]", "k", "v"},
        {"", "k", "v\ny=2"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(mini_write_string(h, c.section, c.key, c.value), -1) << c.section << "|" << c.key << "|" << c.value;
    const long one = 1;
    EXPECT_EQ(mini_write_long(h, "s", "k=x\ny", one), -1);
    EXPECT_EQ(mini_write_longs(h, "s]\n[evil", "k", &one, 1), -1);
    EXPECT_EQ(mini_rename_entry(h, "s", "k", "k=x\ny"), -1);
    EXPECT_EQ(mini_rename_section(h, "s", "t]\n[evil"), -1);
    EXPECT_EQ(mini_rename_entry(h, "t", "k", "k=x"), -1); // a section that is not loaded
    // Neither the file nor the cached section may have taken over any part of the refused texts.
    EXPECT_EQ(ReadFile(file), original);
    char buffer[64];
    EXPECT_EQ(mini_get_sections(h, buffer, sizeof buffer, ';'), 0);
    EXPECT_STREQ(buffer, ";s");
    EXPECT_EQ(mini_get_entries(h, "s", buffer, sizeof buffer, ';'), 0);
    EXPECT_STREQ(buffer, "k");
    EXPECT_STREQ(mini_get_string(h, "s", "k", nullptr, nullptr), "old");
    EXPECT_EQ(mini_close(&h), 1);
    EXPECT_EQ(ReadFile(file), original);
}

TEST(Mini, FilesThatAreNoRegularFilesGiveNoHandle)
{
    TempDir dir;
    for (const std::string& path : NoRegularFiles(dir)) {
        const char* file = path.c_str();
        // The memory limit makes an attempt to read the huge file fail instead of burdening the
        // machine.
        const int failures = RunWithMemoryLimit([file] {
            int failed = 0;
            for (int flags : {0, 4}) {
                MINI_HANDLE h = mini_open(nullptr, file, flags);
                // Each flag value sets its own bit, so the result names the mode that failed: 1
                // for flags 0, 16 for flags 4, 17 for both.
                failed |= h != nullptr ? 1 << flags : 0;
                mini_close_ex(&h); // never written over what stands there
            }
            return failed;
        });
        EXPECT_EQ(failures, 0) << path;
    }
    // The pipe must still be a pipe and the large file must keep its 3 GiB, so nothing was
    // replaced or cut.
    struct stat info {};
    EXPECT_TRUE(::stat(dir.File("pipe.ini").c_str(), &info) == 0 && S_ISFIFO(info.st_mode));
    EXPECT_TRUE(::stat(dir.File("huge.ini").c_str(), &info) == 0 && info.st_size == (3ll << 30));
}

TEST(Mini, SectionsNotLoadedComeFromTheFile)
{
    TempDir dir;
    dir.Write("f.ini", "[A]\nx=1\ny=2\n[B]\nz=3\n");
    MINI_HANDLE h = mini_open(dir.Path().c_str(), "f.ini", 0);
    ASSERT_NE(h, nullptr);
    // The pointer leads into the cached section. The fifty entries added next make that section
    // grow, which must not move the text.
    const char* y = mini_get_string(h, "A", "y", nullptr, nullptr);
    EXPECT_STREQ(y, "2");
    for (int i = 0; i < 50; ++i)
        mini_write_long(h, "A", ("k" + std::to_string(i)).c_str(), i);
    EXPECT_STREQ(y, "2"); // the value text stays where it is

    EXPECT_EQ(mini_unload_one_section(h, "B"), 0);
    // mini_section_exists looks only at loaded sections and does not load B, whereas
    // mini_get_string does.
    EXPECT_EQ(mini_section_exists(h, "B"), 0);
    EXPECT_STREQ(mini_get_string(h, "B", "z", nullptr, nullptr), "3"); // loaded again
    EXPECT_EQ(mini_unload_one_section(h, "B"), 0);
    EXPECT_EQ(mini_write_string(h, "B", "w", "4"), 0); // loads B before writing to it
    char value[8];
    int length = sizeof value;
    // z is still there beside the new w, so the write added to the section from the file and did
    // not replace it.
    EXPECT_EQ(mini_read_string(h, "B", "z", value, &length), 0);

    // Deleting a loaded section changes the file at once, an entry only at the close.
    EXPECT_EQ(mini_delete_entry(h, "A", "x"), 0);
    EXPECT_NE(dir.Read("f.ini").find("x=1"), std::string::npos);
    EXPECT_EQ(mini_delete_section(h, "A"), 0);
    EXPECT_EQ(dir.Read("f.ini").find("[A]"), std::string::npos);
    // Renaming a section reaches the file at once, too, while the renamed entry below waits for
    // the close.
    EXPECT_EQ(mini_rename_section(h, "B", "C"), 0);
    EXPECT_NE(dir.Read("f.ini").find("[C]"), std::string::npos);
    EXPECT_EQ(mini_rename_entry(h, "C", "z", "zz"), 0);
    EXPECT_EQ(mini_rename_entry(h, "C", "none", "n"), 2);
    EXPECT_EQ(mini_close(&h), 1);
    EXPECT_EQ(dir.Read("f.ini"), "[C]\nzz=3\nw=4");
}

TEST(Mini, SectionsTheFileGainsAfterTheOpenAreFound)
{
    // A section that the file does not hold is not looked for in it again while the file stays
    // as it was; once another writer changes the file, it is. The file has a second name, so that
    // the other writer writes it in place: it stays the file that the handle read, and is written.
    TempDir dir;
    const std::string file = dir.Write("f.ini", "[A]\nx=1\n");
    std::filesystem::create_hard_link(file, dir.File("second-name"));
    MINI_HANDLE h = mini_open(dir.Path().c_str(), "f.ini", 0);
    ASSERT_NE(h, nullptr);
    // This failed lookup lets the handle note that the file has no B. The next write changes the
    // file behind its back, so the note must no longer count.
    EXPECT_STREQ(mini_get_string(h, "B", "y", nullptr, nullptr), "");
    ASSERT_EQ(ini_write_string(file.c_str(), "B", "y", "2"), 0);
    EXPECT_STREQ(mini_get_string(h, "B", "y", nullptr, nullptr), "2");
    EXPECT_EQ(mini_write_string(h, "C", "w", "3"), 0);
    EXPECT_EQ(mini_unload_one_section(h, "C"), 0);
    {
        std::ofstream out(file, std::ios::app); // the same file, written in place
        out << "\n[C]\nz=4\n";
    }
    // The write has to load the appended section first; otherwise z=4 would be missing from the
    // cache and lost at the close.
    EXPECT_EQ(mini_write_string(h, "C", "w", "5"), 0);
    EXPECT_STREQ(mini_get_string(h, "C", "z", nullptr, nullptr), "4");
    // A section that the unchanged file holds is loaded from it after its unload.
    EXPECT_EQ(mini_unload_one_section(h, "A"), 0);
    EXPECT_STREQ(mini_get_string(h, "A", "x", nullptr, nullptr), "1");
    EXPECT_EQ(mini_close(&h), 1);
    // Sections are written in the order they were loaded: A was unloaded and loaded again last, so
    // it moved to the end.
    EXPECT_EQ(dir.Read("f.ini"), "[B]\ny=2\n\n[C]\nz=4\nw=5\n\n[A]\nx=1");
}

TEST(Mini, AFailedWriteLeavesTheOldFile)
{
    // Neither the folder nor the file may be written by a user other than root: the check runs as
    // "nobody".
    TempDir dir;
    // The file sits in a folder of its own, so that the folder can be closed to writing while the
    // outer one stays open for the other user to pass through.
    dir.Write("locked/o.ini", "[S]\nk=old\n");
    ::chmod(dir.Path().c_str(), 0755);
    ::chmod(dir.File("locked").c_str(), 0555);
    ::chmod(dir.File("locked/o.ini").c_str(), IsRoot() ? 0644 : 0444);
    // The codes keep the causes apart: 2 means that the open or the cached write failed, 1 that
    // the close did not report the failed write or kept the handle.
    const int result = RunAsOtherUser(
        [](const std::string& folder) {
            MINI_HANDLE h = mini_open(folder.c_str(), "o.ini", 0);
            if (h == nullptr || mini_write_string(h, "S", "k", "new") != 0)
                return 2;
            // A failed close returns 0 but still sets the handle to null, so the caller cannot try
            // again with it.
            return mini_close(&h) == 0 && h == nullptr ? 0 : 1;
        },
        dir.File("locked"));
    EXPECT_EQ(result, 0);
    EXPECT_EQ(dir.Read("locked/o.ini"), "[S]\nk=old\n");
}

TEST(Mini, PathsAreStoredRelativeToTheFile)
{
    TempDir dir;
    MINI_HANDLE h = mini_open(dir.Path().c_str(), "p.ini", 0);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(mini_write_string(h, "S", "rel", "./x"), 0);
    EXPECT_EQ(mini_write_path(h, "S", "rel", dir.File("sub/y").c_str()), 0);
    // The absolute path below the ini folder comes back relative to it, which keeps the entry
    // valid when the folder is moved as a whole.
    EXPECT_STREQ(mini_get_string(h, "S", "rel", nullptr, nullptr), "./sub/y");
    // A path outside the ini folder is stored as passed.
    EXPECT_EQ(mini_write_path(h, "S", "abs", "/elsewhere/z"), 0);
    EXPECT_STREQ(mini_get_string(h, "S", "abs", nullptr, nullptr), "/elsewhere/z");
    EXPECT_EQ(mini_write_path(nullptr, "S", "abs", "/z"), -1);
    mini_close_ex(&h);
}
