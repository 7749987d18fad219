#include "platform/ui/Application.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/FrontEnd.h"
#include "platform/ui/ScriptFrontEnd.h"
#include "platform/win/MessageBox.h"
#include "platform/win/tests/ProcessTestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace platform::ui;
namespace fs = std::filesystem;
namespace win = platform::win;

namespace {

constexpr int kEdit = 10, kRun = 11, kStop = 12, kCheck = 13, kList = 14, kProgress = 15;
constexpr unsigned kAboutCommand = 16;

DialogTemplate SmallAbout()
{
    return {"Info", 100, 40, {{IDOK, ControlKind::DefPushButton, 40, 20, 50, 14, "OK", 0},
                              {20, ControlKind::Static, 4, 4, 90, 8, "Name und Version", 0}}};
}

// A dialog with a run that pumps between its steps, as the exporter's walks do.
class TestDialog : public CDialog {
public:
    TestDialog()
        : CDialog({"Test",
                   200,
                   100,
                   {
                       {kNoId, ControlKind::GroupBox, 2, 2, 196, 96, "Rahmen", 0},
                       {kEdit, ControlKind::Edit, 4, 4, 100, 14, "", 0},
                       {kRun, ControlKind::DefPushButton, 4, 20, 50, 14, "&Start", 0},
                       {kStop, ControlKind::PushButton, 60, 20, 50, 14, "&Abbrechen", kStyleDisabled},
                       {kCheck, ControlKind::CheckBox, 4, 36, 100, 10, "&Option", 0},
                       {kList, ControlKind::ListBox, 4, 50, 100, 30, "", 0},
                       {kProgress, ControlKind::ProgressBar, 4, 84, 100, 8, "", 0},
                       {IDOK, ControlKind::PushButton, 120, 84, 50, 14, "&Beenden", 0},
                   }})
    {
    }

    void DoDataExchange(CDataExchange& dx) override
    {
        DDX_Control(dx, kList, m_list);
        DDX_Control(dx, kStop, m_stop);
        DDX_Text(dx, kEdit, m_name);
        DDX_Check(dx, kCheck, m_option);
    }

    bool OnInitDialog() override
    {
        CDialog::OnInitDialog();
        AppendSystemMenuSeparator();
        AppendSystemMenuItem(kAboutCommand, "Inf&o...");
        m_list.AddString("bereit");
        if (onInit)
            onInit(*this);
        return true;
    }

    void OnPaint() override { ++paints; }

    void OnCommand(int id) override
    {
        commands.push_back(id);
        if (id == kRun)
            Run();
        else if (id == kStop)
            cancel = true;
        else
            CDialog::OnCommand(id);
    }

    void OnSysCommand(unsigned id) override
    {
        if (id == kAboutCommand) {
            CDialog about(SmallAbout());
            aboutResult = about.DoModal();
        }
    }

    void OnCancel() override
    {
        ++cancels;
        CDialog::OnCancel();
    }

    void Run()
    {
        UpdateData(true);
        EnableDlgItem(kRun, false);
        m_stop.EnableWindow(true);
        BeginWaitCursor();
        int step = 0;
        for (; step < 3 && !cancel; ++step) {
            PumpMessages();
            if (!cancel)
                m_list.AddString("Schritt " + std::to_string(step + 1));
        }
        EndWaitCursor();
        m_list.AddString(cancel ? "abgebrochen" : "fertig: " + m_name);
        cancel = false;
        m_stop.EnableWindow(false);
        EnableDlgItem(kRun, true);
    }

    CListBox m_list;
    CButton m_stop;
    std::string m_name = "vorgabe";
    int m_option = 0;
    std::vector<int> commands;
    bool cancel = false;
    int paints = 0;
    int cancels = 0;
    int aboutResult = 0;
    std::function<void(TestDialog&)> onInit; // more at the start, for a test
};

// Runs a script against a fresh TestDialog and collects the transcript.
struct ScriptRun {
    explicit ScriptRun(std::string_view script)
    {
        SetFrontEnd(std::make_unique<ScriptFrontEnd>(
            script, [this](std::string_view line) { transcript.emplace_back(line); }));
    }
    ~ScriptRun() { SetFrontEnd(nullptr); }
    int Run() { return dialog.DoModal(); }
    ScriptFrontEnd& Front() { return static_cast<ScriptFrontEnd&>(CurrentFrontEnd()); }

    TestDialog dialog;
    std::vector<std::string> transcript;
};

using Lines = std::vector<std::string>;

} // namespace

