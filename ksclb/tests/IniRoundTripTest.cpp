// Round trips of the ini and mini writers: what a writer accepts reads back identical through
// the suite's readers, or the writer refuses it and the file stays byte for byte.
#include "ksclb/ksclb.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

using namespace ksclb::test;

namespace {

enum class Field { Section, Key, Value };

struct Row {
    Field field = Field::Value;
    std::string section = "s";
    std::string key = "k";
    std::string value = "v";
    std::string label;
};

const char* const kFieldNames[] = {"section", "key", "value"};

std::string& FieldOf(Row& row, Field field)
{
    return field == Field::Section ? row.section : field == Field::Key ? row.key : row.value;
}

// Every byte 0x01-0xFF at the start, in the middle and at the end of one field.
std::vector<Row> EveryByteIn(Field field)
{
    std::vector<Row> rows;
    for (int code = 1; code <= 255; ++code) {
        const std::string c(1, static_cast<char>(code));
        const std::string texts[] = {c + "xy", "x" + c + "y", "xy" + c};
        const char* const places[] = {"start", "middle", "end"};
        for (int place = 0; place < 3; ++place) {
            Row row;
            row.field = field;
            FieldOf(row, field) = texts[place];
            char label[64];
            std::snprintf(label, sizeof label, "0x%02X at the %s of the %s", code, places[place],
                          kFieldNames[static_cast<int>(field)]);
            row.label = label;
            rows.push_back(row);
        }
    }
    return rows;
}

// Texts as long as the lines that the original's buffer could not hold, and values of two-byte
// characters behind one byte, which a cut line could end with half a character.
std::vector<Row> LongLines()
{
    std::vector<Row> rows;
    for (size_t length : {2047u, 2048u, 5000u}) {
        for (Field field : {Field::Section, Field::Key, Field::Value}) {
            Row row;
            row.field = field;
            const char* name = kFieldNames[static_cast<int>(field)];
            FieldOf(row, field) = std::string(length, name[0]);
            row.label = std::to_string(length) + " bytes of " + name;
            rows.push_back(row);
        }
        Row utf8;
        utf8.value = "x";
        for (size_t i = 0; i < length / 2; ++i)
            utf8.value += "\xC3\xA4";
        utf8.label = std::to_string(utf8.value.size()) + " bytes of UTF-8 value";
        rows.push_back(utf8);
    }
    return rows;
}

// Whether a line of the file can hold the row's texts as they are read back: no text holds a
// line break (a value may hold a CR inside), a section name no ']', a key no '=' and it does not
// start like a header or a comment; a value does not end in a blank or control character, which
// the reader cuts.
bool LineHolds(const Row& row)
{
    const auto hasBreak = [](const std::string& text) { return text.find_first_of("\r\n") != std::string::npos; };
    // A CR inside a value ends no line; one at its end is a control character at the end.
    if (hasBreak(row.section) || hasBreak(row.key) || row.value.find('\n') != std::string::npos)
        return false;
    if (row.section.find(']') != std::string::npos || row.key.find('=') != std::string::npos)
        return false;
    if (row.key.front() == '[' || row.key.front() == ';')
        return false;
    return static_cast<unsigned char>(row.value.back()) > 32;
}

// The names under which the reader finds what was written: a section name without blanks at its
// ends; a key without blanks and control characters before it and blanks behind it.
std::string SectionAsFound(std::string name)
{
    while (!name.empty() && name.front() == ' ')
        name.erase(0, 1);
    while (!name.empty() && name.back() == ' ')
        name.pop_back();
    return name;
}

std::string KeyAsFound(std::string key)
{
    while (!key.empty() && static_cast<unsigned char>(key.front()) <= 32)
        key.erase(0, 1);
    while (!key.empty() && key.back() == ' ')
        key.pop_back();
    return key;
}

const char* const kFile = "; kept\n"
                          "[a]\n"
                          "k=1\n"
                          "\n"
                          "[s]\n"
                          "k=old\n"
                          "z=2\n"
                          "\n"
                          "[b]\n"
                          "k=3\n";

// The file as the ini writer leaves it: a new section at the end, a new key behind the last
// entry of [s], the value of k in its place; the lines before the section rewritten, the rest as
// it stood, and the line feed of the last line kept.
std::string IniWritten(const Row& row)
{
    const std::string before = "; kept\n[a]\nk=1\n\n[s]\n";
    switch (row.field) {
    case Field::Section:
        return before + "k=old\nz=2\n\n[b]\nk=3\n\n[" + SectionAsFound(row.section) + "]\nk=v\n";
    case Field::Key:
        return before + "k=old\nz=2\n" + KeyAsFound(row.key) + "=v\n\n[b]\nk=3\n";
    case Field::Value:
        break;
    }
    return before + "k=" + row.value + "\nz=2\n\n[b]\nk=3\n";
}

// The same for the cache, which writes the file anew without comments.
std::string MiniWritten(const Row& row)
{
    const std::string before = "[a]\nk=1\n\n[s]\n";
    switch (row.field) {
    case Field::Section:
        return before + "k=old\nz=2\n\n[b]\nk=3\n\n[" + SectionAsFound(row.section) + "]\nk=v";
    case Field::Key:
        return before + "k=old\nz=2\n" + KeyAsFound(row.key) + "=v\n\n[b]\nk=3";
    case Field::Value:
        break;
    }
    return before + "k=" + row.value + "\nz=2\n\n[b]\nk=3";
}

// The value through ini_read_string: the status, and the value on success.
int IniRead(const std::string& file, const std::string& section, const std::string& key, std::string& value)
{
    std::string buffer(8192, '\0');
    int length = static_cast<int>(buffer.size());
    const int status = ini_read_string(file.c_str(), section.c_str(), key.c_str(), buffer.data(), &length);
    value = status == 0 ? buffer.substr(0, static_cast<size_t>(length)) : std::string();
    return status;
}

int MiniRead(MINI_HANDLE h, const std::string& section, const std::string& key, std::string& value)
{
    std::string buffer(8192, '\0');
    int length = static_cast<int>(buffer.size());
    const int status = mini_read_string(h, section.c_str(), key.c_str(), buffer.data(), &length);
    value = status == 0 ? buffer.substr(0, static_cast<size_t>(length)) : std::string();
    return status;
}

// Each row through ini_write_string: read back identical under the names the reader finds, in
// a file whose other lines are as they were; or refused with the file byte for byte.
void IniRoundTrips(const std::vector<Row>& rows)
{
    TempDir dir;
    const std::string file = dir.File("r.ini");
    for (const Row& row : rows) {
        WriteFile(file, kFile);
        const int status = ini_write_string(file.c_str(), row.section.c_str(), row.key.c_str(), row.value.c_str());
        if (!LineHolds(row)) {
            EXPECT_EQ(status, -1) << row.label;
            EXPECT_EQ(ReadFile(file), kFile) << row.label;
            continue;
        }
        EXPECT_EQ(status, 0) << row.label;
        std::string value;
        EXPECT_EQ(IniRead(file, SectionAsFound(row.section), KeyAsFound(row.key), value), 0) << row.label;
        EXPECT_EQ(value, row.value) << row.label;
        EXPECT_EQ(ReadFile(file), IniWritten(row)) << row.label;
    }
}

// Each row through mini_write_string: read back identical from the cache, and after the close
// through a new cache and the ini reader; or refused, and the close writes what it would have
// written without the row.
void MiniRoundTrips(const std::vector<Row>& rows)
{
    TempDir dir;
    const std::string file = dir.File("m.ini");
    WriteFile(file, kFile);
    MINI_HANDLE h = mini_open(dir.Path().c_str(), "m.ini", 0);
    ASSERT_NE(h, nullptr);
    ASSERT_EQ(mini_close(&h), 1);
    const std::string unchanged = ReadFile(file);

    for (const Row& row : rows) {
        WriteFile(file, kFile);
        h = mini_open(dir.Path().c_str(), "m.ini", 0);
        ASSERT_NE(h, nullptr) << row.label;
        const int status = mini_write_string(h, row.section.c_str(), row.key.c_str(), row.value.c_str());
        if (!LineHolds(row)) {
            EXPECT_EQ(status, -1) << row.label;
            EXPECT_EQ(mini_close(&h), 1) << row.label;
            EXPECT_EQ(ReadFile(file), unchanged) << row.label;
            continue;
        }
        EXPECT_EQ(status, 0) << row.label;
        const std::string section = SectionAsFound(row.section);
        const std::string key = KeyAsFound(row.key);
        std::string value;
        EXPECT_EQ(MiniRead(h, section, key, value), 0) << row.label;
        EXPECT_EQ(value, row.value) << row.label;
        EXPECT_EQ(mini_close(&h), 1) << row.label;
        EXPECT_EQ(ReadFile(file), MiniWritten(row)) << row.label;

        h = mini_open(dir.Path().c_str(), "m.ini", 4);
        ASSERT_NE(h, nullptr) << row.label;
        EXPECT_EQ(MiniRead(h, section, key, value), 0) << row.label;
        EXPECT_EQ(value, row.value) << row.label;
        mini_close_ex(&h);
        EXPECT_EQ(IniRead(file, section, key, value), 0) << row.label;
        EXPECT_EQ(value, row.value) << row.label;
    }
}

} // namespace

