// Projects that try the export archive hard, exported as a user does it: the main dialog driven by
// the scripted front end, "Alle 3D-Objekte" checked, an old archive at the name. Each case runs in
// a process of its own, so that the limits it sets (descriptors, file size, address space) apply
// to it alone; the case's transcript comes back through a pipe. What is checked: the transcript's
// log lines, the entries of the archive and, where the save fails, the old archive byte for byte.
#include "KtHxmExport/ArchivePassword.h"
#include "KtHxmExport/XmlExportApp.h"
#include "KtHxmExport/XmlExportDlg.h"
#include "KtHxmExport/model/NestedWalk.h"
#include "KtHxmExport/tests/ExportTestSupport.h"
#include "platform/file/testing/FileTimes.h"
#include "platform/ui/FrontEnd.h"
#include "platform/ui/ScriptFrontEnd.h"
#include "platform/win/testing/LockHolder.h"
#include "platform/win/testing/PrivateEnvironment.h"
#include "platform/zip/ZipArchive.h"
#include "platform/text/SystemErrorText.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <deque>
#include <cstring>
#include <optional>
#include <random>

namespace {

using namespace exporttest;

const std::string kOldArchive = "old archive, kept byte for byte";
const std::string kSaveFailed = "Dateispeicherung ist fehlgeschlagen!";
const std::string kDone = "Datenexport erfolgreich fertiggestellt.";
const std::string kNameTaken = "Übersprungen (Name im Archiv schon vergeben): ";

void WriteBytes(const fs::path& file, const std::string& bytes)
{
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

std::string RandomBytes(std::size_t count)
{
    std::mt19937 random(7);
    std::string bytes(count, '\0');
    for (char& c : bytes)
        c = static_cast<char>(random());
    return bytes;
}

// The name of an entry made from an absolute path.
std::string EntryOf(const std::string& path)
{
    return path.substr(1);
}

// The content of an entry, read by its exact name (unzip would read a backslash of a name as a
// pattern's escape).
std::string StoredContent(const fs::path& archive, const std::string& entry)
{
    const auto [content, status] = RunCommand(
        "python3 -c 'import sys, zipfile; sys.stdout.buffer.write(zipfile.ZipFile(sys.argv[1]).read(sys.argv[2]))' " +
        ShellQuote(archive.string()) + " " + ShellQuote(entry));
    EXPECT_EQ(status, 0) << entry;
    return content;
}

using platform::file::testing::LetTheClockPass;
using platform::file::testing::ModificationTime;
using platform::file::testing::SetModificationTime;
using platform::win::testing::LockHolder;

#if !defined(__SANITIZE_ADDRESS__)
// The address space this process maps now (AddressSanitizer maps its shadow memory beyond any
// limit of the address space: no limit is set under it).
rlim_t MappedBytes()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmSize:", 0) == 0)
            return static_cast<rlim_t>(std::stoull(line.substr(7))) * 1024;
    }
    return 0;
}
#endif

// What a case sees of its folder.
struct Setting {
    fs::path folder;
    fs::path target;
};

struct ArchiveCase {
    const char* name;
    // Makes the object files and returns the paths that the project's 3D objects name.
    std::function<std::vector<std::string>(const Setting&)> objectFiles;
    // In the case's process, with each transcript line when it is written: changes a file after
    // the archive checked it and before it is written, say.
    std::function<void(const std::string& line, const Setting&)> onLine;
    rlim_t openFiles = 0; // the soft limit of descriptors (0: as it is)
    rlim_t fileSize = 0;  // the limit of file sizes (0: as it is)
    // The log lines the run must write, in this order (other lines may come between them).
    std::function<std::vector<std::string>(const Setting&)> logLines;
    // The archive's entries; empty: the save fails and the old archive stays.
    std::function<std::vector<std::string>(const Setting&)> entries;
    // Further checks after the run.
    std::function<void(const Setting&)> after;
    // Changes the project after its 3D objects were made ("o<n>" for the n-th file, ID 1000 + n,
    // listed by the building "b1").
    std::function<void(json& objects)> shape = {};
    // In the case's process, before the export.
    std::function<void(const Setting&)> inChild = {};
    rlim_t addressSpace = 0; // the limit of the address space (0: as it is)
    // Further checks of the log lines.
    std::function<void(const std::vector<std::string>& logs)> checkLogs = {};
    std::size_t maxTranscriptLines = 0; // the most lines the transcript may have (0: any number)
    // The address space the run may take beyond what the process maps when it starts (0: any;
    // not under AddressSanitizer, which maps its shadow memory beyond any limit).
    rlim_t addressSpaceHeadroom = 0;
};

// Writes bytes at an offset of a file in place (its size stays when they fit).
void WriteInPlace(const fs::path& file, off_t offset, const std::string& bytes)
{
    const int fd = open(file.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0) << std::strerror(errno);
    EXPECT_EQ(pwrite(fd, bytes.data(), bytes.size(), offset), static_cast<ssize_t>(bytes.size()));
    close(fd);
}

