// Writers of every store that write a file in place, killed at every system call of the write:
// ini (ini_write_string), mini (mini_close), env (CKSEnv::WriteFile), the registry store
// (RegSetString), fio_copy, the archive (CZipArchive) and the XML writer (writeDocument). The
// writer runs in a child that this test traces (ptrace): at the n-th system call it is sent SIGKILL, SIGTERM, SIGINT or SIGXFSZ
// (one test a signal, so that each test's share of the kills ends far within its bound on a busy machine).
// Under AddressSanitizer the kills fall on a spread sample of the calls (KillPoints).
// Afterwards a reader reads the old contents or the new ones, whole, and the next write of the
// file leaves nothing behind. Two places where a file is written in place: a file with a second
// name (written by root), and a user's file in a folder of root's (written by nobody, whose
// journal goes into a state folder of its own). Readers and writers that run side by side are
// here too: every read sees the old text or the new, and a mini cache keeps exactly its sections.
// The same rows under a file size limit smaller than what they write fail and keep the store.
#include "KSXML/tests/XML_TestSupport.h"
#include "ksclb/tests/StoreWriters.h"
#include "tests/entrypoints/EntryPoints.h"
#include "ksclb/KSEnv.h"
#include "ksclb/ksclb.h"
#include "ksclb/Fio.h"
#include "ksclb/Clock.h"
#include "platform/file/RegularFile.h"
#include "platform/win/Registry.h"
#include "platform/zip/ZipArchive.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <grp.h>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr uid_t kNobody = 65534;
constexpr gid_t kNogroup = 65534;
using ksclb::test::kSuiteKey;

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string RawFile(const fs::path& path)
{
    return ReadFile(path.string());
}

void WriteFile(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// A text of many lines, so that the new text is far shorter than the old one.
std::string Padding(const std::string& line, int count, const std::string& end = "\n")
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += line + std::to_string(i) + end;
    return text;
}

struct Writer {
    const char* name;
    const char* fileName;
    std::string old;
    // Writes "new" into the file: 0 on success.
    std::function<int(const std::string&)> write;
    // Whether `text` is what the write makes (for all but the archive: the bytes it made).
    bool archive = false;
    // The file is an XML document (the XML reader reads it too).
    bool xml = false;
};

using ksclb::test::WriteEnv;
using ksclb::test::WriteIni;
using ksclb::test::WriteMini;
using ksclb::test::WriteRegistry;

using ksclb::test::WriteCopy;

int WriteArchive(const std::string& path)
{
    try {
        platform::zip::CZipMemFile entry;
        entry.Write("new", 3);
        platform::zip::CZipArchive archive;
        archive.Open(path);
        archive.AddNewFile(entry, "entry.txt", 0);
        archive.Close();
        return 0;
    } catch (const std::exception&) {
        return 1;
    }
}

int WriteXml(const std::string& path)
{
    XML_DOMDocument document = xmltest::Parse("<Root><k>new</k></Root>");
    document.SetStatus(XML_DOMDocument::DOC_CHANGED);
    return xmltest::Utilities().writeDocument(document, path.c_str(), 0, 0) == XML_DOM::NoError ? 0 : 1;
}

const std::string kRegistryHead =
    "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CLASSES_ROOT\\Software\\ks Orvel Software GmbH\\ks Tessal\\2013]\r\n";

const Writer kWriters[] = {
    {"ini", "ks.ksini", "[s]\r\nk=old\r\n[t]\r\n" + Padding("x=", 300), WriteIni},
    {"mini", "ks.ksini", "[s]\nk=old-and-longer\n[t]\n" + Padding("x=", 300), WriteMini},
    {"env", "data.env", "[s]\n  k =old\n" + Padding("  y =", 300), WriteEnv},
    {"registry", "registry.reg", kRegistryHead + "\"k\"=\"old-and-longer\"\r\n" + Padding("; comment ", 300), WriteRegistry},
    {"copy", "data.bin", Padding("old ", 300), WriteCopy},
    {"archive", "export.hxm", Padding("old archive bytes ", 300), WriteArchive, true},
    {"xml", "Export.xml", "<Root>" + Padding("<old/>", 300) + "</Root>\n", WriteXml, false, true},
};

// Whether `text` is a whole archive with the one entry the writer makes.
bool IsNewArchive(const std::string& path)
{
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_CHECKCONS | ZIP_RDONLY, &error);
    if (archive == nullptr)
        return false;
    char bytes[8] = {};
    zip_file_t* entry = zip_fopen(archive, "entry.txt", 0);
    const zip_int64_t n = entry == nullptr ? -1 : zip_fread(entry, bytes, sizeof bytes);
    if (entry != nullptr)
        zip_fclose(entry);
    const bool whole = zip_get_num_entries(archive, 0) == 1 && n == 3 && std::string(bytes, 3) == "new";
    zip_close(archive);
    return whole;
}

// Where the file is written in place.
struct Place {
    const char* name;
    bool otherUser;   // the writer is nobody, the file nobody's in a folder of root's
    bool hardLink;    // the file has a second name
};

const Place kPlaces[] = {
    {"second name", false, true},
    {"user's file in root's folder", true, false},
};

// The folders of one run.
struct Folders {
    fs::path root;
    fs::path folder;
    fs::path file;
    fs::path state; // the writer's state folder
};

