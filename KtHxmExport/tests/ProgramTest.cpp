// The exporter program as a person starts it: one instance at a time, the scripted front end's
// transcript on standard output.
#include "KtHxmExport/XmlExportApp.h"
#include "platform/ui/FrontEnd.h"
#include "platform/win/MessageBox.h"
#include "platform/win/Process.h"
#include "platform/win/SingleInstance.h"
#include "platform/win/tests/ProcessTestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <vector>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
namespace win = platform::win;

namespace {

class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("XDG_RUNTIME_DIR", m_folder.c_str(), 1); // a mark of our own
        setenv("KELTO_PROJECT", (std::string(KTEXPORT_TEST_DATA) + "/haus-ktp.json").c_str(), 1);
        unsetenv("KS_COM_REGISTRY");
        unsetenv("DISPLAY");
    }
    struct Outcome {
        int exitCode = -1;
        std::string out;
        std::string err;
    };

    // Runs the program with the script (none: without KT_UI_SCRIPT); returns its exit code,
    // standard output and standard error.
    Outcome RunProgram(const std::optional<std::string>& script)
    {
        const fs::path scriptFile = m_folder / "script.txt";
        const fs::path out = m_folder / "out.txt";
        const fs::path err = m_folder / "err.txt";
        if (script) {
            std::ofstream(scriptFile) << *script;
            setenv("KT_UI_SCRIPT", scriptFile.c_str(), 1);
        }
        const win::ProcessStart started = win::StartProcess(
            "/bin/sh", {"sh", "-c", "exec \"$0\" > \"$1\" 2> \"$2\"", KTEXPORT_PROGRAM, out.string(), err.string()});
        unsetenv("KT_UI_SCRIPT");
        Outcome outcome;
        if (!started)
            return outcome;
        outcome.exitCode = ks_test::WaitForExit(started.pid);
        outcome.out = ks_test::ReadFile(out);
        outcome.err = ks_test::ReadFile(err);
        return outcome;
    }

    ks_test::TempFolder m_temp{"ks-program"};
    const fs::path& m_folder = m_temp.Path();
};

} // namespace

TEST_F(ProgramTest, ScriptedStartPrintsTheConnectionAndTheState)
{
    const Outcome outcome = RunProgram("state\nclick 1\n");
    EXPECT_EQ(outcome.exitCode, 0);
    EXPECT_EQ(outcome.out, "log: KtHxmExport Version 13.002\n"
                           "log: \n"
                           "log: Baue Verbindung zu Kelto auf...\n"
                           "log: Die Verbindung zu Kelto wurde erfolgreich aufgebaut.\n"
                           "state: 1009 disabled visible - Aktuelles Projekt in Kelto - \n"
                           "state: 1005 enabled visible &Suchen ...\n"
                           "state: 1004 enabled visible /home/planer/Projekte/Haus.hxm\n"
                           "state: 1016 enabled visible off\n"
                           "state: 1002 enabled visible 4 entries\n"
                           "state: 1011 enabled visible 0/100\n"
                           "state: 1010 disabled hidden Suchen ...\n"
                           "state: 1006 enabled visible &Exportieren\n"
                           "state: 1008 disabled hidden &Debugfilter\n"
                           "state: 1012 disabled visible &Abbrechen\n"
                           "state: 1 enabled visible &Beenden\n");
}

TEST_F(ProgramTest, EventsOfTheScriptReachTheProgramThroughTheHost)
{
    const Outcome outcome = RunProgram("event ProjectClosed\nstate\nevent ProgramExit\n");
    EXPECT_EQ(outcome.exitCode, 0);
    EXPECT_NE(outcome.out.find("state: 1009 disabled visible - Kein Projekt in Kelto geladen -\n"), std::string::npos)
        << outcome.out;
    EXPECT_NE(outcome.out.find("box: ok Kelto wurde beendet! Ein Datenexport ist nur nach einem Neustart des "
                               "Exportfilters möglich.\n"),
              std::string::npos)
        << outcome.out;
}