// The log lines of a failed save whose cause contains `cause`.
std::vector<std::string> FailedSave(const std::string& cause)
{
    return {"", kSaveFailed, "Ursache: " + cause};
}

// A file of the object files that the case changes when the export has checked it: the marker,
// listed after it, is logged only after the archive checked the file before it.
std::vector<std::string> ChangedAfterTheCheck(const Setting& s, const std::string& content)
{
    WriteBytes(s.folder / "changed.q3x", content);
    WriteBytes(s.folder / "marker.q3x", "marker");
    return {(s.folder / "changed.q3x").string(), (s.folder / "marker.q3x").string()};
}

void WhenMarkerLogged(const std::string& line, const Setting& s, const std::function<void(const fs::path&)>& change)
{
    if (line == "log: " + (s.folder / "marker.q3x").string())
        change(s.folder / "changed.q3x");
}

std::string ChangedCause(const Setting& s)
{
    return "Die Datei '" + (s.folder / "changed.q3x").string() +
           "' kann nicht gelesen werden: Sie wurde geändert oder ersetzt, nachdem sie hinzugefügt wurde";
}

// The changed file of ChangedAfterTheCheck, ready for a change that keeps its size and sets its
// modification time back: only its change time tells.
std::vector<std::string> ChangedLaterKeepingSizeAndTime(const Setting& s, const std::string& content)
{
    std::vector<std::string> files = ChangedAfterTheCheck(s, content);
    LetTheClockPass(s.folder / "changed.q3x");
    return files;
}

// The decrypted "Export.xml" of the archive.
std::string ExportXmlOf(const fs::path& archive)
{
    const auto [xml, status] = ReadEntry(archive, "Export.xml", BuildArchivePassword());
    EXPECT_EQ(status, 0);
    return xml;
}