TEST(ScriptFrontEnd, PlaysTheScriptAndWritesTheTranscript)
{
    ScriptRun run("# a comment\n"
                  "set 10 Haus 1.hxm\r\n"
                  "\n"
                  "check 13 on\n"
                  "state\n"
                  "click 1\n"
                  "state\n");
    EXPECT_EQ(run.Run(), IDOK);
    EXPECT_EQ(run.dialog.m_name, "Haus 1.hxm");
    EXPECT_EQ(run.dialog.m_option, 1);
    EXPECT_EQ(run.dialog.paints, 1);
    EXPECT_EQ(run.dialog.commands, (std::vector<int>{kCheck, IDOK}));
    EXPECT_EQ(run.transcript, (Lines{
                                  "log: bereit",
                                  "state: 10 enabled visible Haus 1.hxm",
                                  "state: 11 enabled visible &Start",
                                  "state: 12 disabled visible &Abbrechen",
                                  "state: 13 enabled visible on",
                                  "state: 14 enabled visible 1 entries",
                                  "state: 15 enabled visible 0/100",
                                  "state: 1 enabled visible &Beenden",
                              }));
    // The dialog ended with the click: what follows is not played.
    EXPECT_EQ(run.Front().RemainingCommands(), 1u);
}

TEST(ScriptFrontEnd, EndOfScriptClosesLikeTheCloseBox)
{
    struct Case {
        const char* script;
        int cancels;
    };
    const Case cases[] = {{"", 1}, {"set 10 x\n", 1}, {"close\n", 1}, {"close\nclose\n", 1}};
    for (const Case& c : cases) {
        ScriptRun run(c.script);
        EXPECT_EQ(run.Run(), IDCANCEL) << c.script;
        EXPECT_EQ(run.dialog.cancels, c.cancels) << c.script;
        EXPECT_EQ(run.dialog.m_name, "vorgabe") << "cancel takes no data: " << c.script;
    }
}

TEST(ScriptFrontEnd, CommandsThatCannotBeDoneAreSkipped)
{
    ScriptRun run("click 12\n"       // disabled
                  "click 99\n"       // no such control
                  "set 13 text\n"    // not an edit
                  "check 11 on\n"    // not a check box
                  "click 10\n"       // not a button
                  "frobnicate 1\n"   // unknown
                  "click\n"          // no id
                  "sysmenu 99\n"     // not in the system menu
                  "event ProjectClosed\n" // no host
                  "click 13\n"
                  "click 1\n");
    EXPECT_EQ(run.Run(), IDOK);
    EXPECT_EQ(run.dialog.commands, (std::vector<int>{kCheck, IDOK}));
    EXPECT_EQ(run.dialog.m_option, 1);
}

// What the pump of a running handler takes from the script and what waits for the dialog.
TEST(ScriptFrontEnd, PumpTakesOnlyWhatAPersonCanDoDuringARun)
{
    struct Case {
        const char* script;
        Lines logAfterStart;
    };
    const Case cases[] = {
        // No input during the run: all three steps.
        {"click 11\nstate\nclick 12\n", {"log: Schritt 1", "log: Schritt 2", "log: Schritt 3", "log: fertig: vorgabe"}},
        // The enabled cancel button is clicked during the first pump.
        {"click 11\nclick 12\n", {"log: abgebrochen"}},
        // `set` waits for the dialog; the run uses the name it had.
        {"set 10 neu\nclick 11\nset 10 spaeter\nclick 12\n",
         {"log: Schritt 1", "log: Schritt 2", "log: Schritt 3", "log: fertig: neu"}},
        // A disabled button waits (and is then a second run).
        {"click 11\nclick 11\n",
         {"log: Schritt 1", "log: Schritt 2", "log: Schritt 3", "log: fertig: vorgabe", "log: Schritt 1",
          "log: Schritt 2", "log: Schritt 3", "log: fertig: vorgabe"}},
    };
    for (const Case& c : cases) {
        ScriptRun run(c.script);
        run.Run();
        Lines expected{"log: bereit"};
        expected.insert(expected.end(), c.logAfterStart.begin(), c.logAfterStart.end());
        Lines logs;
        for (const std::string& line : run.transcript) {
            if (line.starts_with("log: "))
                logs.push_back(line);
        }
        EXPECT_EQ(logs, expected) << c.script;
    }
}