TEST(IniRoundTrip, EveryByteInSectionNames)
{
    IniRoundTrips(EveryByteIn(Field::Section));
}

TEST(IniRoundTrip, EveryByteInKeys)
{
    IniRoundTrips(EveryByteIn(Field::Key));
}

TEST(IniRoundTrip, EveryByteInValues)
{
    IniRoundTrips(EveryByteIn(Field::Value));
}

TEST(IniRoundTrip, LongLines)
{
    IniRoundTrips(LongLines());
}

TEST(MiniRoundTrip, EveryByteInSectionNames)
{
    MiniRoundTrips(EveryByteIn(Field::Section));
}

TEST(MiniRoundTrip, EveryByteInKeys)
{
    MiniRoundTrips(EveryByteIn(Field::Key));
}

TEST(MiniRoundTrip, EveryByteInValues)
{
    MiniRoundTrips(EveryByteIn(Field::Value));
}

TEST(MiniRoundTrip, LongLines)
{
    MiniRoundTrips(LongLines());
}

TEST(IniRoundTrip, NamesAreWrittenAsTheReaderFindsThem)
{
    TempDir dir;
    const std::string file = dir.Write("n.ini", "[s]\nk=1\n");
    // A section or key given with blanks (or, before a key, control characters) at its ends is
    // the section or entry that the reader finds: never a second one beside it.
    for (const char* section : {"s ", " s", "  s  "})
        EXPECT_EQ(ini_write_string(file.c_str(), section, " \tk ", "2"), 0) << section;
    EXPECT_EQ(ini_write_string(file.c_str(), "  ", "top", "t"), 0); // the unnamed section
    EXPECT_EQ(ReadFile(file), "top=t\n\n[s]\nk=2\n");
    // A value whose end the reader would cut is refused, the file kept.
    for (const char* value : {"x ", "x\t", "\x01", " ", "x\r"}) {
        EXPECT_EQ(ini_write_string(file.c_str(), "s", "k", value), -1);
        EXPECT_EQ(ReadFile(file), "top=t\n\n[s]\nk=2\n");
    }
    // A rename writes the new name whole (no cut at a buffer's size) as the reader finds it.
    const std::string longName(300, 'n');
    EXPECT_EQ(ini_rename_entry(file.c_str(), "s", "k", ("\t" + longName + " ").c_str()), 0);
    EXPECT_EQ(ini_rename_section(file.c_str(), "s", (" " + longName).c_str()), 0);
    EXPECT_EQ(ReadFile(file), "top=t\n\n[" + longName + "]\n" + longName + "=2\n");
    EXPECT_EQ(ini_rename_entry(file.c_str(), longName.c_str(), longName.c_str(), " \x01 "), 5);
    // A number is written whole.
    EXPECT_EQ(ini_write_double(file.c_str(), "d", "big", 1e300), 0);
    double big = 0;
    EXPECT_EQ(ini_read_double(file.c_str(), "d", "big", &big), 0);
    EXPECT_EQ(big, 1e300);
}

