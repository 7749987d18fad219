#include "platform/zip/ZipArchive.h"

#include "platform/file/testing/FileTimes.h"
#include "platform/file/testing/OtherUser.h"
#include "platform/win/CrashSignals.h"
#include "platform/win/testing/LockHolder.h"

#include <zip.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <span>
#include <spawn.h>
#include <sstream>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

using platform::zip::CZipArchive;
using platform::zip::CZipException;
using platform::zip::CZipMemFile;
using platform::file::testing::LetTheClockPass;
using platform::file::testing::ModificationTime;
using platform::file::testing::SetModificationTime;
namespace fs = std::filesystem;

namespace {

std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteFile(const fs::path& path, std::string_view bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(out.good()) << path;
}

void WriteMem(CZipMemFile& file, std::string_view bytes)
{
    file.Write(bytes.data(), bytes.size());
}

// Writes bytes at an offset of the file in place, then sets its modification time back.
void WriteInPlaceKeepingTime(const fs::path& file, off_t offset, std::string_view bytes)
{
    const timespec modified = ModificationTime(file);
    const int fd = open(file.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0) << std::strerror(errno);
    EXPECT_EQ(pwrite(fd, bytes.data(), bytes.size(), offset), static_cast<ssize_t>(bytes.size()));
    close(fd);
    SetModificationTime(file, modified);
}

// The content of a memory file, read from its chunks.
std::string Content(const CZipMemFile& file)
{
    std::string content;
    for (const std::span<const unsigned char> chunk : file.GetChunks())
        content.append(reinterpret_cast<const char*>(chunk.data()), chunk.size());
    return content;
}

std::set<std::string> FolderNames(const fs::path& folder)
{
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// Text that looks like the export document: repeated elements with changing numbers.
std::string XmlLikeText(std::size_t bytes)
{
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<KeltoDataExchange>\n";
    for (int id = 1; text.size() < bytes; ++id)
        text += "  <IWall ID=\"" + std::to_string(id) + "\">\n    <Thickness>" +
                std::to_string(id * 0.125) + "</Thickness>\n    <Name>Wand " +
                std::to_string(id % 97) + " ä</Name>\n  </IWall>\n";
    return text;
}

std::string RandomBytes(std::size_t count, unsigned seed)
{
    std::mt19937 random(seed);
    std::string bytes(count, '\0');
    for (char& c : bytes)
        c = static_cast<char>(random() & 0xFF);
    return bytes;
}

// 99 printable characters: every one from '!' to '~' and then some.
std::string LongPassword()
{
    std::string password;
    for (char c = '!'; c <= '~'; ++c)
        password += c;
    return password + "Kelto";
}

struct RunResult {
    int exitCode = -1;
    std::string output;
};

// Runs a program found on PATH with its output (stdout and stderr) caught in a file.
RunResult RunProgram(const std::vector<std::string>& args, const fs::path& outputFile)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    std::vector<char*> argv;
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    RunResult result;
    const int error = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) {
        result.output = args[0] + ": cannot start: " + std::strerror(error);
        return result;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.output = ReadFile(outputFile);
    return result;
}

struct ReadEntry {
    std::string name;
    bool encrypted = false;
    int method = -1;
    std::string content;
    bool needsPassword = false; // opening it without a password fails for want of one
};

// Reads an archive back with libzip: every entry, encrypted ones with password.
std::vector<ReadEntry> ReadBack(const fs::path& path, const std::string& password)
{
    std::vector<ReadEntry> entries;
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
    EXPECT_NE(archive, nullptr) << "libzip error " << error;
    if (archive == nullptr)
        return entries;
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const auto index = static_cast<zip_uint64_t>(i);
        zip_stat_t stat;
        zip_stat_init(&stat);
        EXPECT_EQ(zip_stat_index(archive, index, 0, &stat), 0);
        ReadEntry entry;
        entry.name = stat.name;
        entry.encrypted = stat.encryption_method != ZIP_EM_NONE;
        entry.method = stat.comp_method;
        if (entry.encrypted) {
            EXPECT_EQ(stat.encryption_method, ZIP_EM_TRAD_PKWARE) << entry.name;
            zip_file_t* plain = zip_fopen_index(archive, index, 0);
            entry.needsPassword = plain == nullptr && zip_error_code_zip(zip_get_error(archive)) == ZIP_ER_NOPASSWD;
            if (plain != nullptr)
                zip_fclose(plain);
        }
        zip_file_t* file = entry.encrypted
                               ? zip_fopen_index_encrypted(archive, index, 0, password.c_str())
                               : zip_fopen_index(archive, index, 0);
        EXPECT_NE(file, nullptr) << entry.name << ": " << zip_strerror(archive);
        if (file != nullptr) {
            std::string content(stat.size, '\0');
            EXPECT_EQ(zip_fread(file, content.data(), stat.size), static_cast<zip_int64_t>(stat.size));
            char more = 0;
            EXPECT_EQ(zip_fread(file, &more, 1), 0) << entry.name; // end, CRC checked
            zip_fclose(file);
            entry.content = std::move(content);
        }
        entries.push_back(std::move(entry));
    }
    zip_discard(archive);
    return entries;
}

// True when reading the entry with the wrong password does not give the content.
bool WrongPasswordFails(const fs::path& path, const std::string& name, const std::string& password,
                        const std::string& expected)
{
    zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY, nullptr);
    if (archive == nullptr)
        return false;
    const zip_int64_t index = zip_name_locate(archive, name.c_str(), 0);
    bool fails = true;
    if (zip_file_t* file = index < 0 ? nullptr
                                     : zip_fopen_index_encrypted(archive, static_cast<zip_uint64_t>(index),
                                                                 0, password.c_str())) {
        // The check byte of the traditional encryption lets one wrong password in 256 pass.
        std::string content(expected.size() + 1, '\0');
        const zip_int64_t read = zip_fread(file, content.data(), content.size());
        fails = read != static_cast<zip_int64_t>(expected.size()) ||
                content.compare(0, expected.size(), expected) != 0;
        zip_fclose(file);
    }
    zip_discard(archive);
    return fails;
}

const char* const kPythonCheck = R"(
import sys, zipfile
path, password, expected = sys.argv[1], sys.argv[2].encode(), sys.argv[3:]
archive = zipfile.ZipFile(path)
infos = archive.infolist()
names = [info.filename for info in infos]
if names != expected[0::3]:
    sys.exit('order %r' % names)