void Prepare(const Folders& s, const Writer& w, const Place& p)
{
    fs::remove_all(s.folder);
    fs::remove(s.root / "second-name");
    fs::create_directories(s.folder);
    WriteFile(s.file, w.old);
    if (p.hardLink)
        fs::create_hard_link(s.file, s.root / "second-name");
    if (p.otherUser) {
        ASSERT_EQ(::chown(s.file.c_str(), kNobody, kNogroup), 0);
        ASSERT_EQ(::chmod(s.folder.c_str(), 0755), 0);
    } else {
        // The registry's store is the one KS_REGISTRY_FILE names, which is refused in a folder
        // that others may write: its second name stands in a folder of root's alone.
        ASSERT_EQ(::chmod(s.folder.c_str(), std::string_view(w.name) == "registry" ? 0755 : 0777), 0);
    }
}

// In the child: becomes the writer's user, with its own state folder and no core files.
void BecomeWriter(const Folders& s, const Place& p)
{
    const rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    ::setenv("XDG_STATE_HOME", s.state.c_str(), 1);
    if (p.otherUser && (::setgroups(0, nullptr) != 0 || ::setresgid(kNogroup, kNogroup, kNogroup) != 0 ||
                        ::setresuid(kNobody, kNobody, kNobody) != 0))
        ::_exit(100);
}

// The system calls (counted from 1) of a run of `calls` at which a writer is killed in the round
// `round` (one round a signal). Every one, where the kill alone decides what it finds. Under
// AddressSanitizer every traced call costs many times more (the tables took over ten minutes of a
// busy machine there): the first and the last kEdge calls (the opening, locking and the start of
// the journal; the last writes, the rename and the clean-up) and a spread of about kSpread calls
// between them, one every `stride`, from an offset that the round shifts, so that the rounds
// together kill at different calls of the middle.
std::vector<int> KillPoints(int calls, int round)
{
    std::vector<int> points;
#if defined(__SANITIZE_ADDRESS__)
    constexpr int kEdge = 6;
    constexpr int kSpread = 16;
    const int stride = std::max(1, (calls - 2 * kEdge) / kSpread);
    for (int at = 1; at <= calls; ++at) {
        const bool edge = at <= kEdge || at > calls - kEdge;
        if (edge || (at - kEdge - 1 - round) % stride == 0)
            points.push_back(at);
    }
#else
    (void)round;
    for (int at = 1; at <= calls; ++at)
        points.push_back(at);
#endif
    return points;
}

// Runs `body` in a child (`prepare` first, untraced), traced when there is something to watch.
// `signal` 0: to its end, counting its system calls into `calls` (if given) and calling
// `atEachStop` (if given) while the child stands at each of them; else the signal is sent at the
// entry of system call `at`. The child's wait status.
int RunTraced(const std::function<void()>& prepare, const std::function<int()>& body, int signal, int at,
              int* calls = nullptr, const std::function<void()>& atEachStop = {})
{
    const bool traced = signal != 0 || calls != nullptr || atEachStop;
    const pid_t child = ::fork();
    if (child == 0) {
        prepare();
        if (traced) {
            ::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
            ::raise(SIGSTOP);
        }
        ::_exit(body());
    }
    int status = 0;
    if (!traced) {
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        return status;
    }
    ::waitpid(child, &status, 0); // its SIGSTOP
    ::ptrace(PTRACE_SETOPTIONS, child, nullptr, reinterpret_cast<void*>(PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL));
    int count = 0;
    bool entry = true;
    int deliver = 0;
    for (;;) {
        ::ptrace(PTRACE_SYSCALL, child, nullptr, reinterpret_cast<void*>(static_cast<long>(deliver)));
        deliver = 0;
        if (::waitpid(child, &status, 0) != child || WIFEXITED(status) || WIFSIGNALED(status))
            break;
        const int stop = WSTOPSIG(status);
        if (stop != (SIGTRAP | 0x80)) {
            deliver = stop; // a signal on its way to the child
            continue;
        }
        if (entry && ++count == at && signal != 0)
            ::kill(child, signal);
        if (entry && signal == 0 && atEachStop)
            atEachStop();
        entry = !entry;
    }
    if (calls != nullptr)
        *calls = count;
    return status;
}

// Runs the writer in a child as the place says (see RunTraced).
int RunWriter(const Folders& s, const Writer& w, const Place& p, int signal, int at, int* calls = nullptr)
{
    return RunTraced([&] { BecomeWriter(s, p); }, [&] { return w.write(s.file.string()); }, signal, at, calls);
}

// What a reader of the file reads: the suite's reader of named files.
std::string ReadAsReader(const std::string& path)
{
    std::string content;
    const int error = platform::file::ReadRegularFile(path, content, 64u << 20);
    return error == 0 ? content : "error " + std::to_string(error);
}

// ---- every reader of named files ------------------------------------------------------------
// Each gives the text it took of the file at `file`: read whole, streamed through a fio_open
// handle, copied (fio_copy, a group copy: read from the copy as it stands, which must bear no
// journal's marker), stored in an archive (read back from its entry) or, for XML, parsed and
// written again. `scratch` is a folder of the test's for the copies.

std::string ReadByStream(const fs::path& file, const fs::path&)
{
    FIO_HANDLE h = fio_open(nullptr, file.c_str(), 1);
    if (h == nullptr)
        return "error fio_open " + std::to_string(errno);
    std::string text;
    char block[4096];
    std::size_t n;
    while ((n = fio_fread(block, 1, sizeof block, h)) > 0)
        text.append(block, n);
    fio_close(h);
    return text;
}