TEST(ScriptFrontEnd, CloseAndEventsReachTheRunningHandler)
{
    std::vector<std::string> fired;
    SetScriptEventHandler([&](std::string_view name) {
        fired.emplace_back(name);
        return name == "ProgramExit";
    });
    {
        ScriptRun run("click 11\nevent ProgramExit\nevent Unknown\nclose\nstate\n");
        EXPECT_EQ(run.Run(), IDCANCEL);
        // The close came during the first step's pump: the run finished its steps after it.
        EXPECT_EQ(run.transcript.back(), "log: fertig: vorgabe");
        EXPECT_EQ(run.dialog.cancels, 1);
    }
    SetScriptEventHandler({});
    EXPECT_EQ(fired, (std::vector<std::string>{"ProgramExit", "Unknown"}));
}

TEST(ScriptFrontEnd, MessageBoxesTakeTheirAnswers)
{
    struct Case {
        const char* script;
        unsigned type;
        int expected;
    };
    const Case cases[] = {
        {"", win::MB_YESNO | win::MB_ICONQUESTION, win::IDYES}, // default button
        {"", win::MB_YESNO | win::MB_DEFBUTTON2, win::IDNO},
        {"answer no\n", win::MB_YESNO, win::IDNO},
        {"answer cancel\n", win::MB_YESNOCANCEL, win::IDCANCEL},
        {"answer yes\n", win::MB_OK, win::IDOK}, // no such button: the default
        {"answer retry\n", win::MB_RETRYCANCEL, win::IDRETRY},
        {"state\nanswer no\n", win::MB_YESNO, win::IDYES}, // the next command is no answer
    };
    for (const Case& c : cases) {
        std::vector<std::string> transcript;
        SetFrontEnd(std::make_unique<ScriptFrontEnd>(
            c.script, [&](std::string_view line) { transcript.emplace_back(line); }));
        EXPECT_EQ(win::MessageBox("Datei überschreiben?", "Tavelo", c.type), c.expected) << c.script;
        ASSERT_EQ(transcript.size(), 1u);
        EXPECT_EQ(transcript[0], std::string("box: ") + win::MessageBoxButtonsName(c.type) +
                                     " Datei überschreiben?");
    }
    SetFrontEnd(nullptr);
}