for info, source, encrypted in zip(infos, expected[1::3], expected[2::3]):
    if bool(info.flag_bits & 1) != (encrypted == '1'):
        sys.exit('encryption flag of ' + info.filename)
    if encrypted == '1':
        try:
            archive.read(info)
            sys.exit('no password needed for ' + info.filename)
        except RuntimeError:
            pass
    data = archive.read(info, pwd=password if encrypted == '1' else None)
    if data != open(source, 'rb').read():
        sys.exit('content of ' + info.filename)
print('OK')
)";

class ZipArchiveTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "ziptest-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_dir = pattern;
        m_work = m_dir / "work";
        m_out = m_dir / "out";
        fs::create_directory(m_work);
        fs::create_directory(m_out);
    }
    void TearDown() override
    {
        std::error_code ignored;
        fs::permissions(m_out, fs::perms::owner_all, ignored);
        fs::remove_all(m_dir, ignored);
    }

    RunResult Tool(const std::vector<std::string>& args) { return RunProgram(args, m_work / "tool-output.txt"); }

    fs::path m_dir;
    fs::path m_work; // source files and tool output
    fs::path m_out;  // the archives and nothing else
};

struct Entry {
    std::string name;
    std::string content;
    bool fromDisk;
    int level;
    bool underPassword;
};

TEST_F(ZipArchiveTest, RoundTripKeepsOrderContentAndEncryptionOfEachEntry)
{
    const std::string password = LongPassword();
    ASSERT_EQ(password.size(), 99u);
    const std::vector<Entry> entries = {
        {"MW ID=17.kfx", "A\nB", false, -1, false},
        {"home/kelto/Objekte/Stuhl ä.q3x", RandomBytes(200000, 1), true, 9, false},
        {"empty.txt", "", false, -1, false},
        {"stored.bin", std::string("a\0b\0\xff", 5), false, 0, false},
        {"Export.xml", XmlLikeText(1500000), false, -1, true},
        {"z/empty under password", "", true, 1, true},
    };
    const fs::path archivePath = m_out / "Plan.hxm";
    std::vector<std::string> pythonArgs = {"python3", "-c", kPythonCheck, archivePath.string(), password};
    {
        CZipArchive archive;
        archive.Open(archivePath.string(), CZipArchive::zipCreate, 0);
        int number = 0;
        for (const Entry& entry : entries) {
            const fs::path source = m_work / ("source" + std::to_string(++number));
            WriteFile(source, entry.content);
            pythonArgs.insert(pythonArgs.end(), {entry.name, source.string(), entry.underPassword ? "1" : "0"});
            if (entry.underPassword)
                archive.SetPassword(password);
            if (entry.fromDisk) {
                archive.AddNewFile(source.string(), entry.name, entry.level, 7, 0x10000);
            } else {
                CZipMemFile memory(1024);
                WriteMem(memory, entry.content);
                archive.AddNewFile(memory, entry.name, entry.level, 7, 0x10000);
            }
        }
        EXPECT_EQ(archive.GetCount(), entries.size());
        EXPECT_EQ(archive.FindFile("Export.xml"), 4);
        EXPECT_EQ(archive.FindFile("export.xml"), -1);
        archive.Close(0, false);
        EXPECT_TRUE(archive.IsClosed());
    }
    EXPECT_EQ(FolderNames(m_out), std::set<std::string>{"Plan.hxm"});

    const std::vector<ReadEntry> read = ReadBack(archivePath, password);
    ASSERT_EQ(read.size(), entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        SCOPED_TRACE(entries[i].name);
        EXPECT_EQ(read[i].name, entries[i].name);
        EXPECT_EQ(read[i].content, entries[i].content);
        EXPECT_EQ(read[i].encrypted, entries[i].underPassword);
        EXPECT_EQ(read[i].needsPassword, entries[i].underPassword);
        EXPECT_EQ(read[i].method, entries[i].level == 0 ? ZIP_CM_STORE : ZIP_CM_DEFLATE);
    }
    EXPECT_TRUE(WrongPasswordFails(archivePath, "Export.xml", password.substr(1), entries[4].content));
    EXPECT_LT(fs::file_size(archivePath), entries[1].content.size() + entries[4].content.size() / 5);

    RunResult list = Tool({"unzip", "-Z1", archivePath.string()});
    EXPECT_EQ(list.exitCode, 0) << list.output;
    std::string names;
    for (const Entry& entry : entries)
        names += entry.name + "\n";
    EXPECT_EQ(list.output, names);

    RunResult unzip = Tool({"unzip", "-t", "-P", password, archivePath.string()});
    EXPECT_EQ(unzip.exitCode, 0) << unzip.output;
    EXPECT_NE(unzip.output.find("No errors detected"), std::string::npos) << unzip.output;

    RunResult sevenZip = Tool({"7z", "t", "-p" + password, archivePath.string()});
    EXPECT_EQ(sevenZip.exitCode, 0) << sevenZip.output;
    EXPECT_NE(sevenZip.output.find("Everything is Ok"), std::string::npos) << sevenZip.output;

    RunResult python = Tool(pythonArgs);
    EXPECT_EQ(python.exitCode, 0) << python.output;
    EXPECT_EQ(python.output, "OK\n");
}

TEST_F(ZipArchiveTest, PasswordAppliesToTheEntriesAddedAfterIt)
{
    struct Step { const char* password; const char* name; };
    const Step steps[] = {
        {nullptr, "before"}, {"eins", "first"}, {nullptr, "also first"},
        {"", "plain again"}, {"zwei", "second"},
    };
    const fs::path archivePath = m_out / "a.zip";
    CZipArchive archive;
    archive.Open(archivePath.string());
    for (const Step& step : steps) {
        if (step.password != nullptr)
            archive.SetPassword(step.password);
        CZipMemFile memory;
        WriteMem(memory, std::string("content of ") + step.name);
        archive.AddNewFile(memory, step.name);
    }
    archive.Close();

    const std::map<std::string, std::string> passwordOf = {
        {"first", "eins"}, {"also first", "eins"}, {"second", "zwei"}};
    zip_t* read = zip_open(archivePath.c_str(), ZIP_RDONLY, nullptr);
    ASSERT_NE(read, nullptr);
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        const auto found = passwordOf.find(step.name);
        const char* password = found == passwordOf.end() ? nullptr : found->second.c_str();
        zip_stat_t stat;
        ASSERT_EQ(zip_stat(read, step.name, 0, &stat), 0);
        EXPECT_EQ(stat.encryption_method, password ? ZIP_EM_TRAD_PKWARE : ZIP_EM_NONE);
        zip_file_t* file = zip_fopen_encrypted(read, step.name, 0, password);
        ASSERT_NE(file, nullptr) << zip_strerror(read);
        std::string content(64, '\0');
        content.resize(static_cast<std::size_t>(zip_fread(file, content.data(), content.size())));
        zip_fclose(file);
        EXPECT_EQ(content, std::string("content of ") + step.name);
    }
    zip_discard(read);
}