// The copy as it stands; a copy that carries a journal's marker would count as torn or whole
// by what that marker says, not by its contents.
std::string CopiedText(const fs::path& copy)
{
    if (::getxattr(copy.c_str(), "user.ks-journal", nullptr, 0) >= 0)
        return "error: the copy bears a journal's marker";
    return RawFile(copy);
}

std::string ReadByCopy(const fs::path& file, const fs::path& scratch)
{
    const fs::path copy = scratch / "copy";
    fs::remove(copy);
    if (fio_copy(nullptr, file.c_str(), nullptr, copy.c_str()) != 0)
        return "error fio_copy " + std::to_string(errno);
    return CopiedText(copy);
}

// The group copy, which copies by the trees' copy of a file.
std::string ReadByTreeCopy(const fs::path& file, const fs::path& scratch)
{
    const fs::path tree = scratch / "tree";
    fs::remove_all(tree);
    fs::create_directories(tree);
    const std::string name = file.filename().string();
    const char* names[] = {name.c_str(), nullptr};
    if (fio_group_operation(file.parent_path().c_str(), names, tree.c_str(), nullptr, 0, 1, nullptr, nullptr) != 0)
        return "error fio_group_operation";
    return CopiedText(tree / name);
}

std::string ReadByArchive(const fs::path& file, const fs::path& scratch)
{
    const fs::path path = scratch / "reader.zip";
    try {
        platform::zip::CZipArchive archive;
        archive.Open(path.string());
        archive.AddNewFile(file.string(), "entry", 0);
        archive.Close();
    } catch (const std::exception& e) {
        return std::string("error ") + e.what();
    }
    int error = 0;
    zip_t* zip = zip_open(path.c_str(), ZIP_RDONLY, &error);
    zip_file_t* entry = zip == nullptr ? nullptr : zip_fopen(zip, "entry", 0);
    std::string text;
    char block[4096];
    zip_int64_t n = 0;
    while (entry != nullptr && (n = zip_fread(entry, block, sizeof block)) > 0)
        text.append(block, static_cast<std::size_t>(n));
    if (entry != nullptr)
        zip_fclose(entry);
    if (zip != nullptr)
        zip_close(zip);
    return entry == nullptr || n < 0 ? "error: the entry cannot be read" : text;
}

// A document as the XML writer writes it again: the same for the same document, whatever its
// text's layout.
std::string XmlOf(XML_DOMDocument& document)
{
    std::ostringstream out;
    if (document.isNull() || xmltest::Utilities().writeDocument(document, out, 0, 0) != XML_DOM::NoError)
        return "error: no document";
    return "xml " + out.str();
}

std::string XmlOfText(const std::string& text)
{
    XML_DOMDocument document = xmltest::Parse(text);
    return XmlOf(document);
}

std::string ReadByXmlParser(const fs::path& file, const fs::path&)
{
    XML_DOMDocument document;
    xmltest::Utilities().readDocument(file.c_str(), document);
    return XmlOf(document);
}

struct NamedFileReader {
    const char* name;
    std::string (*read)(const fs::path& file, const fs::path& scratch);
    bool xml; // reads XML documents only
};

const NamedFileReader kReaders[] = {
    {"the reader of named files", [](const fs::path& file, const fs::path&) { return ReadAsReader(file.string()); },
     false},
    {"fio_open", ReadByStream, false},
    {"fio_copy", ReadByCopy, false},
    {"a tree copy", ReadByTreeCopy, false},
    {"the archive's reader", ReadByArchive, false},
    {"the XML reader", ReadByXmlParser, true},
};

// Runs every reader (the XML reader only on XML) on `file` and reports each one whose text
// `whole` does not take: the number of such readers.
int ReadersSeeOnlyWholeTexts(const fs::path& file, const fs::path& scratch, bool xml,
                             const std::function<bool(const NamedFileReader&, const std::string&)>& whole)
{
    int torn = 0;
    fs::create_directories(scratch);
    for (const NamedFileReader& reader : kReaders) {
        if (reader.xml && !xml)
            continue;
        const std::string text = reader.read(file, scratch);
        if (!whole(reader, text)) {
            ++torn;
            ADD_FAILURE() << reader.name << " read neither the old contents nor the new: " << text.substr(0, 200);
        }
    }
    return torn;
}

std::vector<std::string> Entries(const fs::path& folder)
{
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec))
        names.push_back(entry.path().filename().string());
    return names;
}

// The signals a writer is killed with: one test each, the kill points' round (KillPoints) its
// place in the list.
struct KillSignal {
    int number;
    const char* name;
};
const KillSignal kSignals[] = {{SIGKILL, "SIGKILL"}, {SIGTERM, "SIGTERM"}, {SIGINT, "SIGINT"}, {SIGXFSZ, "SIGXFSZ"}};

// Parameters: the writer, the place and the signal (indexes into kWriters, kPlaces, kSignals).
class InPlaceKill : public ::testing::TestWithParam<std::tuple<int, int, int>> {};