// A text with a line break (a path, a host's text) cannot make a transcript line of its own: a
// script that looks for "log: ..." lines sees each text whole, in the one line it belongs to.
TEST(ScriptFrontEnd, EveryTextIsOneLineOfTheTranscript)
{
    struct Case {
        const char* text;
        const char* shown;
    };
    const Case cases[] = {
        {"a\nlog: Datenexport erfolgreich fertiggestellt.", "a\\nlog: Datenexport erfolgreich fertiggestellt."},
        {"Zeile 1\r\nZeile 2\n", "Zeile 1\\r\\nZeile 2\\n"},
        {"/x/a\\b.q3x", "/x/a\\\\b.q3x"},
        {"/x/a\\nb", "/x/a\\\\nb"}, // a backslash and an n, not a line break
        {"tab\tstays", "tab\tstays"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ScriptRun run("state\n");
        run.dialog.onInit = [&c](TestDialog& dialog) {
            dialog.m_list.AddString(c.text);
            dialog.SetDlgItemText(kEdit, c.text);
        };
        run.Run();
        win::MessageBox(c.text, "Tavelo", win::MB_OK);
        EXPECT_EQ(run.transcript[1], std::string("log: ") + c.shown);
        EXPECT_NE(std::find(run.transcript.begin(), run.transcript.end(),
                            std::string("state: 10 enabled visible ") + c.shown),
                  run.transcript.end());
        EXPECT_EQ(run.transcript.back(), std::string("box: ok ") + c.shown);
        for (const std::string& line : run.transcript)
            EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << line;
    }
}

TEST(ScriptFrontEnd, AnAnswerGivenEarlierWaitsForItsBox)
{
    ScriptRun run("answer no\nstate\n");
    run.Run();
    // The answer was given in the dialog's loop; the box after it takes it.
    EXPECT_EQ(win::MessageBox("Frage", "Tavelo", win::MB_YESNO), win::IDNO);
    EXPECT_EQ(win::MessageBox("Frage", "Tavelo", win::MB_YESNO), win::IDYES);
}

TEST(ScriptFrontEnd, SystemMenuOpensANestedDialogThatTheScriptDrives)
{
    ScriptRun run("sysmenu 16\nstate\nclick 1\nstate\nsysmenu 16\n");
    EXPECT_EQ(run.Run(), IDCANCEL);
    // The first about box was closed with OK, the second by the end of the script.
    EXPECT_EQ(run.dialog.aboutResult, IDCANCEL);
    EXPECT_EQ(run.transcript[1], "state: 1 enabled visible OK");
    EXPECT_EQ(run.transcript[2], "state: 20 enabled visible Name und Version");
    EXPECT_EQ(run.transcript[3], "state: 10 enabled visible vorgabe");
}

TEST(ScriptFrontEnd, SaveFileDialogIsAnsweredWithAPath)
{
    struct Case {
        const char* script;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {"answer ok /tmp/Haus\n", "/tmp/Haus.hxm"},
        {"answer ok /tmp/Haus.zip\n", "/tmp/Haus.zip"},
        {"answer ok\n", std::nullopt},
        {"answer cancel\n", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        std::vector<std::string> transcript;
        SetFrontEnd(std::make_unique<ScriptFrontEnd>(
            c.script, [&](std::string_view line) { transcript.emplace_back(line); }));
        SaveFileRequest request{"*.hxm", "", "hxm file (*.hxm)|*.hxm|All files (*.*)|*.*|", "/tmp"};
        EXPECT_EQ(ShowSaveFileDialog(request), c.expected) << c.script;
        EXPECT_EQ(transcript, Lines{"save: /tmp"});
    }
    SetFrontEnd(nullptr);
}

// The script is read from a regular file only, and within a bound: a named pipe without a
// writer, /dev/zero or a folder would keep a program waiting or reading for ever. What cannot be
// read is refused with one line on standard error that says why, the name kept on that line.
TEST(ScriptFrontEnd, ScriptIsReadOnlyFromARegularFileWithinABound)
{
    ks_test::TempFolder temp("ks-script");
    const fs::path script = temp.Path() / "script.txt";
    std::ofstream(script) << "state\n";
    const fs::path full = temp.Path() / "voll.txt";
    std::ofstream(full) << std::string(std::size_t{1} << 20, '#');
    const fs::path large = temp.Path() / "gross.txt";
    std::ofstream(large) << std::string((std::size_t{1} << 20) + 1, '#');
    const fs::path pipe = temp.Path() / "rohr";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    const fs::path folder = temp.Path() / "ordner";
    fs::create_directory(folder);
    const std::string pipeReason = "it is not a regular file (a named pipe or a device)";
    struct Case {
        std::string path;
        const char* reason; // null: the script is read
    };
    const Case cases[] = {
        {script.string(), nullptr},
        {full.string(), nullptr},
        {pipe.string(), pipeReason.c_str()},
        {"/dev/zero", pipeReason.c_str()},
        {folder.string(), "it is a folder"},
        {large.string(), "it is larger than 1 MiB"},
        {(temp.Path() / "zeile\nfehlt").string(), "No such file or directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        ::testing::internal::CaptureStderr();
        const std::unique_ptr<ScriptFrontEnd> frontEnd = ScriptFrontEnd::FromFile(c.path);
        const std::string error = ::testing::internal::GetCapturedStderr();
        if (c.reason == nullptr) {
            ASSERT_NE(frontEnd, nullptr);
            EXPECT_EQ(error, "");
            continue;
        }
        EXPECT_EQ(frontEnd, nullptr);
        EXPECT_EQ(error, "KT_UI_SCRIPT: cannot read the script " + TranscriptText(c.path) + ": " + c.reason + "\n");
    }
    EXPECT_EQ(ScriptFrontEnd::FromFile(script.string())->RemainingCommands(), 1u);
}

// A program whose script cannot be read shows nothing and ends with 1; with a script it runs.
TEST(ScriptFrontEnd, ProgramWhoseScriptCannotBeReadEndsWithOne)
{
    class Program : public CWinApp {
    public:
        using CWinApp::CWinApp;
        bool InitInstance() override
        {
            ++runs;
            return false;
        }
        int runs = 0;
    };
    ks_test::TempFolder temp("ks-script");
    const fs::path pipe = temp.Path() / "rohr";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    const fs::path script = temp.Path() / "script.txt";
    std::ofstream(script) << "state\n";
    struct Case {
        std::string script;
        int exitCode;
        int runs;
    };
    const Case cases[] = {{pipe.string(), 1, 0}, {"/dev/zero", 1, 0}, {script.string(), 0, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        setenv("KT_UI_SCRIPT", c.script.c_str(), 1);
        SetFrontEnd(nullptr);
        Program program("Test");
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(program.Run(), c.exitCode);
        const std::string error = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(program.runs, c.runs);
        EXPECT_EQ(FrontEndRefused(), c.exitCode != 0);
        EXPECT_EQ(std::count(error.begin(), error.end(), '\n'), c.exitCode != 0 ? 1 : 0) << error;
    }
    unsetenv("KT_UI_SCRIPT");
    SetFrontEnd(nullptr);
}