TEST_F(ZipArchiveTest, MemFileEntryKeepsTheBytesItHadWhenAdded)
{
    const fs::path archivePath = m_out / "a.zip";
    CZipArchive archive;
    archive.Open(archivePath.string());
    {
        CZipMemFile memory(3);
        WriteMem(memory, "abc");
        archive.AddNewFile(memory, "one");
        WriteMem(memory, "def");
        archive.AddNewFile(memory, "two");
        const std::string same = Content(memory);
        for (const std::span<const unsigned char> chunk : memory.GetChunks())
            memory.Write(chunk.data(), chunk.size()); // its own bytes, while growing
        EXPECT_EQ(Content(memory), same + same);
        archive.AddNewFile(memory, "three");
        WriteMem(memory, std::string(5000, 'x'));
    } // the memory file is gone before the archive is written
    archive.Close();

    const std::vector<ReadEntry> read = ReadBack(archivePath, "");
    ASSERT_EQ(read.size(), 3u);
    EXPECT_EQ(read[0].content, "abc");
    EXPECT_EQ(read[1].content, "abcdef");
    EXPECT_EQ(read[2].content, "abcdefabcdef");
}

// The entry is the bytes written, wherever they fall on the chunks: none, up to a chunk's end,
// one past it, over many chunks; in one write, in pieces that cross the chunks' ends, and put
// straight into the room.
TEST_F(ZipArchiveTest, MemFileEntriesAreTheBytesWrittenAcrossChunkBoundaries)
{
    constexpr std::size_t kChunk = 4096;
    struct Case {
        const char* name;
        std::size_t size;
        std::size_t chunks;
    };
    const Case cases[] = {
        {"empty", 0, 0},
        {"one byte", 1, 1},
        {"exactly one chunk", kChunk, 1},
        {"one byte over", kChunk + 1, 2},
        {"exactly two chunks", 2 * kChunk, 2},
        {"many chunks", 37 * kChunk + 123, 38},
    };
    enum class Way { OneWrite, Pieces, Room };
    const fs::path archivePath = m_out / "chunks.zip";
    std::vector<std::pair<std::string, std::string>> expected;
    {
        CZipArchive archive;
        archive.Open(archivePath.string());
        for (const Case& c : cases) {
            for (const Way way : {Way::OneWrite, Way::Pieces, Way::Room}) {
                const std::string name = std::string(c.name) + " " + std::to_string(static_cast<int>(way));
                SCOPED_TRACE(name);
                const std::string bytes = RandomBytes(c.size, static_cast<unsigned>(c.size));
                CZipMemFile memory(kChunk);
                EXPECT_EQ(memory.GetChunkSize(), kChunk);
                std::string_view rest = bytes;
                while (!rest.empty()) {
                    std::size_t count = rest.size();
                    if (way == Way::Pieces) {
                        count = std::min<std::size_t>(count, 1000);
                        WriteMem(memory, rest.substr(0, count));
                    } else if (way == Way::Room) {
                        const std::span<unsigned char> room = memory.Room();
                        ASSERT_FALSE(room.empty());
                        count = std::min(count, room.size());
                        std::memcpy(room.data(), rest.data(), count);
                        memory.Commit(count);
                    } else {
                        WriteMem(memory, rest);
                    }
                    rest.remove_prefix(count);
                }
                EXPECT_EQ(memory.GetLength(), c.size);
                EXPECT_EQ(memory.GetChunks().size(), c.chunks);
                EXPECT_EQ(Content(memory), bytes);
                archive.AddNewFile(memory, name, way == Way::Room ? CZipArchive::levelStore : CZipArchive::levelDefault);
                expected.emplace_back(name, bytes);
            }
        }
        archive.Close();
    }
    const std::vector<ReadEntry> read = ReadBack(archivePath, "");
    ASSERT_EQ(read.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(read[i].name, expected[i].first);
        EXPECT_TRUE(read[i].content == expected[i].second) << expected[i].first;
    }
}

TEST_F(ZipArchiveTest, MemFileRoomIsNoContentUntilCommitted)
{
    const fs::path archivePath = m_out / "room.zip";
    CZipArchive archive;
    archive.Open(archivePath.string());
    CZipMemFile memory(8);
    WriteMem(memory, "abcdef");
    std::span<unsigned char> room = memory.Room();
    ASSERT_EQ(room.size(), 2u);
    room[0] = 'X';
    archive.AddNewFile(memory, "before commit");
    EXPECT_THROW(memory.Commit(3), CZipException); // more than the room
    memory.Commit(1);
    room = memory.Room();
    ASSERT_EQ(room.size(), 1u);
    room[0] = 'Y';
    WriteMem(memory, "gh"); // a write goes over the room
    archive.AddNewFile(memory, "written");
    archive.Close();

    const std::vector<ReadEntry> read = ReadBack(archivePath, "");
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0].content, "abcdef");
    EXPECT_EQ(read[1].content, "abcdefXgh");
    EXPECT_EQ(Content(memory), "abcdefXgh");
}

TEST_F(ZipArchiveTest, TargetIsReplacedOnlyByASuccessfulClose)
{
    struct Case {
        const char* what;
        std::function<void(CZipArchive&, const fs::path& source)> finish;
        bool replaced;
    };
    const Case cases[] = {
        {"closed", [](CZipArchive& a, const fs::path&) { a.Close(); }, true},
        {"abandoned", [](CZipArchive&, const fs::path&) {}, false},
        {"closed after an exception", [](CZipArchive& a, const fs::path&) { a.Close(1, false); }, false},
        // The file is read when the archive is written: a file gone by then fails the Close, and
        // the failed archive is abandoned.
        {"source gone at close",
         [](CZipArchive& a, const fs::path& source) {
             fs::remove(source);
             EXPECT_THROW(a.Close(), CZipException);
             EXPECT_TRUE(a.IsClosed());
         },
         false},
    };
    const fs::path target = m_out / "Plan.hxm";
    const fs::path source = m_work / "object.q3x";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFile(target, "the previous export");
        fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
        WriteFile(source, "3D object");
        {
            CZipArchive archive;
            archive.Open(target.string());
            CZipMemFile memory;
            WriteMem(memory, "<KeltoDataExchange/>");
            archive.AddNewFile(source.string(), "object.q3x");
            archive.SetPassword("secret");
            archive.AddNewFile(memory, "Export.xml");
            EXPECT_EQ(ReadFile(target), "the previous export"); // nothing touched before Close
            c.finish(archive, source);
        }
        EXPECT_EQ(FolderNames(m_out), std::set<std::string>{"Plan.hxm"}); // no temporary left
        if (c.replaced) {
            const std::vector<ReadEntry> read = ReadBack(target, "secret");
            ASSERT_EQ(read.size(), 2u);
            EXPECT_EQ(read[0].content, "3D object");
            EXPECT_EQ(read[1].content, "<KeltoDataExchange/>");
            EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
                      fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
        } else {
            EXPECT_EQ(ReadFile(target), "the previous export");
        }
    }
}