TEST_F(ProgramTest, SecondStartEndsUntilTheFirstIsGone)
{
    // A first instance holds the mark, as a running program does.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t first = fork();
    ASSERT_GE(first, 0);
    if (first == 0) {
        win::SingleInstance mark(CKtXmlExportApp::kInstanceName);
        const char held = mark.Held() ? 'y' : 'n';
        (void)!write(ready[1], &held, 1);
        for (;;)
            pause();
    }
    close(ready[1]);
    char held = 0;
    ASSERT_EQ(read(ready[0], &held, 1), 1);
    close(ready[0]);
    ASSERT_EQ(held, 'y');

    // Started by a person (through the launcher): it ends without a word.
    const Outcome silent = RunProgram(std::nullopt);
    EXPECT_EQ(silent.exitCode, 0);
    EXPECT_EQ(silent.out, "");
    EXPECT_EQ(silent.err, "");
    // From a script: one line says why, and the exit code says that nothing was done.
    const Outcome scripted = RunProgram("state\n");
    EXPECT_EQ(scripted.exitCode, 1);
    EXPECT_EQ(scripted.out, "");
    EXPECT_EQ(scripted.err, "KtHxmExport: another exporter is running (it holds " + (m_folder / CKtXmlExportApp::kInstanceName).string() +
                                ".lock); this one ends\n");

    // The first dies without cleaning up: the kernel releases the mark.
    kill(first, SIGKILL);
    waitpid(first, nullptr, 0);
    const Outcome third = RunProgram("click 1\n");
    EXPECT_EQ(third.exitCode, 0);
    EXPECT_EQ(third.out.rfind("log: KtHxmExport Version 13.002\n", 0), 0u) << third.out;
}

