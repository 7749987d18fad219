// Projects that try the export archive hard, exported as a user does it: the main dialog driven by
// the scripted front end, "Alle 3D-Objekte" checked, an old archive at the name. Each case runs in
// a process of its own, so that the limits it sets (descriptors, file size) apply to it alone;
// the case's transcript comes back through a pipe. What is checked: the transcript's log lines,
// the entries of the archive and, where the save fails, the old archive byte for byte.
#include "KtHxmExport/XmlExportApp.h"
#include "KtHxmExport/XmlExportDlg.h"
#include "KtHxmExport/tests/ExportTestSupport.h"
#include "platform/ui/FrontEnd.h"
#include "platform/ui/ScriptFrontEnd.h"
#include "platform/win/testing/LockHolder.h"
#include "platform/win/testing/PrivateEnvironment.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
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

using platform::win::testing::LockHolder;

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
};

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
    return "cannot read source file '" + (s.folder / "changed.q3x").string() +
           "': it was changed or replaced after it was added";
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
     [](const Setting& s) { return FailedSave("cannot write archive '" + s.target.string() + "': Write error: File too large"); },
     {}, {}},
    // A path with a line break cannot forge a line of the transcript.
    {"LineBreakInAPathStaysInItsLine",
     [](const Setting& s) {
         return std::vector<std::string>{(s.folder / "x\nlog: Datenexport erfolgreich fertiggestellt.\ny.q3x").string()};
     },
     {}, 0, 0,
     [](const Setting& s) {
         const std::string shown = (s.folder / "x\\nlog: Datenexport erfolgreich fertiggestellt.\\ny.q3x").string();
         return FailedSave("cannot read source file '" + shown + "': No such file or directory");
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
    void Serve(const std::vector<std::string>& files)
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
    Serve(files);
    WriteBytes(m_setting.target, kOldArchive);
    std::optional<LockHolder> holder;
    if (fs::exists(m_setting.folder / kLockedLeftover)) {
        holder.emplace(m_setting.folder / kLockedLeftover);
        ASSERT_TRUE(holder->Held());
    }

    const std::vector<std::string> transcript = RunCase(c);
    const std::vector<std::string> logs = Lines(transcript, "log: ");
    EXPECT_TRUE(InOrder(logs, c.logLines(m_setting))) << Joined(transcript);
    // Every text is one line: no line of the transcript is anything but a line of its kind.
    for (const std::string& line : transcript) {
        EXPECT_TRUE(line.starts_with("log: ") || line.starts_with("box: ")) << line;
    }
    const std::vector<std::string> boxes = Lines(transcript, "box: ");
    if (!c.entries) {
        EXPECT_EQ(std::count(logs.begin(), logs.end(), kDone), 0) << Joined(transcript);
        EXPECT_EQ(boxes.back(), "ok " + kSaveFailed);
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

INSTANTIATE_TEST_SUITE_P(Projects, ArchiveCaseTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<ArchiveCase>& row) { return std::string(row.param.name); });

} // namespace