TEST_F(ZipArchiveTest, NewArchiveGetsThePermissionsOfANewFile)
{
    const mode_t previous = umask(027);
    const fs::path target = m_out / "new.hxm";
    CZipArchive archive;
    archive.Open(target.string());
    CZipMemFile memory;
    WriteMem(memory, "x");
    archive.AddNewFile(memory, "x");
    archive.Close();
    umask(previous);
    struct stat status {};
    ASSERT_EQ(stat(target.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0640u);
}

TEST_F(ZipArchiveTest, ArchiveWithoutEntriesIsAValidEmptyZipFile)
{
    const fs::path target = m_out / "empty.zip";
    WriteFile(target, "old content");
    CZipArchive archive;
    archive.Open(target.string());
    archive.Close();
    EXPECT_EQ(fs::file_size(target), 22u);
    EXPECT_TRUE(ReadBack(target, "").empty());
    RunResult python = Tool({"python3", "-c",
                             "import sys,zipfile; print(zipfile.ZipFile(sys.argv[1]).namelist())",
                             target.string()});
    EXPECT_EQ(python.output, "[]\n");
}

TEST_F(ZipArchiveTest, CloseCanSetTheTimeStampOfTheNewestEntry)
{
    const fs::path source = m_work / "old.q3x";
    WriteFile(source, "old");
    const std::time_t stamp = 1577836800; // 2020-01-01
    const timespec times[2] = {{stamp, 0}, {stamp, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, source.c_str(), times, 0), 0);
    const fs::path target = m_out / "a.zip";
    CZipArchive archive;
    archive.Open(target.string());
    archive.AddNewFile(source.string(), "old.q3x");
    archive.Close(0, true);
    struct stat status {};
    ASSERT_EQ(stat(target.c_str(), &status), 0);
    EXPECT_EQ(status.st_mtime, stamp);
}

template <typename Call>
CZipException CaughtFrom(Call call)
{
    try {
        call();
    } catch (const CZipException& e) {
        return e;
    }
    ADD_FAILURE() << "no CZipException";
    return CZipException(CZipException::Origin::Usage, -1, {}, "none");
}

TEST_F(ZipArchiveTest, FailuresRaiseWithTheirCause)
{
    using Origin = CZipException::Origin;
    const fs::path folder = m_work / "a folder";
    fs::create_directory(folder);
    const std::string missing = (m_work / "missing.q3x").string();
    // A named pipe without a writer would block a reader forever.
    const std::string pipe = (m_work / "pipe.q3x").string();
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    struct Case {
        const char* what;
        std::function<void(CZipArchive&)> call;
        Origin origin;
        int cause;
    };
    const Case cases[] = {
        {"folder missing", [&](CZipArchive& a) { a.Open((m_dir / "no" / "x.hxm").string()); }, Origin::System, ENOENT},
        {"target is a folder", [&](CZipArchive& a) { a.Open(folder.string()); }, Origin::System, EISDIR},
        {"target ends in /", [&](CZipArchive& a) { a.Open(m_work.string() + "/x/"); }, Origin::System, EISDIR},
        {"target is a named pipe", [&](CZipArchive& a) { a.Open(pipe); }, Origin::System, EINVAL},
        {"other open mode", [&](CZipArchive& a) { a.Open((m_out / "x").string(), 1); }, Origin::Usage, 0},
        {"open twice", [&](CZipArchive& a) { a.Open((m_out / "x").string()); a.Open((m_out / "y").string()); }, Origin::Usage, 0},
        {"source missing", [&](CZipArchive& a) { a.Open((m_out / "x").string()); a.AddNewFile(missing, "m"); }, Origin::System, ENOENT},
        // Only regular files are read; anything else counts as missing.
        {"source is a folder", [&](CZipArchive& a) { a.Open((m_out / "x").string()); a.AddNewFile(folder.string(), "f"); }, Origin::System, ENOENT},
        {"source is a named pipe", [&](CZipArchive& a) { a.Open((m_out / "x").string()); a.AddNewFile(pipe, "p"); }, Origin::System, ENOENT},
        {"source is a device", [&](CZipArchive& a) { a.Open((m_out / "x").string()); a.AddNewFile("/dev/zero", "d"); }, Origin::System, ENOENT},
        {"add before open", [&](CZipArchive& a) { a.AddNewFile(CZipMemFile(), "m"); }, Origin::Usage, 0},
        {"close before open", [&](CZipArchive& a) { a.Close(); }, Origin::Usage, 0},
        {"empty entry name", [&](CZipArchive& a) { a.Open((m_out / "x").string()); a.AddNewFile(CZipMemFile(), ""); }, Origin::Usage, 0},
        {"level out of range", [&](CZipArchive& a) { a.Open((m_out / "x").string()); a.AddNewFile(CZipMemFile(), "m", 10); }, Origin::Usage, 0},
        {"name twice",
         [&](CZipArchive& a) { a.Open((m_out / "x").string()); a.AddNewFile(CZipMemFile(), "m"); a.AddNewFile(CZipMemFile(), "m"); },
         Origin::Usage, 0},
        {"path leaves the folder", [&](CZipArchive& a) { a.Open((m_out / "x").string()); a.AddNewFile("../x.q3x", 9, true); }, Origin::Usage, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CZipArchive archive;
        const CZipException e = CaughtFrom([&] { c.call(archive); });
        EXPECT_EQ(e.GetOrigin(), c.origin) << e.what();
        EXPECT_EQ(e.Cause(), c.cause) << e.what();
    }
    EXPECT_TRUE(FolderNames(m_out).empty());
}

// An archive is read by others than its writer. A source that another user could have linked
// into a folder of theirs to read through the archive is refused: a link of theirs (whatever it
// leads to), or a second name of a file that they may not read; what they may read, and what
// nobody else could have put there, is taken.
TEST_F(ZipArchiveTest, SourcesAnotherUserMayHaveLinkedAreRefused)
{
    if (!platform::file::testing::IsRoot())
        GTEST_SKIP() << "needs root, to give a folder to the user nobody";
    const uid_t nobody = platform::file::testing::NobodyUser();
    const gid_t nogroup = platform::file::testing::NobodyGroup();
    const fs::path secret = m_dir / "secret";
    WriteFile(secret, "secret");
    fs::permissions(secret, fs::perms::owner_read | fs::perms::owner_write);
    const fs::path open = m_dir / "open";
    WriteFile(open, "open");
    fs::permissions(open, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
    const fs::path theirs = m_work / "theirs";
    fs::create_directory(theirs);
    ASSERT_EQ(chown(theirs.c_str(), nobody, nogroup), 0);
    fs::create_symlink(secret, theirs / "link.q3x");
    ASSERT_EQ(lchown((theirs / "link.q3x").c_str(), nobody, nogroup), 0);
    fs::create_hard_link(secret, theirs / "hard.q3x");
    fs::create_hard_link(open, theirs / "open.q3x");
    WriteFile(theirs / "own.q3x", "theirs");
    ASSERT_EQ(chown((theirs / "own.q3x").c_str(), nobody, nogroup), 0);
    ASSERT_EQ(chmod((theirs / "own.q3x").c_str(), 0600), 0);
    WriteFile(theirs / "roots.q3x", "root's, one name");
    ASSERT_EQ(chmod((theirs / "roots.q3x").c_str(), 0600), 0);
    fs::create_hard_link(secret, m_work / "second-name.q3x");
    struct Case {
        fs::path source;
        int cause; // 0: taken
    };
    const Case cases[] = {
        {theirs / "link.q3x", EACCES},    {theirs / "hard.q3x", EACCES},     {theirs / "open.q3x", 0},
        {theirs / "own.q3x", 0},          {theirs / "roots.q3x", 0},         {m_work / "second-name.q3x", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source.string());
        const fs::path target = m_out / "a.zip";
        CZipArchive archive;
        archive.Open(target.string());
        int cause = 0;
        try {
            archive.AddNewFile(c.source.string(), "entry", CZipArchive::levelStore);
            archive.Close();
        } catch (const CZipException& e) {
            cause = e.Cause();
        }
        EXPECT_EQ(cause, c.cause);
        if (c.cause == 0)
            EXPECT_EQ(ReadBack(target, "").at(0).content, ReadFile(c.source));
        else
            EXPECT_EQ(ReadFile(target).find("secret"), std::string::npos);
        fs::remove(target);
    }
}

TEST_F(ZipArchiveTest, FailedAddLeavesTheArchiveUsable)
{
    const fs::path target = m_out / "a.zip";
    CZipArchive archive;
    archive.Open(target.string());
    EXPECT_THROW(archive.AddNewFile((m_work / "missing").string(), "m"), CZipException);
    CZipMemFile memory;
    WriteMem(memory, "still here");
    archive.AddNewFile(memory, "m");
    archive.Close();
    const std::vector<ReadEntry> read = ReadBack(target, "");
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0].content, "still here");
}

TEST_F(ZipArchiveTest, UnwritableFolderRaisesAtOpen)
{
    fs::permissions(m_dir, fs::perms::owner_all | fs::perms::others_exec);
    fs::permissions(m_out, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::others_read |
                               fs::perms::others_exec);
    const std::string target = (m_out / "x.hxm").string();
    // Root writes everywhere: try it as nobody.
    const int result = platform::file::testing::RunAsNobody([&] {
        try {
            CZipArchive archive;
            archive.Open(target);
        } catch (const CZipException& e) {
            return e.GetOrigin() == CZipException::Origin::System && e.Cause() == EACCES ? 0 : 3;
        }
        return 1;
    });
    EXPECT_EQ(result, 0) << "1: no exception, 3: other cause, 100: cannot become nobody";
    EXPECT_TRUE(FolderNames(m_out).empty());
}

// Two users of a team folder (set-group-ID, written by its group, not sticky) export to one
// archive, the one user's file that the other writes in place, both at once, round after round:
// every export succeeds (the later replacement wins) or says in German that another export
// replaced the file meanwhile, and the archive is whole after every round.
TEST_F(ZipArchiveTest, TwoUsersExportingToOneArchiveAtOnce)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root: two users of a team folder";
    constexpr gid_t kTeam = 4242;
    constexpr uid_t kAlice = 4301, kBob = 4302;
    constexpr int kRounds = 40;
    fs::permissions(m_dir, fs::perms::owner_all | fs::perms::others_exec);
    const fs::path team = m_dir / "team";
    fs::create_directory(team);
    ASSERT_EQ(chown(team.c_str(), 0, kTeam), 0);
    ASSERT_EQ(chmod(team.c_str(), 02775), 0);
    const fs::path target = team / "plan.hxm";
    WriteFile(target, "bob's old archive");
    ASSERT_EQ(chown(target.c_str(), kBob, kTeam), 0);
    ASSERT_EQ(chmod(target.c_str(), 0664), 0);
    // Each user's run: `kRounds` exports of an archive that names the user; the exit code is
    // 0, 1 for an export that failed otherwise than in German for a replaced file, 100 when the
    // user could not be taken.
    const auto exporter = [&](uid_t user, const std::string& name) {
        const pid_t child = fork();
        if (child != 0)
            return child;
        const gid_t groups[] = {kTeam};
        const fs::path state = m_dir / ("state-" + name);
        fs::create_directory(state);
        if (chown(state.c_str(), user, kTeam) != 0 || setgroups(1, groups) != 0 ||
            setresgid(kTeam, kTeam, kTeam) != 0 || setresuid(user, user, user) != 0)
            _exit(100);
        umask(002);
        setenv("XDG_STATE_HOME", state.c_str(), 1);
        int failed = 0;
        for (int round = 0; round < kRounds; ++round) {
            try {
                CZipMemFile entry;
                WriteMem(entry, name + " " + std::to_string(round));
                CZipArchive archive;
                archive.Open(target.string());
                archive.AddNewFile(entry, "Export.xml");
                archive.Close();
            } catch (const CZipException& e) {
                if (std::string(e.what()).find("Ein anderer Export hat sie inzwischen ersetzt") == std::string::npos) {
                    std::fprintf(stderr, "%s: %s\n", name.c_str(), e.what());
                    failed = 1;
                }
            }
        }
        _exit(failed);
    };
    const pid_t alice = exporter(kAlice, "alice");
    const pid_t bob = exporter(kBob, "bob");
    for (const pid_t child : {alice, bob}) {
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "exit " << status;
    }
    const std::vector<ReadEntry> entries = ReadBack(target, "");
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_TRUE(entries[0].content.rfind("alice ", 0) == 0 || entries[0].content.rfind("bob ", 0) == 0)
        << entries[0].content;
}