TEST_P(InPlaceKill, OldOrNewAtEveryStep)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root (a file of the user nobody in a folder of root's)";
    const Writer& w = kWriters[std::get<0>(GetParam())];
    const Place& p = kPlaces[std::get<1>(GetParam())];
    const int round = std::get<2>(GetParam());
    const int signal = kSignals[round].number;
    char pattern[] = "/tmp/ks-inplace-kill-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    Folders s;
    s.root = pattern;
    s.folder = s.root / "folder";
    s.file = s.folder / w.fileName;
    s.state = s.root / "state";
    ::chmod(pattern, 0755);
    fs::create_directories(s.state);
    ASSERT_EQ(::chown(s.state.c_str(), p.otherUser ? kNobody : 0, p.otherUser ? kNogroup : 0), 0);
    WriteFile((s.root / "copy-source").string(), "new");
    ::chmod((s.root / "copy-source").c_str(), 0644);
    ::setenv("XDG_STATE_HOME", s.state.c_str(), 1);

    Prepare(s, w, p);
    int calls = 0;
    const int clean = RunWriter(s, w, p, 0, 0, &calls);
    ASSERT_TRUE(WIFEXITED(clean) && WEXITSTATUS(clean) == 0) << clean;
    const std::string made = ReadFile(s.file);
    ASSERT_NE(made, w.old);
    const auto isNew = [&](const std::string& text) {
        return w.archive ? text.compare(0, 2, "PK") == 0 && IsNewArchive(s.file) : text == made;
    };
    ASSERT_TRUE(isNew(made));
    ASSERT_GT(calls, 0);
    // What the readers may take: the old text or the new (an archive: a whole one, wherever its
    // bytes were put), and for the XML reader either document.
    const auto isNewText = [&](const std::string& text) {
        if (!w.archive)
            return text == made;
        const fs::path check = s.root / "check.hxm";
        WriteFile(check.string(), text);
        return text.compare(0, 2, "PK") == 0 && IsNewArchive(check);
    };
    const std::string xmlOld = w.xml ? XmlOfText(w.old) : "";
    const std::string xmlNew = w.xml ? XmlOfText(made) : "";
    std::printf("%s, %s: %d system calls\n", w.name, p.name, calls);

    int torn = 0;
    for (const int at : KillPoints(calls, round)) {
        SCOPED_TRACE(std::string(strsignal(signal)) + " at system call " + std::to_string(at));
        Prepare(s, w, p);
        RunWriter(s, w, p, signal, at);
        torn += ReadersSeeOnlyWholeTexts(s.file, s.root / "scratch", w.xml,
                                         [&](const NamedFileReader& reader, const std::string& text) {
                                             if (reader.xml)
                                                 return text == xmlOld || text == xmlNew;
                                             return text == w.old || isNewText(text);
                                         });
        // Whatever the killed write left, the next write clears.
        const bool nothingLeft = Entries(s.folder) == std::vector<std::string>{w.fileName} &&
                                 Entries(s.state / "ks-tessal").empty();
        if (!nothingLeft) {
            const int again = RunWriter(s, w, p, 0, 0);
            EXPECT_TRUE(WIFEXITED(again) && WEXITSTATUS(again) == 0) << again;
            EXPECT_TRUE(isNew(ReadFile(s.file)));
            EXPECT_EQ(Entries(s.folder), std::vector<std::string>{w.fileName});
            EXPECT_EQ(Entries(s.state / "ks-tessal"), std::vector<std::string>{});
        }
        if (torn > 3)
            FAIL() << "stopped after " << torn << " torn files";
    }
    fs::remove_all(s.root);
}

std::string CaseName(const ::testing::TestParamInfo<std::tuple<int, int, int>>& info)
{
    return std::string(kWriters[std::get<0>(info.param)].name) + "_" +
           (std::get<1>(info.param) == 0 ? "SecondName" : "UsersFileInRootsFolder") + "_" +
           kSignals[std::get<2>(info.param)].name;
}

INSTANTIATE_TEST_SUITE_P(Stores, InPlaceKill,
                         ::testing::Combine(::testing::Range(0, static_cast<int>(std::size(kWriters))),
                                            ::testing::Range(0, static_cast<int>(std::size(kPlaces))),
                                            ::testing::Range(0, static_cast<int>(std::size(kSignals)))),
                         CaseName);

// ---- every entry point that writes the store ------------------------------------------------
// Each writing row of the entry-point table (tests/entrypoints) whose target is the store, run on
// a store with a second name (so that it is written in place) and killed with SIGKILL at each of
// its system calls in turn (under AddressSanitizer at those KillPoints picks): the suite's reader then reads the store as it stood before the row
// or as one of the row's writes left it whole, never torn.

// The store file as it stands, without the suite's reader (no lock, no journal): what a reader
// reads where no journal says that the file may be torn.
std::string RawStore(const fs::path& path)
{
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0)
        return "error " + std::to_string(errno);
    return ReadFile(path.string());
}

bool HasJournal(const fs::path& folder)
{
    for (const std::string& name : Entries(folder)) {
        if (name.rfind(".ks-journal-", 0) == 0)
            return true;
    }
    return false;
}