long Occurrences(const std::string& text, const std::string& part)
{
    long count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

// One object file "<name>.q3x" holding its name.
std::vector<std::string> OneObjectFile(const Setting& s, const std::string& name)
{
    WriteBytes(s.folder / (name + ".q3x"), name);
    return {(s.folder / (name + ".q3x")).string()};
}

const fs::path kLockedLeftover = ".ziptmp-4194001-0123abcd";
const fs::path kAbandonedLeftover = ".ziptmp-4194002-89abcdef";

const ArchiveCase kCases[] = {
    {"ManyObjectFilesUnderALowDescriptorLimit",
     [](const Setting& s) {
         std::vector<std::string> files;
         for (int i = 0; i < 300; ++i) {
             const fs::path file = s.folder / ("objekt-" + std::to_string(i) + ".q3x");
             WriteBytes(file, "Q3X " + std::to_string(i));
             files.push_back(file.string());
         }
         return files;
     },
     {}, 64, 0,
     [](const Setting& s) { return std::vector<std::string>{(s.folder / "objekt-299.q3x").string(), "", kDone}; },
     [](const Setting& s) {
         std::vector<std::string> entries;
         for (int i = 0; i < 300; ++i)
             entries.push_back(EntryOf((s.folder / ("objekt-" + std::to_string(i) + ".q3x")).string()));
         entries.push_back("Export.xml");
         return entries;
     },
     [](const Setting& s) {
         EXPECT_EQ(StoredContent(s.target, EntryOf((s.folder / "objekt-217.q3x").string())), "Q3X 217");
     }},
    // A file of /proc shows the size 0 and gives data without end: it is stored as it was seen.
    {"FileOfSizeZeroAtTheCheckGivesAnEmptyEntry",
     [](const Setting&) { return std::vector<std::string>{"/proc/self/pagemap"}; },
     {}, 0, 0, [](const Setting&) { return std::vector<std::string>{"/proc/self/pagemap", "", kDone}; },
     [](const Setting&) { return std::vector<std::string>{"proc/self/pagemap", "Export.xml"}; },
     [](const Setting& s) { EXPECT_EQ(StoredContent(s.target, "proc/self/pagemap"), ""); }},
    {"FileThatShrinksDuringTheSaveFailsIt",
     [](const Setting& s) { return ChangedAfterTheCheck(s, std::string(64 << 10, 'x')); },
     [](const std::string& line, const Setting& s) {
         WhenMarkerLogged(line, s, [](const fs::path& file) { fs::resize_file(file, 1024); });
     },
     0, 0, [](const Setting& s) { return FailedSave(ChangedCause(s)); }, {}, {}},
    {"FileThatGrowsDuringTheSaveFailsIt",
     [](const Setting& s) { return ChangedAfterTheCheck(s, ""); },
     [](const std::string& line, const Setting& s) {
         WhenMarkerLogged(line, s, [](const fs::path& file) {
             std::ofstream(file, std::ios::binary | std::ios::app) << std::string(1 << 20, 'y');
         });
     },
     0, 0, [](const Setting& s) { return FailedSave(ChangedCause(s)); }, {}, {}},
    // A backslash is a character of a name; a second path to the same name is logged as left out.
    {"CollidingNamesAreKeptApartOrLoggedAsLeftOut",
     [](const Setting& s) {
         fs::create_directories(s.folder / "a");
         WriteBytes(s.folder / "a\\b.q3x", "backslash");
         WriteBytes(s.folder / "a" / "b.q3x", "folder");
         return std::vector<std::string>{(s.folder / "a\\b.q3x").string(), (s.folder / "a" / "b.q3x").string(),
                                         s.folder.string() + "//a/b.q3x"};
     },
     {}, 0, 0,
     [](const Setting& s) {
         // The transcript shows a backslash doubled.
         const std::string doubled = s.folder.string() + "/a\\\\b.q3x";
         return std::vector<std::string>{doubled, (s.folder / "a" / "b.q3x").string(), s.folder.string() + "//a/b.q3x",
                                         kNameTaken + s.folder.string() + "//a/b.q3x", "", kDone};
     },
     [](const Setting& s) {
         return std::vector<std::string>{EntryOf((s.folder / "a\\b.q3x").string()),
                                         EntryOf((s.folder / "a" / "b.q3x").string()), "Export.xml"};
     },
     [](const Setting& s) {
         EXPECT_EQ(StoredContent(s.target, EntryOf((s.folder / "a\\b.q3x").string())), "backslash");
         EXPECT_EQ(StoredContent(s.target, EntryOf((s.folder / "a" / "b.q3x").string())), "folder");
     }},
    {"LookAlikeOfExportXmlIsLeftOut",
     [](const Setting& s) {
         WriteBytes(s.folder / "EXPORT.XML", "<not the document/>");
         WriteBytes(s.folder / "export.xml", "<not the document/>");
         return std::vector<std::string>{"EXPORT.XML", "./export.xml"};
     },
     {}, 0, 0,
     [](const Setting&) {
         return std::vector<std::string>{"EXPORT.XML", kNameTaken + "EXPORT.XML", "./export.xml",
                                         kNameTaken + "./export.xml", "", kDone};
     },
     [](const Setting&) { return std::vector<std::string>{"Export.xml"}; }, {}},
    // The temporary file of an export that still runs (its process id means nothing here) stays;
    // one that nobody holds any more is removed.
    {"LockedForeignTemporaryFileIsKept",
     [](const Setting& s) {
         WriteBytes(s.folder / kLockedLeftover, "being written");
         WriteBytes(s.folder / kAbandonedLeftover, "abandoned");
         WriteBytes(s.folder / "a.q3x", "a");
         return std::vector<std::string>{(s.folder / "a.q3x").string()};
     },
     {}, 0, 0, [](const Setting&) { return std::vector<std::string>{"", kDone}; },
     [](const Setting& s) { return std::vector<std::string>{EntryOf((s.folder / "a.q3x").string()), "Export.xml"}; },
     [](const Setting& s) {
         EXPECT_EQ(ReadFile(s.folder / kLockedLeftover), "being written");
         EXPECT_FALSE(fs::exists(s.folder / kAbandonedLeftover));
     }},
    // The archive outgrows ulimit -f: the save fails and says why; the process is not killed.
    {"ArchiveLargerThanTheFileSizeLimitFailsTheSave",
     [](const Setting& s) {
         WriteBytes(s.folder / "gross.q3x", RandomBytes(256 << 10));
         return std::vector<std::string>{(s.folder / "gross.q3x").string()};
     },
     {}, 0, 64 << 10,
     [](const Setting& s) {
         return FailedSave("Das Archiv '" + s.target.string() + "' kann nicht geschrieben werden: " +
                           platform::text::SystemErrorText(EFBIG));
     },
     {}, {}},
    // The file is replaced by a new one of the same size whose modification time is set back:
    // whether or not the new file got the old inode number, the save fails.
    {"FileReplacedWithTheSameSizeAndTimeFailsTheSave",
     [](const Setting& s) { return ChangedLaterKeepingSizeAndTime(s, "old bytes"); },
     [](const std::string& line, const Setting& s) {
         WhenMarkerLogged(line, s, [](const fs::path& file) {
             const timespec modified = ModificationTime(file);
             fs::remove(file);
             WriteBytes(file, "new bytes");
             SetModificationTime(file, modified);
         });
     },
     0, 0, [](const Setting& s) { return FailedSave(ChangedCause(s)); }, {}, {}},
    // The same file (device and inode stay) rewritten in place, its modification time set back.
    {"FileRewrittenInPlaceWithItsTimeSetBackFailsTheSave",
     [](const Setting& s) { return ChangedLaterKeepingSizeAndTime(s, "old bytes"); },
     [](const std::string& line, const Setting& s) {
         WhenMarkerLogged(line, s, [](const fs::path& file) {
             const timespec modified = ModificationTime(file);
             WriteInPlace(file, 0, "new");
             SetModificationTime(file, modified);
         });
     },
     0, 0, [](const Setting& s) { return FailedSave(ChangedCause(s)); }, {}, {}},
    // Written while its entry is read: at its start (read already) and near its end (not read
    // yet), size and modification time kept. The entry would match neither the old file nor the
    // new one; the save fails instead.
    {"FileWrittenWhileItIsReadFailsTheSave",
     [](const Setting& s) { return ChangedLaterKeepingSizeAndTime(s, RandomBytes(4 << 20)); },
     {}, 0, 0,
     [](const Setting& s) {
         return FailedSave("Die Datei '" + (s.folder / "changed.q3x").string() +
                           "' kann nicht gelesen werden: Sie wurde während des Lesens geändert");
     },
     {}, {}, {},
     [](const Setting& s) {
         const std::string changed = (s.folder / "changed.q3x").string();
         platform::zip::testing::SetSourceReadHook([changed, done = false](const std::string& path,
                                                                            std::uint64_t bytesRead) mutable {
             if (done || path != changed || bytesRead < (64u << 10))
                 return;
             done = true;
             const timespec modified = ModificationTime(changed);
             WriteInPlace(changed, 0, std::string(64 << 10, 'n'));
             WriteInPlace(changed, (4 << 20) - (128 << 10), std::string(64 << 10, 'n'));
             SetModificationTime(changed, modified);
         });
     }},
    // A path with a line break cannot forge a line of the transcript.
    {"LineBreakInAPathStaysInItsLine",
     [](const Setting& s) {
         return std::vector<std::string>{(s.folder / "x\nlog: Datenexport erfolgreich fertiggestellt.\ny.q3x").string()};
     },
     {}, 0, 0,
     [](const Setting& s) {
         const std::string shown = (s.folder / "x\\nlog: Datenexport erfolgreich fertiggestellt.\\ny.q3x").string();
         return FailedSave("Die Datei '" + shown + "' kann nicht gelesen werden: " +
                           platform::text::SystemErrorText(ENOENT));
     },
     {}, {}},
};

void PrintTo(const ArchiveCase& c, std::ostream* out)
{
    *out << c.name;
}

class ArchiveCaseTest : public ::testing::TestWithParam<ArchiveCase> {
protected:
    void SetUp() override
    {
        m_setting.folder = FreshHostAndFolder("ks-archive-case");
        m_setting.target = m_setting.folder / "Plan.hxm";
    }
    void TearDown() override
    {
        KELTOSIM(KeltoSim_Reset)();
        fs::remove_all(m_setting.folder);
    }

    // The project: one building whose 3D objects name the files.
    void Serve(const std::vector<std::string>& files, const std::function<void(json&)>& shape = {})
    {
        json project = BaseProject();
        auto& objects = project["objects"];
        json list = json::array();
        for (std::size_t i = 0; i < files.size(); ++i) {
            const std::string key = "o" + std::to_string(i);
            objects[key] = {{"interface", "IObject3D"}, {"ID", 1000 + i}, {"ObjectConstructor", key + "c"}};
            objects[key + "c"] = {{"interface", "IObjectConstructor"}, {"FileName", files[i]}};
            list.push_back(key);
        }
        objects["b1"]["Objects"] = list;
        if (shape)
            shape(objects);
        const fs::path file = m_setting.folder / "project.json";
        std::ofstream(file, std::ios::binary) << project.dump(1);
        ASSERT_EQ(KELTOSIM(KeltoSim_LoadProject)(file.string().c_str()), 0) << KELTOSIM(KeltoSim_LastError)();
        fs::remove(file);
    }

    // Runs the export in a process of its own; the transcript's lines, or a failure.
    std::vector<std::string> RunCase(const ArchiveCase& c)
    {
        int lines[2];
        if (pipe(lines) != 0) {
            ADD_FAILURE() << "pipe: " << std::strerror(errno);
            return {};
        }
        const pid_t child = fork();
        if (child == 0) {
            close(lines[0]);
            ExportInThisProcess(c, lines[1]);
            _exit(0);
        }
        close(lines[1]);
        std::string output;
        char buffer[4096];
        for (ssize_t n; (n = read(lines[0], buffer, sizeof buffer)) != 0;) {
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                break;
            output.append(buffer, static_cast<std::size_t>(n));
        }
        close(lines[0]);
        int status = 0;
        waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << (WIFSIGNALED(status) ? std::string("killed by ") + strsignal(WTERMSIG(status)) : "exit code")
            << "\n"
            << output;
        std::vector<std::string> transcript;
        std::istringstream in(output);
        for (std::string line; std::getline(in, line);)
            transcript.push_back(line);
        return transcript;
    }

    void ExportInThisProcess(const ArchiveCase& c, int out)
    {
        // The registry, configuration and runtime folder of this run only.
        platform::win::testing::UsePrivateEnvironment(m_setting.folder / "environment");
        if (chdir(m_setting.folder.c_str()) != 0)
            return;
        const auto limit = [](int resource, rlim_t value) {
            rlimit current{};
            getrlimit(resource, &current);
            current.rlim_cur = value;
            setrlimit(resource, &current);
        };
        if (c.openFiles != 0)
            limit(RLIMIT_NOFILE, c.openFiles);
        if (c.fileSize != 0)
            limit(RLIMIT_FSIZE, c.fileSize);
        if (c.inChild)
            c.inChild(m_setting);
        if (c.addressSpace != 0)
            limit(RLIMIT_AS, c.addressSpace);
#if !defined(__SANITIZE_ADDRESS__)
        if (c.addressSpaceHeadroom != 0)
            limit(RLIMIT_AS, MappedBytes() + c.addressSpaceHeadroom);
#endif
        const std::string script = "set 1004 " + m_setting.target.string() + "\ncheck 1016 on\nclick 1006\nanswer yes\nclick 1\n";
        const Setting setting = m_setting;
        platform::ui::SetFrontEnd(std::make_unique<platform::ui::ScriptFrontEnd>(
            script, [&c, &setting, out](std::string_view line) {
                const std::string text = std::string(line) + "\n";
                (void)!write(out, text.data(), text.size());
                if (c.onLine)
                    c.onLine(std::string(line), setting);
            }));
        CKtXmlExportApp app{"KtHxmExport"};
        CKtXmlExportDlg dialog;
        app.m_pMainWnd = &dialog;
        dialog.DoModal();
        app.m_pMainWnd = nullptr;
        platform::ui::SetFrontEnd(nullptr);
    }

    Setting m_setting;
};

// The lines that follow "prefix" in the transcript, in order.
std::vector<std::string> Lines(const std::vector<std::string>& transcript, const std::string& prefix)
{
    std::vector<std::string> lines;
    for (const std::string& line : transcript) {
        if (line.starts_with(prefix))
            lines.push_back(line.substr(prefix.size()));
    }
    return lines;
}

// Whether `wanted` occurs in `lines` in this order (other lines between them allowed).
bool InOrder(const std::vector<std::string>& lines, const std::vector<std::string>& wanted)
{
    auto at = lines.begin();
    for (const std::string& line : wanted) {
        at = std::find(at, lines.end(), line);
        if (at == lines.end())
            return false;
        ++at;
    }
    return true;
}

std::string Joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

TEST_P(ArchiveCaseTest, Export)
{
    const ArchiveCase& c = GetParam();
    const std::vector<std::string> files = c.objectFiles(m_setting);
    Serve(files, c.shape);
    WriteBytes(m_setting.target, kOldArchive);
    std::optional<LockHolder> holder;
    if (fs::exists(m_setting.folder / kLockedLeftover)) {
        holder.emplace(m_setting.folder / kLockedLeftover);
        ASSERT_TRUE(holder->Held());
    }

    const std::vector<std::string> transcript = RunCase(c);
    const std::vector<std::string> logs = Lines(transcript, "log: ");
    EXPECT_TRUE(InOrder(logs, c.logLines(m_setting))) << Joined(transcript);
    if (c.checkLogs)
        c.checkLogs(logs);
    if (c.maxTranscriptLines != 0) {
        EXPECT_LE(transcript.size(), c.maxTranscriptLines);
    }
    // Every text is one line: no line of the transcript is anything but a line of its kind.
    for (const std::string& line : transcript) {
        EXPECT_TRUE(line.starts_with("log: ") || line.starts_with("box: ")) << line;
    }
    const std::vector<std::string> boxes = Lines(transcript, "box: ");
    if (!c.entries) {
        EXPECT_EQ(std::count(logs.begin(), logs.end(), kDone), 0) << Joined(transcript);
        if (InOrder(c.logLines(m_setting), {kSaveFailed})) {
            EXPECT_EQ(boxes.back(), "ok " + kSaveFailed);
        }
        EXPECT_EQ(ReadFile(m_setting.target), kOldArchive);
    } else {
        EXPECT_EQ(logs.back(), kDone) << Joined(transcript);
        EXPECT_EQ(ArchiveEntries(m_setting.target), c.entries(m_setting));
    }
    if (c.after)
        c.after(m_setting);
    // No temporary file of this run is left.
    for (const auto& entry : fs::directory_iterator(m_setting.folder)) {
        const std::string name = entry.path().filename().string();
        EXPECT_TRUE(!name.starts_with(".ziptmp-") || entry.path().filename() == kLockedLeftover) << name;
    }
}

#if !defined(__SANITIZE_ADDRESS__)
// How a run under a limit of memory ended.
enum class RunEnd { Done, OutOfMemory, OtherFailure };

RunEnd EndOf(const std::vector<std::string>& logs)
{
    const std::string outOfMemory = "Nicht ausreichend Arbeitsspeicher verfügbar.";
    if (!logs.empty() && logs.back() == kDone)
        return RunEnd::Done;
    const bool named = std::any_of(logs.begin(), logs.end(), [&outOfMemory](const std::string& line) {
        return line == outOfMemory || line == "Ursache: " + outOfMemory;
    });
    return named ? RunEnd::OutOfMemory : RunEnd::OtherFailure;
}

#endif

// Memory that runs out at any step of the run - the walk, the writing of the document, the
// archive - ends it with the program's text for a lack of memory (as the run's message or as the
// cause of the failed save), never as another failure, and the old archive stays. The limits are
// found here: the smallest limit of the address space under which the export succeeds (each run
// of the search that fails is a limit of the sweep), then limits below it, until a run fails at
// its peak of memory, while it writes the document. Each limit is a whole export: the search
// starts no wider than the run needs and ends at the first failure while saving.
TEST_F(ArchiveCaseTest, MemoryRunningOutAtAnyStepIsReportedAsSuch)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer maps its shadow memory beyond any limit of the address space";
#else
    // A document of a megabyte or so: the walk's objects and the serialised text are beside it,
    // and its writing is the run's peak of memory.
    Serve({}, [](json& objects) {
        json chimneys = json::array();
        for (int n = 0; n < 1000; ++n) {
            const std::string key = "c" + std::to_string(1000 + n);
            objects[key] = objects["c1"];
            objects[key]["ID"] = 1000 + n;
            chimneys.push_back(key);
        }
        objects["s1"]["Chimneys"] = chimneys;
    });
    ArchiveCase limited{"limited", {}, {}, 0, 0, {}, {}, {}};
    struct Run {
        RunEnd end;
        bool whileSaving; // the failure came after "Speichere Exportdatei..."
    };
    bool failedWhileSaving = false;
    const auto runWithLimit = [&](rlim_t bytes) {
        WriteBytes(m_setting.target, kOldArchive);
        limited.addressSpace = bytes;
        const std::vector<std::string> logs = Lines(RunCase(limited), "log: ");
        const Run run{EndOf(logs), InOrder(logs, {"Speichere Exportdatei..."})};
        EXPECT_NE(run.end, RunEnd::OtherFailure) << "limit " << bytes << "\n" << Joined(logs);
        if (run.end != RunEnd::Done) {
            EXPECT_EQ(ReadFile(m_setting.target), kOldArchive) << "limit " << bytes;
        }
        failedWhileSaving = failedWhileSaving || (run.end == RunEnd::OutOfMemory && run.whileSaving);
        return run;
    };

    // The smallest limit (to 512 KiB) under which the run succeeds: below what is mapped now
    // nothing can succeed, and 64 MiB more are plenty (the run needs some 10).
    rlim_t failing = MappedBytes();
    rlim_t succeeding = failing + (rlim_t{64} << 20);
    ASSERT_EQ(runWithLimit(succeeding).end, RunEnd::Done);
    while (succeeding - failing > (512u << 10)) {
        const rlim_t middle = failing + (succeeding - failing) / 2;
        (runWithLimit(middle).end == RunEnd::Done ? succeeding : failing) = middle;
    }
    // Below it the document's writing runs short of memory at one limit or another.
    for (const rlim_t below : {512u << 10, 2u << 20, 8u << 20, 16u << 20}) {
        if (failedWhileSaving)
            break;
        runWithLimit(succeeding - below);
    }
    EXPECT_TRUE(failedWhileSaving);
#endif
}