TEST(MiniRoundTrip, NamesAreTakenAsTheLoaderReadsThem)
{
    TempDir dir;
    dir.Write("n.ini", "[s]\nk=1\n");
    MINI_HANDLE h = mini_open(dir.Path().c_str(), "n.ini", 0);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(mini_write_string(h, "s ", " \tk ", "2"), 0);
    EXPECT_EQ(mini_write_string(h, "s", "k", "x\x01"), -1);
    EXPECT_EQ(mini_write_string(h, "s", "\x01", "x"), 2); // no key left
    EXPECT_EQ(mini_rename_entry(h, "s", "k", "\t\x02 "), 5);
    // Names are taken whole: two long names that begin alike are two sections.
    const std::string one(300, 'n');
    const std::string two = std::string(299, 'n') + "m";
    EXPECT_EQ(mini_write_string(h, one.c_str(), "k", "one"), 0);
    EXPECT_EQ(mini_write_string(h, two.c_str(), "k", "two"), 0);
    EXPECT_STREQ(mini_get_string(h, one.c_str(), "k", nullptr, nullptr), "one");
    EXPECT_EQ(mini_close(&h), 1);
    EXPECT_EQ(dir.Read("n.ini"), "[s]\nk=2\n\n[" + one + "]\nk=one\n\n[" + two + "]\nk=two");
}