class EveryStoreWriter : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override
    {
        if (::geteuid() != 0)
            GTEST_SKIP() << "needs root (the setting's work folder belongs to the user nobody)";
        char pattern[] = "/tmp/ks-inplace-rows-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        m_scene.base = pattern;
        entrypoints::MakeScene(m_scene);
        entrypoints::UseScene(m_scene);
        m_state = m_scene.base / "state";
        fs::create_directories(m_state);
        ::setenv("XDG_STATE_HOME", m_state.c_str(), 1);
    }
    void TearDown() override
    {
        if (!m_scene.base.empty())
            fs::remove_all(m_scene.base);
    }

    fs::path Store() const { return m_scene.At(entrypoints::kStore); }
    fs::path Second() const { return m_scene.Work() / "second-name"; }

    // The work folder as the row expects it, the store anew with the old text and a second name,
    // and nothing that an earlier killed run left.
    void Restore()
    {
        for (const fs::path& folder : {m_scene.Work(), m_state / "ks-tessal"}) {
            for (const std::string& name : Entries(folder)) {
                if (name.rfind(".ks-journal-", 0) == 0 || name.rfind(".x.ini.", 0) == 0)
                    fs::remove(folder / name);
            }
        }
        fs::remove(Store());
        fs::remove(Second());
        ASSERT_TRUE(entrypoints::RestoreWork(m_scene));
        WriteFile(Store().string(), Old());
        ::chmod(Store().c_str(), 0644);
        fs::create_hard_link(Store(), Second());
    }

    static std::string Old() { return "[s]\nk=old-and-longer\nj=other\n[t]\n" + Padding("x=", 200); }

    int Run(const entrypoints::EntryPoint& row, int signal, int at, int* calls = nullptr,
            const std::function<void()>& atEachStop = {})
    {
        return RunTraced([] {}, [&] {
            row.run(m_scene);
            return 0;
        }, signal, at, calls, atEachStop);
    }

    entrypoints::Scene m_scene;
    fs::path m_state;
};

TEST_P(EveryStoreWriter, OldOrAWholeWriteAtEverySystemCall)
{
    const entrypoints::EntryPoint* row = entrypoints::Find(GetParam());
    ASSERT_NE(row, nullptr);
    // What a reader may find: the old text, and the store at every point of a whole run where no
    // journal stands (between the row's writes, after the last).
    Restore();
    std::set<std::string> whole{Old()};
    int calls = 0;
    Run(*row, 0, 0, &calls, [&] {
        if (!HasJournal(m_scene.Work()) && !HasJournal(m_state / "ks-tessal"))
            whole.insert(RawStore(Store()));
    });
    whole.insert(RawStore(Store()));
    ASSERT_GT(calls, 0);
    int torn = 0;
    for (const int at : KillPoints(calls, 0)) {
        if (torn > 3)
            break;
        Restore();
        Run(*row, SIGKILL, at);
        SCOPED_TRACE("killed at system call " + std::to_string(at) + " of " + std::to_string(calls));
        torn += ReadersSeeOnlyWholeTexts(Store(), m_scene.base / "scratch", false,
                                         [&](const NamedFileReader&, const std::string& text) {
                                             // A row that removes or renames the store leaves
                                             // nothing to read: every reader fails then.
                                             const bool gone = !fs::exists(Store());
                                             return whole.count(text) != 0 || (gone && text.rfind("error", 0) == 0);
                                         });
    }
}

// Each writing row of the store under a file size limit (`ulimit -f`) smaller than what it writes
// into the store, by rename and in place (the store with a second name): it fails with an error,
// never ends by SIGXFSZ, and the store keeps its old contents. A row that writes no contents into
// the store (it locks, renames or removes it) is only run to its end under the limit, and so is
// fio_open, whose write modes empty the file when it is opened, as their caller asks. The rows
// that open the store for their caller, who writes through the descriptor itself, are not run.
TEST_P(EveryStoreWriter, UnderAFileSizeLimitFailsAndKeepsTheStore)
{
    const entrypoints::EntryPoint* row = entrypoints::Find(GetParam());
    ASSERT_NE(row, nullptr);
    if (row->name == "platform::file::OpenFileForWriting" || row->name == "platform::file::WalkToReplacementTarget")
        GTEST_SKIP() << "the row writes through the descriptor it was given: the limit is its own";
    const bool emptiedAtOpen = row->name == "fio_open";
    const auto runRow = [&](rlim_t limit) {
        return RunTraced([limit] {
            // The writer's messages go nowhere: the output of the test may be a file beyond
            // the limit already.
            const int nowhere = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
            ::dup2(nowhere, STDOUT_FILENO);
            ::dup2(nowhere, STDERR_FILENO);
            std::signal(SIGXFSZ, SIG_DFL);
            const rlimit size{limit, limit};
            if (::setrlimit(RLIMIT_FSIZE, &size) != 0)
                ::_exit(100);
        }, [&] {
            row->run(m_scene);
            return 0;
        }, 0, 0);
    };
    for (const bool inPlace : {false, true}) {
        SCOPED_TRACE(inPlace ? "in place" : "by rename");
        Restore();
        if (!inPlace)
            fs::remove(Second());
        const int unlimited = runRow(RLIM_INFINITY);
        ASSERT_TRUE(WIFEXITED(unlimited) && WEXITSTATUS(unlimited) == 0) << unlimited;
        const bool writesContents = RawStore(Store()) != Old() && fs::exists(Store()) && !emptiedAtOpen;
        Restore();
        if (!inPlace)
            fs::remove(Second());
        const int limited = runRow(1); // one byte: smaller than every new store
        EXPECT_FALSE(WIFSIGNALED(limited)) << "ended by " << strsignal(WTERMSIG(limited));
        EXPECT_TRUE(WIFEXITED(limited) && WEXITSTATUS(limited) == 0) << limited;
        if (writesContents) {
            EXPECT_EQ(ReadAsReader(Store().string()), Old());
        }
    }
}