// For a child that a signal is to end: the signals that dump a core leave no core file.
void NoCoreFile()
{
    const rlimit none{0, 0};
    setrlimit(RLIMIT_CORE, &none);
}

// A child process that a signal ends once it is ready.
struct SignalledChild {
    pid_t pid = -1;
    int status = 0; // as waitpid gives it
};

// Forks a child (which leaves no core file) that runs `work`; `work` calls `ready` once the
// signal may come and does not return. When the child is ready it gets `signal`, and the call
// returns once it has ended; pid -1 when the child could not be started or never got ready.
SignalledChild SignalWhenReady(int signal, const std::function<void(const std::function<void()>& ready)>& work)
{
    SignalledChild child;
    int ready[2];
    if (pipe(ready) != 0)
        return child;
    child.pid = fork();
    if (child.pid == 0) {
        close(ready[0]);
        NoCoreFile();
        work([&ready] { (void)!write(ready[1], "r", 1); });
        _exit(0);
    }
    close(ready[1]);
    char byte = 0;
    const bool started = child.pid > 0 && read(ready[0], &byte, 1) == 1;
    close(ready[0]);
    if (child.pid > 0) {
        if (!started)
            signal = SIGKILL;
        kill(child.pid, signal);
        waitpid(child.pid, &child.status, 0);
    }
    if (!started)
        child.pid = -1;
    return child;
}

