#include "platform/win/Registry.h"
#include "platform/win/testing/ConcurrentProcesses.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

using namespace platform::win;
namespace fs = std::filesystem;

namespace {

constexpr const char* kSuiteKey = "Software\\ks Orvel Software GmbH\\ks Tessal\\2013";

class RegistryFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "ksreg_XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_dir = pattern;
        m_file = m_dir / "registry.reg";
        setenv("KS_REGISTRY_FILE", m_file.c_str(), 1);
    }
    void TearDown() override
    {
        unsetenv("KS_REGISTRY_FILE");
        std::error_code ec;
        fs::remove_all(m_dir, ec);
    }
    void Write(const std::string& text)
    {
        std::ofstream(m_file, std::ios::binary) << text;
    }
    std::string Read() const
    {
        std::ifstream in(m_file, std::ios::binary);
        std::ostringstream out;
        out << in.rdbuf();
        return out.str();
    }

    fs::path m_dir;
    fs::path m_file;
};

} // namespace

TEST_F(RegistryFile, ReadsAnExportFile)
{
    Write("Windows Registry Editor Version 5.00\r\n"
          "\r\n"
          "; the suite's key\r\n"
          "[HKEY_CLASSES_ROOT\\Software\\ks Orvel Software GmbH\\ks Tessal\\2013]\r\n"
          "\"ks.ini\"=\"/opt/ks/etc\"\r\n"
          "\"Quoted\"=\"a \\\"b\\\" c:\\\\d\"\r\n"
          "\"Number\"=dword:00000001\r\n"
          "@=\"default\"\r\n"
          "[HKCR\\Software\\Other]\n"
          "\"ks.ini\"=\"elsewhere\"\n");
    struct Case { RegistryRoot root; const char* key; const char* name; std::optional<std::string> value; };
    const Case cases[] = {
        {RegistryRoot::ClassesRoot, kSuiteKey, "ks.ini", "/opt/ks/etc"},
        {RegistryRoot::ClassesRoot, kSuiteKey, "KS.INI", "/opt/ks/etc"},
        {RegistryRoot::ClassesRoot, "software\\KS orvel software gmbh\\ks tessal\\2013\\", "ks.ini", "/opt/ks/etc"},
        {RegistryRoot::ClassesRoot, kSuiteKey, "Quoted", "a \"b\" c:\\d"},
        {RegistryRoot::ClassesRoot, kSuiteKey, "Number", std::nullopt}, // only strings are kept
        {RegistryRoot::ClassesRoot, kSuiteKey, "", "default"},
        {RegistryRoot::ClassesRoot, kSuiteKey, "InstallDir", std::nullopt},
        {RegistryRoot::ClassesRoot, "Software\\Other", "ks.ini", "elsewhere"},
        {RegistryRoot::CurrentUser, kSuiteKey, "ks.ini", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RegQueryString(c.root, c.key, c.name), c.value) << c.key << " / " << c.name;
}

TEST_F(RegistryFile, WritesAndRemovesValues)
{
    EXPECT_EQ(RegQueryString(RegistryRoot::ClassesRoot, kSuiteKey, "ks.ini"), std::nullopt);
    ASSERT_TRUE(RegSetString(RegistryRoot::ClassesRoot, kSuiteKey, "ks.ini", "/a \"b\"\\c"));
    ASSERT_TRUE(RegSetString(RegistryRoot::ClassesRoot, kSuiteKey, "InstallDir", "/opt/ks"));
    ASSERT_TRUE(RegSetString(RegistryRoot::ClassesRoot, kSuiteKey, "KS.INI", "/changed"));
    EXPECT_EQ(Read(), "Windows Registry Editor Version 5.00\n"
                      "\n"
                      "[HKEY_CLASSES_ROOT\\Software\\ks Orvel Software GmbH\\ks Tessal\\2013]\n"
                      "\"ks.ini\"=\"/changed\"\n"
                      "\"InstallDir\"=\"/opt/ks\"\n");
    EXPECT_TRUE(RegDeleteValue(RegistryRoot::ClassesRoot, kSuiteKey, "ks.ini"));
    EXPECT_FALSE(RegDeleteValue(RegistryRoot::ClassesRoot, kSuiteKey, "ks.ini"));
    EXPECT_EQ(RegQueryString(RegistryRoot::ClassesRoot, kSuiteKey, "ks.ini"), std::nullopt);
    EXPECT_EQ(RegQueryString(RegistryRoot::ClassesRoot, kSuiteKey, "InstallDir"), "/opt/ks");
}

TEST_F(RegistryFile, MissingOrUnwritableStore)
{
    EXPECT_EQ(RegQueryString(RegistryRoot::ClassesRoot, kSuiteKey, "ks.ini"), std::nullopt);
    EXPECT_FALSE(RegDeleteValue(RegistryRoot::ClassesRoot, kSuiteKey, "ks.ini"));
    // A store below a plain file cannot be written.
    Write("");
    setenv("KS_REGISTRY_FILE", (m_file / "inner.reg").c_str(), 1);
    EXPECT_FALSE(RegSetString(RegistryRoot::ClassesRoot, kSuiteKey, "ks.ini", "x"));
}

TEST_F(RegistryFile, ConcurrentWritersLoseNoValue)
{
    // Writers in processes of their own set their own values of one key, the store made by the
    // first of them: each finds its last value before it sets the next, and every value set is
    // in the store at the end. A writer that gives up after the lock's bounded wait (a loaded
    // machine) has changed nothing: it finds its last value again and tries once more.
    constexpr int kWriters = 4;
    constexpr int kRounds = 200;
    constexpr int kTries = 20;
    const auto name = [](int writer) { return "Value" + std::to_string(writer); };
    const bool passed = platform::win::testing::RunInProcesses(kWriters, [&](int writer) {
        for (int round = 1; round <= kRounds; ++round) {
            for (int tries = 1;; ++tries) {
                const std::optional<std::string> last =
                    RegQueryString(RegistryRoot::ClassesRoot, kSuiteKey, name(writer));
                if (round == 1 ? last.has_value() : last != std::to_string(round - 1))
                    return false;
                if (RegSetString(RegistryRoot::ClassesRoot, kSuiteKey, name(writer), std::to_string(round)))
                    break;
                if (tries == kTries)
                    return false;
            }
        }
        return true;
    });
    EXPECT_TRUE(passed);
    for (int writer = 0; writer < kWriters; ++writer)
        EXPECT_EQ(RegQueryString(RegistryRoot::ClassesRoot, kSuiteKey, name(writer)), std::to_string(kRounds));
    EXPECT_EQ(std::distance(fs::directory_iterator(m_dir), fs::directory_iterator()), 1);
}

// A line break or a zero byte would let a key, name or value start lines of its own: refused,
// and the store stays byte for byte as it was.
TEST_F(RegistryFile, TextsThatALineCannotHoldAreRefused)
{
    ASSERT_TRUE(RegSetString(RegistryRoot::ClassesRoot, kSuiteKey, "ks.ini", "/opt/ks/etc"));
    const std::string before = Read();
    using namespace std::string_literals;
    struct Case { std::string key; std::string name; std::string value; };
    const Case cases[] = {
        {kSuiteKey, "ks.ini", "v\"\n\"evil\"=\"1"},
        {kSuiteKey, "ks.ini", "v\"\r\n[HKEY_CLASSES_ROOT\\Evil]\r\n\"x\"=\"1"},
        {kSuiteKey, "ks.ini", "v\r\"evil\"=\"1"},
        {kSuiteKey, "k\"=\"x\"\n\"evil", "1"},
        {kSuiteKey + "]\n\"evil\"=\"1\"\n[HKEY_CLASSES_ROOT\\Evil"s, "ks.ini", "1"},
        {kSuiteKey, "ks.ini", "before\0after"s},
        {kSuiteKey, "evil\0"s, "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key + " / " + c.name + " / " + c.value);
        EXPECT_FALSE(RegSetString(RegistryRoot::ClassesRoot, c.key, c.name, c.value));
        EXPECT_EQ(Read(), before);
    }
    EXPECT_EQ(RegQueryString(RegistryRoot::ClassesRoot, kSuiteKey, "evil"), std::nullopt);
    EXPECT_EQ(RegQueryString(RegistryRoot::ClassesRoot, "Evil", "x"), std::nullopt);
    // What a line holds with its escapes still goes in and comes back.
    ASSERT_TRUE(RegSetString(RegistryRoot::ClassesRoot, kSuiteKey, "a \"]=[", "\\\"x\"=\"\t"));
    EXPECT_EQ(RegQueryString(RegistryRoot::ClassesRoot, kSuiteKey, "a \"]=["), "\\\"x\"=\"\t");
}

// A store that other tools share holds lines the store does not understand: every one of them
// stays byte for byte in its place when a string value is set, added or removed.
TEST_F(RegistryFile, LinesItDoesNotUnderstandAreKeptInTheirPlace)
{
    const std::string header = "Windows Registry Editor Version 5.00\r\n"
                               "\r\n"
                               "; shared with other tools\r\n"
                               "[HKEY_CLASSES_ROOT\\Software\\ks Orvel Software GmbH\\ks Tessal\\2013]\r\n"
                               "\"Number\"=dword:0000002a\r\n";
    const std::string middle = "\"Binary\"=hex:01,02,03,\\\r\n"
                               "  04,05\r\n"
                               "\"Expand\"=hex(2):25,00,48,00,00,00\r\n"
                               "\"Multi\"=hex(7):61,00,00,00,00,00\r\n"
                               "  ; a comment in the key\r\n";
    const std::string tail = "\r\n"
                             "[-HKEY_CLASSES_ROOT\\Software\\Removed]\r\n"
                             "\"Stray\"=\"under a removed key\"\r\n"
                             "\r\n"
                             "[HKEY_CLASSES_ROOT\\Software\\Other]\r\n"
                             "\"Gone\"=-\r\n"
                             "@=\"default\"";
    Write(header + "\"ks.ini\"=\"/old\"\r\n" + middle + tail);

    // A value that stands in the store changes in its line only, with the line's line end.
    ASSERT_TRUE(RegSetString(RegistryRoot::ClassesRoot, kSuiteKey, "KS.INI", "/new"));
    EXPECT_EQ(Read(), header + "\"ks.ini\"=\"/new\"\r\n" + middle + tail);
    // A new value goes behind the key's last value line (continuation lines included).
    ASSERT_TRUE(RegSetString(RegistryRoot::ClassesRoot, kSuiteKey, "InstallDir", "/opt/ks"));
    EXPECT_EQ(Read(), header + "\"ks.ini\"=\"/new\"\r\n" + middle.substr(0, middle.find("  ;")) +
                          "\"InstallDir\"=\"/opt/ks\"\r\n" + middle.substr(middle.find("  ;")) + tail);
    // A value of the last key, whose line has no line end, and a new key at the end.
    ASSERT_TRUE(RegSetString(RegistryRoot::ClassesRoot, "Software\\Other", "x", "1"));
    ASSERT_TRUE(RegSetString(RegistryRoot::ClassesRoot, "Software\\New", "", "d"));
    const std::string added = "\"InstallDir\"=\"/opt/ks\"\r\n";
    EXPECT_EQ(Read(), header + "\"ks.ini\"=\"/new\"\r\n" + middle.substr(0, middle.find("  ;")) + added +
                          middle.substr(middle.find("  ;")) + tail +
                          "\r\n\"x\"=\"1\"\r\n\r\n[HKEY_CLASSES_ROOT\\Software\\New]\r\n@=\"d\"\r\n");
    // Removing takes the value's line, nothing else.
    ASSERT_TRUE(RegDeleteValue(RegistryRoot::ClassesRoot, kSuiteKey, "InstallDir"));
    ASSERT_TRUE(RegDeleteValue(RegistryRoot::ClassesRoot, "Software\\Other", "x"));
    ASSERT_TRUE(RegDeleteValue(RegistryRoot::ClassesRoot, "Software\\New", ""));
    EXPECT_EQ(Read(), header + "\"ks.ini\"=\"/new\"\r\n" + middle + tail +
                          "\r\n\r\n[HKEY_CLASSES_ROOT\\Software\\New]\r\n");
    EXPECT_FALSE(RegDeleteValue(RegistryRoot::ClassesRoot, kSuiteKey, "Number")); // not a string
    EXPECT_EQ(RegQueryString(RegistryRoot::ClassesRoot, "Software\\Other", ""), "default");
    EXPECT_EQ(RegQueryString(RegistryRoot::ClassesRoot, "Software\\Removed", "Stray"), std::nullopt);
}

namespace {

// The rows of the round-trip table: every byte 0x01-0xFF at the start, in the middle and at the
// end of a key (0), a name (1) or a value (2), then texts of long lines.
struct Row {
    std::string key = "Software\\x";
    std::string name = "v";
    std::string value = "v";
    std::string label;
};

std::vector<Row> Rows(int field)
{
    const auto make = [field](const std::string& text, const std::string& label) {
        Row row;
        (field == 0 ? row.key : field == 1 ? row.name : row.value) = field == 0 ? "Software\\" + text : text;
        row.label = label;
        return row;
    };
    std::vector<Row> rows;
    for (int code = 1; code <= 255; ++code) {
        const std::string c(1, static_cast<char>(code));
        rows.push_back(make(c + "xy", std::to_string(code) + " at the start"));
        rows.push_back(make("x" + c + "y", std::to_string(code) + " in the middle"));
        rows.push_back(make("xy" + c, std::to_string(code) + " at the end"));
    }
    for (size_t length : {2047u, 2048u, 5000u})
        rows.push_back(make(std::string(length, 'l'), std::to_string(length) + " bytes"));
    return rows;
}

// Whether the lines follow one another in the text, other lines allowed between them.
bool InOrder(const std::string& text, const std::vector<std::string>& lines)
{
    size_t at = 0;
    for (const std::string& line : lines) {
        at = text.find(line, at);
        if (at == std::string::npos)
            return false;
        at += line.size();
    }
    return true;
}

} // namespace

// Set, each row reads back identical and the store's other lines and values stay; or the set is
// refused and the store stays byte for byte.
class RegistryRoundTrip : public RegistryFile, public ::testing::WithParamInterface<int> {};

TEST_P(RegistryRoundTrip, EveryByteAndLongLinesReadBackOrAreRefused)
{
    const std::string store = "Windows Registry Editor Version 5.00\n\n"
                              "; kept\n"
                              "[HKEY_CLASSES_ROOT\\Software\\x]\n"
                              "\"v\"=\"old\"\n"
                              "\"n\"=dword:00000001\n"
                              "\n"
                              "[HKEY_CLASSES_ROOT\\Software\\y]\n"
                              "\"w\"=\"other\"\n";
    for (const Row& row : Rows(GetParam())) {
        SCOPED_TRACE(row.label);
        Write(store);
        const bool lineBreak = (row.key + row.name + row.value).find_first_of("\r\n") != std::string::npos;
        const bool set = RegSetString(RegistryRoot::ClassesRoot, row.key, row.name, row.value);
        if (lineBreak) {
            EXPECT_FALSE(set);
            EXPECT_EQ(Read(), store);
            continue;
        }
        ASSERT_TRUE(set);
        EXPECT_EQ(RegQueryString(RegistryRoot::ClassesRoot, row.key, row.name), row.value);
        EXPECT_EQ(RegQueryString(RegistryRoot::ClassesRoot, "Software\\y", "w"), "other");
        if (row.key == "Software\\x" && row.name != "v") {
            EXPECT_EQ(RegQueryString(RegistryRoot::ClassesRoot, "Software\\x", "v"), "old");
        }
        EXPECT_TRUE(InOrder(Read(), {"Windows Registry Editor Version 5.00\n\n; kept\n[HKEY_CLASSES_ROOT\\Software\\x]\n",
                                     "\"n\"=dword:00000001\n",
                                     "\n[HKEY_CLASSES_ROOT\\Software\\y]\n\"w\"=\"other\"\n"}))
            << Read();
    }
}

std::string FieldName(const ::testing::TestParamInfo<int>& param)
{
    return param.param == 0 ? "Key" : param.param == 1 ? "Name" : "Value";
}

INSTANTIATE_TEST_SUITE_P(KeysNamesValues, RegistryRoundTrip, ::testing::Values(0, 1, 2), FieldName);

// A change that would make the store larger than its reader takes is not written.
TEST_F(RegistryFile, NoSetMakesAStoreLargerThanItsReaderTakes)
{
    const std::string store = "Windows Registry Editor Version 5.00\n\n[HKEY_CLASSES_ROOT\\Software\\x]\n\"v\"=\"" +
                              std::string((16u << 20) - 100, 'f') + "\"\n";
    Write(store);
    EXPECT_FALSE(RegSetString(RegistryRoot::ClassesRoot, "Software\\x", "w", std::string(200, 'w')));
    EXPECT_EQ(Read(), store);
    EXPECT_TRUE(RegSetString(RegistryRoot::ClassesRoot, "Software\\x", "w", "1"));
    EXPECT_EQ(RegQueryString(RegistryRoot::ClassesRoot, "Software\\x", "w"), "1");
}

// Only a regular file of a store's size is read. Anything else is not read (a query finds nothing,
// never waits and never runs out of memory) and never written over.
TEST_F(RegistryFile, StoresThatAreNotRegularFilesOrHugeAreRefused)
{
    const std::string store = "Windows Registry Editor Version 5.00\n\n"
                              "[HKEY_CLASSES_ROOT\\Software\\x]\n\"v\"=\"stored\"\n";
    // A sparse file far larger than any store, which starts as a store does.
    const fs::path huge = m_dir / "huge.reg";
    Write(store);
    fs::rename(m_file, huge);
    fs::resize_file(huge, 17u << 20);
    const fs::path folder = m_dir / "folder.reg";
    fs::create_directory(folder);
    // A device of the test's own (a real one is never at stake here): zeros without end.
    const fs::path zeros = m_dir / "zero";
    const bool haveZeros = ::mknod(zeros.c_str(), S_IFCHR | 0666, ::makedev(1, 5)) == 0;
    // A named pipe that holds a store and a writer that never ends it.
    const fs::path pipe = m_dir / "pipe.reg";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0666), 0);
    const int writer = ::open(pipe.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    ASSERT_EQ(::write(writer, store.data(), store.size()), static_cast<ssize_t>(store.size()));

    std::vector<fs::path> files = {huge, folder, pipe};
    if (haveZeros)
        files.push_back(zeros);
    for (const fs::path& file : files) {
        SCOPED_TRACE(file);
        setenv("KS_REGISTRY_FILE", file.c_str(), 1);
        const fs::file_type type = fs::symlink_status(file).type();
        EXPECT_EQ(RegQueryString(RegistryRoot::ClassesRoot, "Software\\x", "v"), std::nullopt);
        EXPECT_FALSE(RegSetString(RegistryRoot::ClassesRoot, "Software\\x", "w", "1"));
        EXPECT_FALSE(RegDeleteValue(RegistryRoot::ClassesRoot, "Software\\x", "v"));
        EXPECT_EQ(fs::symlink_status(file).type(), type);
    }
    ::close(writer);
    EXPECT_EQ(fs::file_size(huge), 17u << 20);
    EXPECT_EQ(std::distance(fs::directory_iterator(m_dir), fs::directory_iterator()), haveZeros ? 4 : 3);
}

TEST(Registry, DefaultFilesFollowXdg)
{
    unsetenv("KS_REGISTRY_FILE");
    setenv("XDG_CONFIG_HOME", "/somewhere/config", 1);
    EXPECT_EQ(RegistryFiles(), (std::vector<std::string>{"/somewhere/config/ks-tessal/registry.reg",
                                                         "/etc/ks-tessal/registry.reg"}));
    setenv("XDG_CONFIG_HOME", "relative", 1); // not absolute: ignored
    setenv("HOME", "/home/someone", 1);
    EXPECT_EQ(RegistryFiles().front(), "/home/someone/.config/ks-tessal/registry.reg");
}

// A new store takes the permissions of any new file, 0666 less the umask (so that a team folder's
// store stays writable by the team where its umask says so, and a private umask keeps it private);
// a store that stands keeps its permissions.
TEST_F(RegistryFile, ANewStoreTakesTheUmask)
{
    for (const mode_t mask : {mode_t{022}, mode_t{077}, mode_t{002}}) {
        SCOPED_TRACE(mask);
        fs::remove(m_file);
        const mode_t before = ::umask(mask);
        const bool created = RegSetString(RegistryRoot::ClassesRoot, kSuiteKey, "ks.ini", "/a");
        ::chmod(m_file.c_str(), 0640);
        const bool kept = RegSetString(RegistryRoot::ClassesRoot, kSuiteKey, "ks.ini", "/b");
        ::umask(before);
        ASSERT_TRUE(created);
        ASSERT_TRUE(kept);
        struct stat status {};
        ASSERT_EQ(::stat(m_file.c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 07777, 0640u);
        fs::remove(m_file);
        ::umask(mask);
        ASSERT_TRUE(RegSetString(RegistryRoot::ClassesRoot, kSuiteKey, "ks.ini", "/c"));
        ::umask(before);
        ASSERT_EQ(::stat(m_file.c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 07777, 0666 & ~mask);
    }
}