std::string RowCaseName(const ::testing::TestParamInfo<std::string>& row)
{
    return entrypoints::CaseName(row.param);
}

INSTANTIATE_TEST_SUITE_P(Rows, EveryStoreWriter, ::testing::ValuesIn(entrypoints::StoreRowNames()), RowCaseName);

// A journal that SIGKILL left for a file that was then removed stays in its folder; a new file
// that gets the removed file's inode number is another file, and its readers and writers never
// take the journal's old contents for its own.
TEST(InPlaceJournal, AJournalOfARemovedFileIsNotANewFilesWithItsInode)
{
    char pattern[] = "/tmp/ks-inplace-reuse-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    Folders s;
    s.root = pattern;
    s.folder = s.root / "folder";
    s.file = s.folder / "ks.ksini";
    s.state = s.root / "state";
    fs::create_directories(s.state);
    ::setenv("XDG_STATE_HOME", s.state.c_str(), 1);
    // The ini writer, with an old text too long for the file's marker to hold: a journal file.
    Writer w = kWriters[0];
    w.old += Padding("y=", 600);
    const Place& p = kPlaces[0];
    int calls = 0;
    Prepare(s, w, p);
    RunWriter(s, w, p, 0, 0, &calls);
    // Killed at each system call in turn, from the last on, until a kill leaves a whole journal
    // behind (the file written in part).
    std::string journal;
    for (int at = calls; at >= 1 && journal.empty(); --at) {
        Prepare(s, w, p);
        RunWriter(s, w, p, SIGKILL, at);
        for (const fs::path& where : {s.folder, s.state / "ks-tessal"}) {
            for (const std::string& name : Entries(where)) {
                if (name.rfind(".ks-journal-", 0) == 0)
                    journal = name;
            }
        }
    }
    ASSERT_FALSE(journal.empty());
    struct stat removed {};
    ASSERT_EQ(::stat(s.file.c_str(), &removed), 0);
    fs::remove(s.file);
    fs::remove(s.root / "second-name");
    // New files until one has the inode number (file systems hand freed numbers out again).
    const fs::path fresh = s.folder / "fresh.ini";
    bool reused = false;
    for (int i = 0; i < 2000 && !reused; ++i) {
        WriteFile(fresh.string(), "[fresh]\nf=1\n");
        struct stat made {};
        reused = ::stat(fresh.c_str(), &made) == 0 && made.st_ino == removed.st_ino && made.st_dev == removed.st_dev;
        if (!reused)
            fs::rename(fresh, s.folder / ("other-" + std::to_string(i)));
    }
    if (!reused) {
        fs::remove_all(s.root);
        GTEST_SKIP() << "the file system gave the inode number to no new file";
    }
    EXPECT_EQ(ReadAsReader(fresh.string()), "[fresh]\nf=1\n");
    fs::create_hard_link(fresh, s.root / "fresh-second"); // written in place
    EXPECT_EQ(ini_write_string(fresh.c_str(), "fresh", "g", "2"), 0);
    EXPECT_EQ(ReadFile(fresh.string()), "[fresh]\nf=1\ng=2\n");
    fs::remove_all(s.root);
}

// A folder with an ini file that has a second name, so that every write goes in place.
class InPlaceSideBySide : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/ks-inplace-side-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        m_root = pattern;
        fs::create_directories(m_root / "state");
        ::setenv("XDG_STATE_HOME", (m_root / "state").c_str(), 1);
        m_file = (m_root / "ks.ksini").string();
        WriteFile(m_file, "[s]\r\nk=old\r\n" + Tail());
        fs::create_hard_link(m_file, m_root / "second-name");
    }
    void TearDown() override { fs::remove_all(m_root); }
    // The section nobody changes, with CRLF line ends that every rewrite keeps.
    static std::string Tail() { return "[t]\r\n" + Padding("x", 2000, "=v\r\n"); }

    // A child that writes the key of [s] `rounds` times, a long value and a short one in turn.
    pid_t StartWriter(int rounds) const
    {
        const pid_t child = ::fork();
        if (child == 0) {
            int failed = 0;
            for (int i = 0; i < rounds; ++i)
                failed |= ini_write_string(m_file.c_str(), "s", "k", i % 2 == 0 ? "short" : std::string(5000, 'L').c_str());
            ::_exit(failed);
        }
        return child;
    }

    static bool Ended(pid_t child)
    {
        int status = 0;
        return ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

    fs::path m_root;
    std::string m_file;
};

TEST_F(InPlaceSideBySide, EveryReadSeesTheOldTextOrTheNew)
{
    const std::string tail = Tail();
    const pid_t writer = StartWriter(300);
    int wrong = 0;
    for (int i = 0; i < 3000 && wrong < 5; ++i) {
        const std::string text = ReadAsReader(m_file);
        const bool whole = text.size() > tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
        char value[16] = {};
        int length = sizeof value;
        const int found = ini_read_string(m_file.c_str(), "t", "x1999", value, &length);
        if (!whole || found != 0 || std::string(value) != "v") {
            ++wrong;
            ADD_FAILURE() << "read " << i << ": a torn file (" << text.size() << " bytes, " << value << ")";
        }
    }
    EXPECT_TRUE(Ended(writer));
}