// A child writes archives in a loop until the signal ends it; most of its time goes into writing
// the archive (Close), so that is where the signal lands, or else while the archive is open.
// Every signal that ends a process removes the temporary file, and the signal ends it.
TEST_F(ZipArchiveTest, ProcessEndedBySignalLeavesNoTemporaryFile)
{
    CZipMemFile content;
    WriteMem(content, RandomBytes(2 << 20, 7));
    for (const int signal : {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGPIPE}) {
        SCOPED_TRACE(strsignal(signal));
        const SignalledChild child = SignalWhenReady(signal, [&](const std::function<void()>& ready) {
            try {
                for (int round = 0;; ++round) {
                    CZipArchive archive;
                    archive.Open((m_out / "a.zip").string());
                    archive.AddNewFile(content, "data", CZipArchive::levelBest);
                    if (round == 1)
                        ready(); // an archive is open, and one was written
                    archive.Close();
                }
            } catch (...) {
                _exit(3);
            }
        });
        ASSERT_NE(child.pid, -1);
        const int status = child.status;
        ASSERT_TRUE(WIFSIGNALED(status));
        EXPECT_EQ(WTERMSIG(status), signal);
        EXPECT_EQ(FolderNames(m_out), (std::set<std::string>{"a.zip"}));
        EXPECT_EQ(ReadBack(m_out / "a.zip", "").size(), 1u);
    }
}

// The other signals that end a process by default - crashes among them, also where the crash
// handlers are installed - remove the temporary file as well, and the signal still ends it.
TEST_F(ZipArchiveTest, EverySignalThatEndsTheProcessRemovesTheTemporaryFile)
{
    struct Case {
        int signal;
        bool crashHandlers;
    };
    const Case cases[] = {{SIGALRM, false}, {SIGUSR1, false}, {SIGUSR2, false}, {SIGXFSZ, false},
                          {SIGXCPU, false}, {SIGABRT, false}, {SIGILL, false},  {SIGSEGV, true},
                          {SIGABRT, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(strsignal(c.signal)) + (c.crashHandlers ? " with crash handlers" : ""));
        const SignalledChild child = SignalWhenReady(c.signal, [&](const std::function<void()>& ready) {
            if (c.crashHandlers && !platform::win::InstallCrashSignals())
                _exit(2);
            CZipArchive archive;
            archive.Open((m_out / "a.zip").string());
            ready(); // the archive is open: its temporary file exists
            pause();
        });
        ASSERT_NE(child.pid, -1);
        const int status = child.status;
        if (c.crashHandlers) {
            EXPECT_FALSE(WIFEXITED(status) && WEXITSTATUS(status) == 0); // a sanitizer may end it
        } else {
            ASSERT_TRUE(WIFSIGNALED(status));
            EXPECT_EQ(WTERMSIG(status), c.signal);
        }
        EXPECT_TRUE(FolderNames(m_out).empty());
    }
}

// The signal stays ignored when the process ignores it, and a handler of the program's own still
// runs after the temporary file is gone.
TEST_F(ZipArchiveTest, SignalsKeepTheActionsThatTheProcessHad)
{
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        static std::string tempSeen;
        signal(SIGINT, SIG_IGN);
        signal(SIGTERM, [](int) { _exit(FolderNames(fs::path(tempSeen)).size() == 0 ? 7 : 8); });
        tempSeen = m_out.string();
        CZipArchive archive;
        archive.Open((m_out / "a.zip").string());
        raise(SIGINT);
        if (FolderNames(m_out).size() != 1)
            _exit(9); // the ignored signal removed the temporary file or ended the process
        raise(SIGTERM);
        _exit(10);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 7) << "8: a file stayed, 9: SIGINT acted, 10: the handler did not run";
}

// Ignores SIGPIPE while it lives (a writer into a pipe whose reader went away gets EPIPE).
class IgnorePipeSignal {
public:
    IgnorePipeSignal() { m_previous = signal(SIGPIPE, SIG_IGN); }
    ~IgnorePipeSignal() { signal(SIGPIPE, m_previous); }
    IgnorePipeSignal(const IgnorePipeSignal&) = delete;
    IgnorePipeSignal& operator=(const IgnorePipeSignal&) = delete;

private:
    sighandler_t m_previous;
};