// ---- Objects that the host nests in objects of their own kind --------------------------------
//
// Every kind of object that nests - 3D groups (walked for the document and again for the object
// files) and terrains - times every shape a host may give: one walker takes them all, so each
// shape is cut by the same rule, with the same bound and the same kind of log lines.

// A kind of nesting object: "<prefix><n>" with the ID firstId + n, listing its members under
// `members`; the project lists "<prefix>1" where it takes objects of the kind.
struct NestingKind {
    const char* name;
    const char* prefix;
    const char* iface;
    const char* members;
    int firstId;
    std::string cycle;   // the log line of a member left out as a cycle, up to its ID
    std::string tooDeep; // ... left out as too deep, up to its ID
    std::string tooDeepEnd;
    std::string again;    // the line of the members left out again, up to the count
    std::string exceeded; // the cause of a run that ends at the walk's bound, up to the bound
    std::string exceededEnd;
    bool holdsObjects; // its members may be the 3D object "o0", whose file the archive stores
    void (*listTop)(json& objects);
};

const NestingKind kNestingKinds[] = {
    {"Groups", "g", "IObject3D", "SubObjects", 2000,
     "Übersprungen (Gruppe enthält sich selbst): Einrichtungsobjekt mit der ID ",
     "Übersprungen (Gruppe zu tief verschachtelt): Einrichtungsobjekt mit der ID ", " und seine Bestandteile",
     "Einrichtungsobjekte, die oben schon als übersprungen genannt sind, wurden noch ",
     "Die Gruppen der Einrichtungsobjekte enthalten zusammen mehr als ",
     " Objekte. So große Gruppen kann der Exportfilter nicht ausgeben.", true,
     [](json& objects) {
         objects["s1"]["Objects"] = {"g1"};
         objects["b1"]["Objects"] = {"g1"};
     }},
    {"Terrains", "t", "ITerrain", "SubTerrains", 3000,
     "Übersprungen (Geländebereich enthält sich selbst): Geländebereich mit der ID ",
     "Übersprungen (Geländebereich zu tief verschachtelt): Geländebereich mit der ID ", " und seine Unterbereiche",
     "Geländebereiche, die oben schon als übersprungen genannt sind, wurden noch ",
     "Die Geländebereiche enthalten zusammen mehr als ",
     " Unterbereiche. So viele Unterbereiche kann der Exportfilter nicht ausgeben.", false,
     [](json& objects) { objects["kelto"]["Terrains"] = {"t1"}; }},
};