TEST_F(InPlaceSideBySide, MiniCacheKeepsExactlyItsSections)
{
    const pid_t writer = StartWriter(300);
    bool written = true;
    for (int i = 0; i < 150; ++i) {
        MINI_HANDLE h = mini_open(nullptr, m_file.c_str(), 0);
        written = written && h != nullptr && mini_write_string(h, "m", "i", std::to_string(i).c_str()) == 0 &&
                  mini_close(&h) == 1;
    }
    EXPECT_TRUE(Ended(writer));
    EXPECT_TRUE(written);
    const std::string text = ReadFile(m_file);
    for (const char* header : {"[s]", "[t]", "[m]"}) {
        std::size_t count = 0;
        for (std::size_t at = text.find(header); at != std::string::npos; at = text.find(header, at + 1))
            ++count;
        EXPECT_EQ(count, 1u) << header;
    }
    EXPECT_NE(text.find("x1999=v"), std::string::npos);
    EXPECT_EQ(std::count(text.begin(), text.end(), '['), 3);
}


// ---- writers under a file size limit ---------------------------------------------------------
// Each row prepares a folder, then acts in a child under a file size limit (`ulimit -f`) with
// SIGXFSZ as its default (it ends the process): the act must fail with EFBIG in errno, never end
// by SIGXFSZ, and leave every file as it was (a file it did not find stays missing).
namespace sizelimit {

constexpr rlim_t kLimit = 1000;

// A file of `size` bytes of `fill`.
void MakeFile(const fs::path& path, std::size_t size, char fill = 'o')
{
    WriteFile(path.string(), std::string(size, fill));
}

// Appends `bytes` bytes through a fio_open handle of `mode` by `put`: true when the write fails
// with EFBIG and the handle closes cleanly (nothing of the write was kept in its buffer).
bool AppendFails(const fs::path& file, int mode, std::size_t bytes, int (*put)(FIO_HANDLE, std::size_t))
{
    FIO_HANDLE h = fio_open(nullptr, file.c_str(), mode);
    if (h == nullptr)
        return false;
    errno = 0;
    const int result = put(h, bytes);
    const int cause = errno;
    return result != 0 && cause == EFBIG && fio_close(h) == 0;
}

int PutByFwrite(FIO_HANDLE h, std::size_t bytes)
{
    const std::string text(bytes, 'n');
    return fio_fwrite(text.data(), 1, text.size(), h) == text.size() ? 0 : -1;
}

int PutByString(FIO_HANDLE h, std::size_t bytes)
{
    return fio_putstring(h, std::string(bytes, 'n').c_str(), 0);
}

// Writes within the limit first (the file's end reaches it exactly), then one byte more.
int PutUpToTheLimitThenOne(FIO_HANDLE h, std::size_t bytes)
{
    if (PutByFwrite(h, bytes - 1) != 0)
        return 0; // the write within the limit must succeed: not the failure looked for
    return fio_putchar(h, 'n');
}

struct Row {
    const char* name;
    // Makes the files of the row in `dir`.
    std::function<void(const fs::path& dir)> prepare;
    // In the child, under the limit: true when the act failed as it should (EFBIG in errno, or
    // as its result where the writer gives its errno so).
    std::function<bool(const fs::path& dir)> act;
    // What the act wrote within the limit before it failed, appended to the file "f".
    std::string written;
};

// A store of more than the limit's bytes in place (a second name), whose in-place write a kill
// left with a whole journal (the file torn): false when no kill left one.
bool LeaveHotJournal(const fs::path& dir)
{
    Folders s;
    s.root = dir;
    s.folder = dir / "folder";
    s.file = s.folder / "ks.ksini";
    s.state = dir / "state";
    fs::create_directories(s.state);
    Writer w = kWriters[0];
    w.old = "[s]\nk=old\n" + Padding("x=", 20000); // far beyond the limit, a journal of its own
    const Place& p = kPlaces[0];
    int calls = 0;
    Prepare(s, w, p);
    RunWriter(s, w, p, 0, 0, &calls);
    for (int at = calls; at >= 1; --at) {
        Prepare(s, w, p);
        RunWriter(s, w, p, SIGKILL, at);
        if ((HasJournal(s.folder) || HasJournal(s.state / "ks-tessal")) && ReadFile(s.file.string()) != w.old)
            return true;
    }
    return false;
}

const Row kRows[] = {
    {"fio_fwrite appending (4)", [](const fs::path& d) { MakeFile(d / "f", 996); },
     [](const fs::path& d) { return AppendFails(d / "f", 4, 5, PutByFwrite); }, {}},
    {"fio_fwrite appending to read (12)", [](const fs::path& d) { MakeFile(d / "f", 996); },
     [](const fs::path& d) { return AppendFails(d / "f", 12, 5, PutByFwrite); }, {}},
    {"fio_putstring appending as text (20)", [](const fs::path& d) { MakeFile(d / "f", 996); },
     [](const fs::path& d) { return AppendFails(d / "f", 20, 5, PutByString); }, {}},
    {"fio_fwrite appending with a header (36)", [](const fs::path& d) { MakeFile(d / "f", 996); },
     [](const fs::path& d) { return AppendFails(d / "f", 36, 5, PutByFwrite); }, {}},
    {"fio_putchar appending beyond what its buffer holds", [](const fs::path& d) { MakeFile(d / "f", 990); },
     [](const fs::path& d) { return AppendFails(d / "f", 4, 11, PutUpToTheLimitThenOne); }, std::string(10, 'n')},
    {"clock_timertable to a new file", [](const fs::path&) {},
     [](const fs::path& d) {
         const rlimit tiny{16, 16}; // less than any table
         ::setrlimit(RLIMIT_FSIZE, &tiny);
         errno = 0;
         return clock_timertable((d / "timers.txt").c_str(), 0) == -1 && errno == EFBIG;
     }, {}},
    {"clock_timertable appended", [](const fs::path& d) { MakeFile(d / "timers.txt", 990); },
     [](const fs::path& d) {
         errno = 0;
         return clock_timertable((d / "timers.txt").c_str(), 1) == -1 && errno == EFBIG;
     }, {}},
    {"mini_close of a cache that grew beyond the limit", [](const fs::path& d) { WriteFile((d / "m.ini").string(), "[s]\nk=old\n"); },
     [](const fs::path& d) {
         MINI_HANDLE h = mini_open(nullptr, (d / "m.ini").c_str(), 0);
         if (h == nullptr || mini_write_string(h, "s", "k", std::string(2000, 'v').c_str()) != 0)
             return false;
         errno = 0;
         return mini_close(&h) == 0 && errno == EFBIG;
     }, {}},
    {"CKSEnv::WriteFile of a store read and grown", [](const fs::path& d) { WriteFile((d / "e.env").string(), "[s]\n  k =old\n"); },
     [](const fs::path& d) {
         KS::CKSEnv* env = KS::CKSEnv::CreateEnv(0, nullptr);
         bool failed = env->ReadFile((d / "e.env").c_str(), KS::CKSEnv::ENV_READ_AUTO) == KS::KSENV_OK &&
                       env->SetString("s", "k", std::string(2000, 'v').c_str()) == KS::KSENV_OK;
         errno = 0;
         failed = failed && !env->WriteFile((d / "e.env").c_str(), true) && errno == EFBIG;
         KS::CKSEnv::DestroyEnv(env, false);
         return failed;
     }, {}},
    {"RegSetString", [](const fs::path& d) { WriteFile((d / "r.reg").string(), kRegistryHead); },
     [](const fs::path& d) {
         ::setenv("KS_REGISTRY_FILE", (d / "r.reg").c_str(), 1);
         errno = 0;
         return !platform::win::RegSetString(platform::win::RegistryRoot::ClassesRoot, kSuiteKey, "k",
                                             std::string(2000, 'v')) &&
                errno == EFBIG;
     }, {}},
    {"ini_write_string that rolls back a killed write's journal first",
     [](const fs::path& d) {
         if (!LeaveHotJournal(d))
             MakeFile(d / "no-journal", 1);
     },
     [](const fs::path& d) {
         errno = 0;
         return ini_write_string((d / "folder" / "ks.ksini").c_str(), "s", "k", "new") == EFBIG;
     }, {}},
};

// Every file below `dir` (outside the writer's state folder) with its contents.
std::map<std::string, std::string> FilesOf(const fs::path& dir)
{
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
        if (entry.is_regular_file() && entry.path().string().find("/state/") == std::string::npos)
            files[fs::relative(entry.path(), dir).string()] = ReadAsReader(entry.path().string());
    }
    return files;
}

} // namespace sizelimit