// Without a display and without a script nothing can be shown: the program says which display
// is missing and ends with 1, so that whoever started it does not take it for done.
TEST_F(ProgramTest, WithoutDisplayAndScriptNothingIsShownAndTheProgramFails)
{
    struct Case {
        const char* display; // null: unset
        std::string said;
    };
    const Case cases[] = {
        {nullptr, "(DISPLAY is not set)"},
        {"", "(DISPLAY is not set)"},
        {":54321", "(the display :54321 cannot be opened)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.display ? c.display : "unset");
        if (c.display)
            setenv("DISPLAY", c.display, 1);
        else
            unsetenv("DISPLAY");
        const Outcome outcome = RunProgram(std::nullopt);
        unsetenv("DISPLAY");
        EXPECT_EQ(outcome.exitCode, 1);
        EXPECT_EQ(outcome.out, "");
        EXPECT_EQ(outcome.err, "Kelto Datenexport für Tavelo: no display to show the dialog on " + c.said +
                                   "; set KT_UI_SCRIPT=<file> to run it from a script\n");
    }
}

// The exit code follows the last export that the user did not withdraw: a refused target or a
// failed run ends the program with 1 (and one line says so), a written archive with 0.
TEST_F(ProgramTest, TheExitCodeTellsWhetherTheLastExportWroteItsArchive)
{
    const fs::path target = m_folder / "Haus.hxm";
    fs::create_directory(m_folder / "Ordner.hxm");
    struct Case {
        const char* what;
        std::string script;
        int exitCode;
    };
    const Case cases[] = {
        {"no export", "click 1\n", 0},
        {"written", "set 1004 " + target.string() + "\nclick 1006\nclick 1\n", 0},
        {"a folder as the target", "set 1004 " + (m_folder / "Ordner.hxm").string() + "\nclick 1006\nclick 1\n", 1},
        {"refused, then written",
         "set 1004 " + (m_folder / "Ordner.hxm").string() + "\nclick 1006\nset 1004 " + target.string() +
             "\nclick 1006\nanswer yes\nclick 1\n",
         0},
        {"written, then withdrawn", "set 1004 " + target.string() + "\nclick 1006\nanswer no\nclick 1\n", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Outcome outcome = RunProgram(c.script);
        EXPECT_EQ(outcome.exitCode, c.exitCode) << outcome.out << outcome.err;
        EXPECT_EQ(outcome.err.find("the last export did not write its archive") != std::string::npos,
                  c.exitCode != 0)
            << outcome.err;
    }
}

TEST_F(ProgramTest, ARuntimeFolderOthersMayWriteKeepsTheProgramFromStarting)
{
    const fs::path open = m_folder / "open";
    fs::create_directory(open);
    fs::permissions(open, fs::perms::all);
    setenv("XDG_RUNTIME_DIR", open.c_str(), 1);
    const Outcome scripted = RunProgram("state\n");
    EXPECT_EQ(scripted.exitCode, 1);
    EXPECT_EQ(scripted.out, "");
    EXPECT_EQ(scripted.err, "KtHxmExport: the runtime folder " + open.string() +
                                " may be written by other users (mode 0777); the single-instance mark cannot be "
                                "taken there, this one ends\n");
    EXPECT_FALSE(fs::exists(open / (std::string(CKtXmlExportApp::kInstanceName) + ".lock")));
}

// A display front end that records the message boxes instead of showing them.
class RecordingDisplay : public platform::ui::FrontEnd {
public:
    struct Box {
        std::string text, caption;
        unsigned type;
    };
    const char* Name() const override { return "recording display"; }
    bool ShowsWindows() const override { return true; }
    int RunModal(platform::ui::CDialog&) override
    {
        ++dialogs;
        return -1;
    }
    void PumpMessages() override {}
    int ShowMessageBox(const std::string& text, const std::string& caption, unsigned type) override
    {
        boxes.push_back({text, caption, type});
        return win::IDOK;
    }
    std::optional<std::string> ShowSaveFileDialog(const platform::ui::SaveFileRequest&) override { return {}; }
    void SetWaitCursor(bool) override {}

    std::vector<Box> boxes;
    int dialogs = 0;
};

// Started on a desktop (from the launcher: nobody reads standard error), a refused runtime
// folder is told in a German box that names the folder and why, and no dialog opens.
TEST_F(ProgramTest, ARefusedRuntimeFolderIsToldInABoxOnADisplay)
{
    struct Case {
        const char* what;
        std::function<bool(const fs::path&)> refuse; // false: cannot be made here
        std::string reason;                          // %1: the folder
    };
    const Case cases[] = {
        {"others may write it", [](const fs::path& folder) {
             fs::permissions(folder, fs::perms::all);
             return true;
         },
         "Das Laufzeitverzeichnis %1 darf von anderen Benutzern beschrieben werden (Modus 0777)."},
        {"another user's", [](const fs::path& folder) { return geteuid() == 0 && chown(folder.c_str(), 65534, 65534) == 0; },
         "Das Laufzeitverzeichnis %1 gehört dem Benutzer 65534, nicht Ihnen (" + std::to_string(getuid()) + ")."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path runtime = m_folder / "runtime";
        fs::remove_all(runtime);
        fs::create_directory(runtime);
        fs::permissions(runtime, fs::perms::owner_all);
        if (!c.refuse(runtime))
            continue; // another user's folder needs root
        setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        auto display = std::make_unique<RecordingDisplay>();
        RecordingDisplay& shown = *display;
        platform::ui::SetFrontEnd(std::move(display));
        testing::internal::CaptureStderr();
        int exitCode = 0;
        {
            CKtXmlExportApp app{"KtHxmExport"};
            exitCode = app.Run();
        }
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(exitCode, 1);
        EXPECT_EQ(shown.dialogs, 0);
        ASSERT_EQ(shown.boxes.size(), 1u);
        std::string reason = c.reason;
        reason.replace(reason.find("%1"), 2, runtime.string());
        EXPECT_EQ(shown.boxes[0].text, "Der Exportfilter kann nicht gestartet werden.\n\n" + reason +
                                           "\n\nIn diesem Verzeichnis kann nicht sichergestellt werden, dass nur "
                                           "ein Exportfilter läuft. Die Umgebungsvariable XDG_RUNTIME_DIR muss ein "
                                           "Verzeichnis nennen, das Ihnen gehört und in das nur Sie schreiben dürfen.");
        EXPECT_EQ(shown.boxes[0].caption, "Tavelo");
        EXPECT_EQ(shown.boxes[0].type, win::MB_OK | win::MB_ICONSTOP);
        EXPECT_TRUE(err.starts_with("KtHxmExport: the runtime folder " + runtime.string())) << err;
        platform::ui::SetFrontEnd(nullptr);
        fs::permissions(runtime, fs::perms::owner_all);
    }
}

// The German text of a reason that the table does not know is still German.
TEST(RuntimeFolderRefusal, AReasonOfNoKnownFormIsToldInGeneral)
{
    const std::string text = RuntimeFolderRefusalText("the folder is odd");
    EXPECT_NE(text.find("Das Laufzeitverzeichnis gehört nicht Ihnen oder darf von anderen Benutzern beschrieben werden."),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find("odd"), std::string::npos) << text;
}