constexpr int kLeaf = 0; // a member that is the 3D object "o0" (none for a kind without it)

// A shape of nesting: the members of node n (from 1), the IDs, and what the export makes of it.
struct NestingShape {
    const char* name;
    std::vector<std::vector<int>> members;
    // The ID of node n given the kind's first ID; none: the node has no ID.
    std::function<std::optional<int>(int node, int firstId)> id;
    std::vector<std::pair<bool, int>> skipped; // the lines of members left out: {cycle, node}
    int skippedAgain = 0;                      // how many were left out again
    int written = 0;                           // the nodes written
    bool leafWritten = false;
    std::size_t memberLimit = 0; // the walk's bound for the case (0: as it is); with `exceeds`
    bool exceeds = false;        // the run ends at the bound
    std::size_t maxTranscriptLines = 0;
    rlim_t addressSpaceHeadroom = 0;
};

std::optional<int> OwnId(int node, int firstId)
{
    return firstId + node;
}

// Nodes 1 ... count, each listing the members that `of` gives it.
std::vector<std::vector<int>> Chain(int count, const std::function<std::vector<int>(int node, bool last)>& of)
{
    std::vector<std::vector<int>> members;
    for (int node = 1; node <= count; ++node)
        members.push_back(of(node, node == count));
    return members;
}