// An added file is what its entry is made from: whatever takes its name or changes it before the
// archive is written - a named pipe that someone writes into, another file, bytes written into it,
// a cut - fails the Close with the file's name, and the target stays as it was.
TEST_F(ZipArchiveTest, AnAddedFileThatIsNoLongerTheSameFailsTheArchive)
{
    IgnorePipeSignal ignorePipe;
    const fs::path source = m_work / "object.q3x";
    const fs::path target = m_out / "a.hxm";
    WriteFile(target, "old archive");
    struct Case {
        const char* what;
        std::function<void()> change;
    };
    std::thread writer;
    const Case cases[] = {
        {"named pipe",
         [&] {
             fs::remove(source);
             ASSERT_EQ(mkfifo(source.c_str(), 0600), 0);
             // Writes foreign bytes into the pipe as soon as a reader opens it.
             writer = std::thread([&source] {
                 const int fd = open(source.c_str(), O_WRONLY | O_CLOEXEC);
                 if (fd >= 0) {
                     (void)!write(fd, "foreign bytes", 13);
                     close(fd);
                 }
             });
         }},
        {"other file", [&] { fs::remove(source); WriteFile(source, "foreign bytes of a new file"); }},
        {"bytes appended", [&] { std::ofstream(source, std::ios::app) << " and more"; }},
        {"cut", [&] { fs::resize_file(source, 3); }},
        {"same size, new time", [&] {
             const timespec times[2] = {{0, UTIME_OMIT}, {12345, 0}};
             ASSERT_EQ(utimensat(AT_FDCWD, source.c_str(), times, 0), 0);
         }},
        // Only the change time tells these apart: same size, modification time set back.
        {"rewritten in place, time set back", [&] { WriteInPlaceKeepingTime(source, 0, "4D"); }},
        {"replaced by a file of the same size and time", [&] {
             const timespec modified = ModificationTime(source);
             fs::remove(source);
             WriteFile(source, "4D object as added");
             SetModificationTime(source, modified);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFile(source, "3D object as added");
        LetTheClockPass(source);
        CZipArchive archive;
        archive.Open(target.string());
        archive.AddNewFile(source.string(), "object.q3x");
        c.change();
        const CZipException e = CaughtFrom([&] { archive.Close(); });
        EXPECT_EQ(e.GetOrigin(), CZipException::Origin::System) << e.what();
        EXPECT_EQ(e.FileName(), source.string());
        if (std::string_view(c.what) == "named pipe") {
            EXPECT_EQ(e.Cause(), ENOENT) << e.what();
            EXPECT_EQ(std::string(e.what()), "Die Datei '" + source.string() +
                                                 "' kann nicht gelesen werden: Sie ist keine reguläre Datei");
        } else {
            EXPECT_EQ(e.Cause(), ESTALE) << e.what();
            EXPECT_EQ(std::string(e.what()), "Die Datei '" + source.string() +
                                                 "' kann nicht gelesen werden: Sie wurde geändert oder ersetzt, "
                                                 "nachdem sie hinzugefügt wurde");
        }
        if (writer.joinable()) {
            // Lets the writer go: nothing read the pipe.
            const int fd = open(source.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            writer.join();
            if (fd >= 0)
                close(fd);
        }
        EXPECT_EQ(ReadFile(target), "old archive");
        EXPECT_EQ(FolderNames(m_out), std::set<std::string>{"a.hxm"});
        fs::remove(source);
    }
}

// A file written while its entry is read - where it was read already, where it was not read yet,
// or at its end - fails the Close, also when its size and modification time are kept: the entry
// would hold a mix of old and new bytes. The target stays as it was.
TEST_F(ZipArchiveTest, AFileChangedWhileItIsReadFailsTheArchive)
{
    constexpr std::size_t kSize = 1 << 20;
    const fs::path source = m_work / "object.q3x";
    const fs::path target = m_out / "a.hxm";
    const std::pair<const char*, std::function<void()>> cases[] = {
        {"written where it was read", [&] { WriteInPlaceKeepingTime(source, 0, std::string(4096, 'n')); }},
        {"written where it was not read yet", [&] { WriteInPlaceKeepingTime(source, kSize - 8192, std::string(4096, 'n')); }},
        {"appended to", [&] { std::ofstream(source, std::ios::binary | std::ios::app) << "more"; }},
    };
    for (const auto& [what, change] : cases) {
        SCOPED_TRACE(what);
        WriteFile(target, "old archive");
        WriteFile(source, RandomBytes(kSize, 3));
        LetTheClockPass(source);
        bool changed = false;
        platform::zip::testing::SetSourceReadHook([&](const std::string& path, std::uint64_t bytesRead) {
            if (!changed && path == source.string() && bytesRead >= (64u << 10)) {
                changed = true;
                change();
            }
        });
        CZipArchive archive;
        archive.Open(target.string());
        archive.AddNewFile(source.string(), "object.q3x", CZipArchive::levelStore);
        const CZipException e = CaughtFrom([&] { archive.Close(); });
        platform::zip::testing::SetSourceReadHook({});
        EXPECT_TRUE(changed);
        EXPECT_EQ(e.Cause(), ESTALE) << e.what();
        EXPECT_EQ(e.FileName(), source.string());
        EXPECT_EQ(std::string(e.what()),
                  "Die Datei '" + source.string() + "' kann nicht gelesen werden: Sie wurde während des Lesens geändert");
        EXPECT_EQ(ReadFile(target), "old archive");
        EXPECT_EQ(FolderNames(m_out), std::set<std::string>{"a.hxm"});
    }
}

// Files added from disk are not held open until the archive is written: far more files than the
// process may have open at once make one archive.
TEST_F(ZipArchiveTest, MoreFilesThanTheProcessMayHaveOpenMakeOneArchive)
{
    constexpr int kFiles = 200;
    std::vector<fs::path> files;
    for (int i = 0; i < kFiles; ++i) {
        files.push_back(m_work / ("o" + std::to_string(i) + ".q3x"));
        WriteFile(files.back(), "object " + std::to_string(i));
    }
    rlimit previous{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &previous), 0);
    rlimit low = previous;
    low.rlim_cur = 48;
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
    struct Restore {
        rlimit limit;
        ~Restore() { setrlimit(RLIMIT_NOFILE, &limit); }
    } restore{previous};
    const fs::path target = m_out / "many.zip";
    {
        CZipArchive archive;
        archive.Open(target.string());
        for (int i = 0; i < kFiles; ++i)
            archive.AddNewFile(files[static_cast<std::size_t>(i)].string(), "o" + std::to_string(i) + ".q3x");
        archive.Close();
    }
    setrlimit(RLIMIT_NOFILE, &previous);
    const std::vector<ReadEntry> read = ReadBack(target, "");
    ASSERT_EQ(read.size(), static_cast<std::size_t>(kFiles));
    EXPECT_EQ(read[137].name, "o137.q3x");
    EXPECT_EQ(read[137].content, "object 137");
}

// Exactly the size seen when the file was added is stored: a file that shows the size 0 but gives
// data without end (files of /proc) gives an empty entry, and one that gives fewer bytes than it
// showed (files of /sys show 4096) fails the archive.
TEST_F(ZipArchiveTest, AnAddedFileGivesExactlyTheSizeItShowed)
{
    const fs::path target = m_out / "a.zip";
    {
        CZipArchive archive;
        archive.Open(target.string());
        archive.AddNewFile("/proc/self/pagemap", "pagemap");
        archive.Close();
    }
    const std::vector<ReadEntry> read = ReadBack(target, "");
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0].content, "");

    const std::string shorter = "/sys/devices/system/cpu/online";
    struct stat status {};
    if (stat(shorter.c_str(), &status) != 0 || status.st_size != 4096)
        GTEST_SKIP() << shorter << " is not a file of sysfs here";
    WriteFile(target, "old archive");
    CZipArchive archive;
    archive.Open(target.string());
    archive.AddNewFile(shorter, "online");
    const CZipException e = CaughtFrom([&] { archive.Close(); });
    EXPECT_EQ(e.FileName(), shorter);
    EXPECT_TRUE(std::string(e.what()).starts_with("Die Datei '" + shorter + "' kann nicht gelesen werden: Sie endete nach "))
        << e.what();
    EXPECT_TRUE(std::string(e.what()).ends_with(" der 4096 Bytes, die sie beim Hinzufügen enthielt")) << e.what();
    EXPECT_EQ(ReadFile(target), "old archive");
}