TEST(MiniRoundTrip, LinesTheCacheDidNotChangeAreWrittenWhole)
{
    TempDir dir;
    const std::string longValue(3000, 'v');
    const std::string longKey(3000, 'k');
    dir.Write("l.ini", "[S]\nlong=" + longValue + "\n" + longKey + "=1\nnext=1\n");
    MINI_HANDLE h = mini_open(dir.Path().c_str(), "l.ini", 0);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(mini_write_string(h, "S", "next", "2"), 0);
    EXPECT_EQ(mini_close(&h), 1);
    EXPECT_EQ(dir.Read("l.ini"), "[S]\nlong=" + longValue + "\n" + longKey + "=1\nnext=2");
}

TEST(IniRoundTrip, NoWriterMakesAFileLargerThanItsReaderTakes)
{
    TempDir dir;
    // A file 20 bytes below the bound of the readers.
    const size_t bound = 64u * 1024 * 1024;
    std::string content = "[S]\nk=1\nfill=";
    content += std::string(bound - 20 - content.size(), 'f');
    const std::string file = dir.Write("big.ini", content);
    ASSERT_EQ(ReadFile(file).size(), bound - 20);

    EXPECT_EQ(ini_write_string(file.c_str(), "S", "new", std::string(100, 'x').c_str()), EFBIG);
    EXPECT_EQ(ini_rename_section(file.c_str(), "S", std::string(100, 'T').c_str()), EFBIG);
    EXPECT_EQ(ReadFile(file), content);
    long value = 0;
    EXPECT_EQ(ini_read_long(file.c_str(), "S", "k", &value), 0);
    EXPECT_EQ(value, 1);
    EXPECT_EQ(ini_write_string(file.c_str(), "S", "k", "2"), 0); // what fits is written
    EXPECT_EQ(ini_read_long(file.c_str(), "S", "k", &value), 0);
    EXPECT_EQ(value, 2);
}

TEST(MiniRoundTrip, AValueTooLargeForTheFileIsRefusedByItself)
{
    TempDir dir;
    const size_t bound = 64u * 1024 * 1024;
    const std::string big = "[S]\nother=1\nbig=" + std::string(bound - 1000, 'b');
    dir.Write("big.ini", big);
    MINI_HANDLE h = mini_open(dir.Path().c_str(), "big.ini", 0);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(mini_write_string(h, "S", "other", "2"), 0);
    const std::string large(2000, 'x');
    EXPECT_EQ(mini_write_string(h, "S", "x", large.c_str()), 3);     // a new entry
    EXPECT_EQ(mini_write_string(h, "S", "other", large.c_str()), 3); // a value replaced
    EXPECT_EQ(mini_write_string(h, "T", "y", large.c_str()), 3);     // in a new section
    EXPECT_STREQ(mini_get_string(h, "S", "other", nullptr, nullptr), "2");
    EXPECT_EQ(mini_section_exists(h, "T"), 0);
    EXPECT_EQ(mini_write_string(h, "T", "y", "small"), 0);
    EXPECT_EQ(mini_close(&h), 1); // the changes that fit are written
    EXPECT_EQ(dir.Read("big.ini"), "[S]\nother=2\nbig=" + std::string(bound - 1000, 'b') + "\n\n[T]\ny=small");
}

TEST(MiniRoundTrip, APathTheSuiteCannotHoldWholeIsRefused)
{
    TempDir dir;
    // Folders that make the path of "settings.ini.bak" longer than 259 characters.
    std::string relative = std::string(40, 'd');
    while (dir.Path().size() + relative.size() < 250)
        relative += "/" + std::string(40, 'd');
    const std::string folder = dir.MakeDir(relative);
    const std::string file = folder + "/settings.ini.bak";
    ASSERT_GT(file.size(), 259u);
    for (int flags : {0, 4}) {
        EXPECT_EQ(mini_open(nullptr, file.c_str(), flags), nullptr) << flags;
        EXPECT_EQ(mini_open(folder.c_str(), "settings.ini.bak", flags), nullptr) << flags;
    }
    EXPECT_FALSE(FileExists(folder + "/settings.ini.ba"));
    // A folder part longer than its 255 characters, in a path of at most 259.
    const std::string shortName = std::string(256, 'f') + "/a";
    EXPECT_EQ(mini_open(nullptr, shortName.c_str(), 0), nullptr);
    // What fits is opened.
    const std::string fits = dir.File(std::string(40, 'd') + "/s.ini");
    MINI_HANDLE h = mini_open(nullptr, fits.c_str(), 0);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(mini_write_string(h, "S", "k", "v"), 0);
    EXPECT_EQ(mini_close(&h), 1);
    EXPECT_EQ(ReadFile(fits), "[S]\nk=v");
}