const NestingShape kNestingShapes[] = {
    {"ListsItself", {{1, kLeaf}}, OwnId, {{true, 1}}, 0, 1, true},
    // The second time is only counted.
    {"ListsItselfTwice", {{1, 1, kLeaf}}, OwnId, {{true, 1}}, 1, 1, true},
    // A holds B, which holds A.
    {"HoldsTheOneThatHoldsIt", {{2}, {1, kLeaf}}, OwnId, {{true, 1}}, 0, 2, true},
    // Below the root's object the bound takes kMaxNestingDepth levels; the next is left out with
    // what it holds.
    {"NestedDeeperThanTheBound",
     Chain(kMaxNestingDepth + 2, [](int node, bool last) { return std::vector<int>{last ? kLeaf : node + 1}; }),
     OwnId, {{false, kMaxNestingDepth + 2}}, 0, kMaxNestingDepth + 1, false},
    // Two objects that share an ID are two objects all the same.
    {"TwoWithOneIdOneInsideTheOther", {{2}, {kLeaf}}, [](int, int) { return std::optional<int>(777); }, {}, 0, 2, true},
    // Members without an ID (read as 0) in an object without one.
    {"MembersWithoutAnId", {{2, 3, kLeaf}, {}, {}}, [](int, int) { return std::optional<int>(); }, {}, 0, 3, true},
    // Each lists the next one twice: 2^24 at the end, no cycle; the walk stops at its bound.
    {"EachListsTheNextTwice",
     Chain(24, [](int node, bool last) { return last ? std::vector<int>{kLeaf} : std::vector<int>{node + 1, node + 1}; }),
     OwnId, {}, 0, 0, false, 5000, true},
    // 14 levels, each listing the next one twice and itself 100 times: every member looked at
    // counts, so the walk ends at the real bound, in bounded memory and with a short log.
    {"FourteenLevelsThatListThemselves100Times",
     Chain(14,
           [](int node, bool last) {
               std::vector<int> members(100, node);
               members.insert(members.begin(), 2, last ? kLeaf : node + 1);
               return members;
           }),
     OwnId, {}, 0, 0, false, 0, true, 200, rlim_t{512} << 20},
};