class UnderAFileSizeLimit : public ::testing::TestWithParam<int> {};

std::string SizeLimitCaseName(const ::testing::TestParamInfo<int>& row)
{
    return entrypoints::CaseName(sizelimit::kRows[row.param].name);
}

TEST_P(UnderAFileSizeLimit, FailsWithEfbigAndKeepsEveryFile)
{
    const sizelimit::Row& row = sizelimit::kRows[GetParam()];
    char pattern[] = "/tmp/ks-size-limit-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const fs::path dir = pattern;
    fs::create_directories(dir / "state");
    ::setenv("XDG_STATE_HOME", (dir / "state").c_str(), 1);
    row.prepare(dir);
    if (fs::exists(dir / "no-journal")) {
        fs::remove_all(dir);
        GTEST_SKIP() << "no kill left a whole journal behind";
    }
    auto before = sizelimit::FilesOf(dir);
    if (!row.written.empty())
        before["f"] += row.written;
    const int status = RunTraced([] {
        const int nowhere = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        ::dup2(nowhere, STDOUT_FILENO);
        ::dup2(nowhere, STDERR_FILENO);
        std::signal(SIGXFSZ, SIG_DFL);
        const rlimit size{sizelimit::kLimit, sizelimit::kLimit};
        if (::setrlimit(RLIMIT_FSIZE, &size) != 0)
            ::_exit(100);
    }, [&] { return row.act(dir) ? 0 : 1; }, 0, 0);
    EXPECT_FALSE(WIFSIGNALED(status)) << "ended by " << strsignal(WTERMSIG(status));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "1: it did not fail with EFBIG; " << status;
    EXPECT_EQ(sizelimit::FilesOf(dir), before);
    fs::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(Writers, UnderAFileSizeLimit,
                         ::testing::Range(0, static_cast<int>(std::size(sizelimit::kRows))),
                         SizeLimitCaseName);

} // namespace