// A temporary file that nobody holds locked is left over, whatever process id its name shows (a
// process ended by SIGKILL, another pid namespace, another machine), and the next archive opened
// in its folder removes it. One that a running archive holds locked stays, and so do links and
// names that only look alike.
TEST_F(ZipArchiveTest, OnlyTemporaryFilesThatNobodyHoldsLockedAreRemoved)
{
    CZipMemFile content;
    WriteMem(content, RandomBytes(2 << 20, 9));
    const SignalledChild child = SignalWhenReady(SIGKILL, [&](const std::function<void()>& ready) {
        CZipArchive archive;
        archive.Open((m_out / "a.zip").string());
        archive.AddNewFile(content, "data", CZipArchive::levelBest);
        ready(); // the archive is open: its temporary file exists
        pause();
    });
    ASSERT_NE(child.pid, -1);
    const std::set<std::string> afterKill = FolderNames(m_out);
    ASSERT_EQ(afterKill.size(), 1u); // the temporary file of the killed process
    EXPECT_EQ(afterKill.begin()->rfind(".ziptmp-" + std::to_string(child.pid) + "-", 0), 0u) << *afterKill.begin();

    // An abandoned file whose name shows a running process, and one of a process that is gone.
    WriteFile(m_out / (".ziptmp-" + std::to_string(getppid()) + "-0123abcd"), "abandoned");
    WriteFile(m_out / ".ziptmp-4194303-0123abcd", "abandoned");
    // A file that another process holds locked, as a running archive does, whatever its name's
    // process id says.
    const std::string locked = ".ziptmp-4194302-89abcdef";
    WriteFile(m_out / locked, "being written");
    const platform::win::testing::LockHolder holder(m_out / locked);
    ASSERT_TRUE(holder.Held());
    const std::set<std::string> kept = {locked, ".ziptmp-0123abcd", ".ziptmp-4194303-xyz",
                                        ".ziptmp-4194303-0123abcd.bak", "b.zip"};
    for (const std::string& name : kept) {
        if (name != locked)
            WriteFile(m_out / name, "kept");
    }
    const std::string link = ".ziptmp-4194303-89abcdef";
    fs::create_symlink(m_work / "target-of-link", m_out / link);
    WriteFile(m_work / "target-of-link", "kept");
    const std::string folder = ".ziptmp-4194303-fedcba98";
    fs::create_directory(m_out / folder);

    CZipArchive archive;
    archive.Open((m_out / "a.zip").string());
    archive.Close();
    std::set<std::string> expected = kept;
    expected.insert({"a.zip", link, folder});
    EXPECT_EQ(FolderNames(m_out), expected);
    EXPECT_EQ(ReadFile(m_out / locked), "being written");
    EXPECT_EQ(ReadFile(m_work / "target-of-link"), "kept");
}

// Another user's link at the target, where this user runs as root, is not followed: the file it
// names stays as it was.
TEST_F(ZipArchiveTest, AnotherUsersLinkAtTheTargetIsRefused)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "giving a link to another user needs root";
    const fs::path victim = m_work / "victim.txt";
    WriteFile(victim, "not an archive");
    ASSERT_EQ(chmod(m_out.c_str(), 01777), 0);
    const fs::path link = m_out / "a.hxm";
    fs::create_symlink(victim, link);
    ASSERT_EQ(lchown(link.c_str(), 65534, 65534), 0);
    CZipArchive archive;
    const CZipException e = CaughtFrom([&] { archive.Open(link.string()); });
    EXPECT_EQ(e.GetOrigin(), CZipException::Origin::System);
    EXPECT_EQ(e.Cause(), EACCES) << e.what();
    EXPECT_EQ(ReadFile(victim), "not an archive");
    EXPECT_EQ(FolderNames(m_out), std::set<std::string>{"a.hxm"});
}

TEST(ZipEntryName, ForDiskPaths)
{
    struct Case { const char* path; bool fullPath; const char* name; };
    const Case cases[] = {
        {"/home/kelto/Objekte/Stuhl.q3x", true, "home/kelto/Objekte/Stuhl.q3x"},
        {"/home/kelto/Objekte/Stuhl.q3x", false, "Stuhl.q3x"},
        // A backslash is a character of a Linux name, never a separator.
        {"Objekte\\Tisch.q3x", true, "Objekte\\Tisch.q3x"},
        {"/x/a\\b.q3x", true, "x/a\\b.q3x"},
        {"/x/a\\b.q3x", false, "a\\b.q3x"},
        {"a\\..\\b", true, "a\\..\\b"},
        {"./a//b/./c", true, "a/b/c"},
        {"/a/../etc/passwd", true, ""},
        {"..", true, ""},
        {"a/..", false, ""},
        {"a/../b", false, "b"},
        {"a..b/c..", true, "a..b/c.."},
        {"/", true, ""},
        {"", false, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CZipArchive::EntryNameForPath(c.path, c.fullPath), c.name) << c.path << " " << c.fullPath;
}

} // namespace