// The project's nodes of one kind in one shape.
void AddNesting(json& objects, const NestingKind& kind, const NestingShape& shape)
{
    for (std::size_t at = 0; at < shape.members.size(); ++at) {
        const int node = static_cast<int>(at) + 1;
        json members = json::array();
        for (const int member : shape.members[at]) {
            if (member != kLeaf)
                members.push_back(kind.prefix + std::to_string(member));
            else if (kind.holdsObjects)
                members.push_back("o0");
        }
        json& object = objects[kind.prefix + std::to_string(node)];
        object = {{"interface", kind.iface}, {kind.members, std::move(members)}};
        if (kind.holdsObjects)
            object["Group"] = true;
        if (const std::optional<int> id = shape.id(node, kind.firstId))
            object["ID"] = *id;
    }
    kind.listTop(objects);
}

ArchiveCase NestingCase(const NestingKind& kind, const NestingShape& shape)
{
    static std::deque<std::string> names; // the cases' names live as long as the table
    names.push_back(std::string(kind.name) + shape.name);
    ArchiveCase c{names.back().c_str(), {}, {}, 0, 0, {}, {}, {}};
    const bool fileStored = kind.holdsObjects && shape.leafWritten && !shape.exceeds;
    c.objectFiles = [kind](const Setting& s) {
        return kind.holdsObjects ? OneObjectFile(s, "blatt") : std::vector<std::string>{};
    };
    c.shape = [kind, shape](json& objects) { AddNesting(objects, kind, shape); };
    const auto skipLine = [kind, shape](const std::pair<bool, int>& skipped) {
        const std::string id = std::to_string(shape.id(skipped.second, kind.firstId).value_or(0));
        return skipped.first ? kind.cycle + id : kind.tooDeep + id + kind.tooDeepEnd;
    };
    if (shape.exceeds) {
        c.logLines = [kind, shape](const Setting&) {
            const std::size_t bound = shape.memberLimit != 0 ? shape.memberLimit : 1000000;
            return std::vector<std::string>{"Starte Projektanalyse...", "", "Datenexport wurde abgebrochen.",
                                            "Ursache: " + kind.exceeded + std::to_string(bound) + kind.exceededEnd};
        };
        if (shape.memberLimit != 0)
            c.inChild = [limit = shape.memberLimit](const Setting&) { CKtNestedWalk::SetMemberLimit(limit); };
        c.maxTranscriptLines = shape.maxTranscriptLines;
        c.addressSpaceHeadroom = shape.addressSpaceHeadroom;
        return c;
    }
    c.logLines = [shape, skipLine, fileStored, kind](const Setting& s) {
        std::vector<std::string> lines;
        for (const auto& skipped : shape.skipped)
            lines.push_back(skipLine(skipped));
        if (shape.skippedAgain != 0)
            lines.push_back(kind.again + std::to_string(shape.skippedAgain) + "-mal übersprungen.");
        if (fileStored)
            lines.push_back((s.folder / "blatt.q3x").string());
        lines.insert(lines.end(), {"", kDone});
        return lines;
    };
    // Each member left out is told once, and the members left out again in one line.
    c.checkLogs = [kind, shape](const std::vector<std::string>& logs) {
        const auto told = [&logs](const std::string& start) {
            return std::count_if(logs.begin(), logs.end(),
                                 [&start](const std::string& line) { return line.starts_with(start); });
        };
        EXPECT_EQ(told(kind.cycle) + told(kind.tooDeep), static_cast<long>(shape.skipped.size()));
        EXPECT_EQ(told(kind.again), shape.skippedAgain != 0 ? 1 : 0);
    };
    c.entries = [fileStored](const Setting& s) {
        std::vector<std::string> entries;
        if (fileStored)
            entries.push_back(EntryOf((s.folder / "blatt.q3x").string()));
        entries.push_back("Export.xml");
        return entries;
    };
    c.after = [kind, shape](const Setting& s) {
        const long objects = shape.written + (kind.holdsObjects && shape.leafWritten ? 1 : 0);
        EXPECT_EQ(Occurrences(ExportXmlOf(s.target), std::string("<") + kind.iface + " "), objects);
    };
    return c;
}

std::vector<ArchiveCase> NestingCases()
{
    std::vector<ArchiveCase> cases;
    for (const NestingKind& kind : kNestingKinds) {
        for (const NestingShape& shape : kNestingShapes)
            cases.push_back(NestingCase(kind, shape));
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Nesting, ArchiveCaseTest, ::testing::ValuesIn(NestingCases()),
                         [](const ::testing::TestParamInfo<ArchiveCase>& row) { return std::string(row.param.name); });

INSTANTIATE_TEST_SUITE_P(Projects, ArchiveCaseTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<ArchiveCase>& row) { return std::string(row.param.name); });

} // namespace
