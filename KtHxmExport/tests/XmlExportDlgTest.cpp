#include "KtHxmExport/Resource.h"
#include "KtHxmExport/XmlExportApp.h"
#include "KtHxmExport/XmlExportDlg.h"

#include "KtHxmExport/ExportPaths.h"
#include "KtHxmExport/tests/ExportTestSupport.h"

#include "SimulatedHost.h"
#include "platform/com/CallWait.h"
#include "platform/ui/FrontEnd.h"
#include "platform/file/testing/OtherUser.h"
#include "platform/ui/ScriptFrontEnd.h"
#include "platform/zip/ZipArchive.h"
#include "platform/win/tests/ProcessTestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>
#include <fstream>
#include <map>
#include <set>

using namespace platform::ui;
namespace fs = std::filesystem;

namespace {

using Lines = std::vector<std::string>;

// The main dialog run in this process from a script, against the simulated host.
class DialogRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        unsetenv("KS_COM_REGISTRY");
        platform::com::ReloadClassRegistry();
        simhost::UseProject("haus-ktp.json");
        SetScriptEventHandler(&FireHostEvent);
    }
    void TearDown() override
    {
        SetScriptEventHandler({});
        SetFrontEnd(nullptr);
    }

    int Run(std::string_view script) { return Run(script, dialog); }
    int Run(std::string_view script, CKtXmlExportDlg& target)
    {
        SetFrontEnd(std::make_unique<ScriptFrontEnd>(
            script, [this](std::string_view line) { transcript.emplace_back(line); }));
        app.m_pMainWnd = &target;
        const int result = target.DoModal();
        app.m_pMainWnd = nullptr;
        return result;
    }

    Lines Logs() const { return Select("log: "); }
    Lines Boxes() const { return Select("box: "); }
    // The value of one control in the n-th "state" (0: the first).
    std::string State(int id, size_t n = 0) const
    {
        const std::string prefix = "state: " + std::to_string(id) + " ";
        size_t seen = 0;
        for (const std::string& line : transcript) {
            if (line.starts_with(prefix) && seen++ == n)
                return line.substr(prefix.size());
        }
        return "<no state " + std::to_string(n) + " of " + std::to_string(id) + ">";
    }

    Lines Select(std::string_view prefix) const
    {
        Lines lines;
        for (const std::string& line : transcript) {
            if (line.starts_with(prefix))
                lines.push_back(line.substr(prefix.size()));
        }
        return lines;
    }

    CKtXmlExportApp app{"KtHxmExport"};
    CKtXmlExportDlg dialog;
    Lines transcript;
};

const std::string kNoProject = "- Kein Projekt in Kelto geladen -";
const std::string kCurrentProject = "- Aktuelles Projekt in Kelto - ";

} // namespace

TEST(XmlExportDlg, ProposedFileNameChangesTheLastComponentOnly)
{
    const std::pair<std::string, std::string> cases[] = {
        {"/Projekte/Haus.ktp", "/Projekte/Haus.hxm"},
        {"/Projekte/Haus.KTP", "/Projekte/Haus.HXM"},
        {"/Projekte/Haus.Ktp", "/Projekte/Haus.Ktp"},
        {"/Projekte/a.ktp.ktp", "/Projekte/a.hxm.hxm"},
        {"/Projekte/x.ktp/Haus.ktp", "/Projekte/x.ktp/Haus.hxm"},
        {"D:\\Projekte.ktp\\Haus.ktp", "D:\\Projekte.ktp\\Haus.hxm"},
        {"Haus.ktp", "Haus.hxm"},
        {"/Projekte/x.ktp/", "/Projekte/x.ktp/"},
        {"/Projekte/Haus.kpr", "/Projekte/Haus.kpr"},
    };
    for (const auto& [project, proposal] : cases)
        EXPECT_EQ(ProposeExportFileName(project), proposal) << project;
}

TEST(XmlExportDlg, HelpersOfTheDialog)
{
    const std::pair<std::string, std::string> folders[] = {
        {"/a/b/c.hxm", "/a/b"}, {"/c.hxm", "/"}, {"c.hxm", ""}, {"", ""}, {"a\\b.hxm", ""},
    };
    for (const auto& [path, folder] : folders)
        EXPECT_EQ(FolderOfPath(path), folder) << path;

    EXPECT_EQ(NormalizeVersionText("13, 002 V a"), "13.002Va");
    EXPECT_EQ(NormalizeVersionText(GetExporterVersionText()), "13.002");
    EXPECT_EQ(ExporterNameAndVersion(), "KtHxmExport Version 13.002");

    EXPECT_EQ(LoadStringResource(101), "Inf&o über KtHxmExport...");
    EXPECT_EQ(LoadStringResource(126), kCurrentProject);
    EXPECT_EQ(LoadStringResource(234), " Version ");
    EXPECT_EQ(LoadStringResource(121), "Gesamtanzahl der Objekte: %1!d!");
    EXPECT_EQ(LoadStringResource(238), "Speichere Q3X-Objekte:");
    EXPECT_EQ(LoadStringResource(100), "");
    EXPECT_EQ(LoadStringResource(239), "");
}

// A file exists whether it can be read or not (the overwrite question is asked for it); a link
// is followed, and one that leads nowhere names no file yet.
TEST(XmlExportDlg, FileExistsAlsoForAFileThatCannotBeRead)
{
    ks_test::TempFolder temp("ks-exists");
    const fs::path& folder = temp.Path();
    const fs::path locked = folder / "gesperrt.hxm";
    std::ofstream(locked) << "x";
    fs::permissions(locked, fs::perms::none);
    fs::create_symlink(folder / "nirgends", folder / "verweis.hxm");
    fs::create_symlink(locked, folder / "gesperrt-verweis.hxm");

    EXPECT_TRUE(FileExists(locked.string()));
    EXPECT_TRUE(FileExists((folder / "gesperrt-verweis.hxm").string()));
    EXPECT_FALSE(FileExists((folder / "verweis.hxm").string()));
    EXPECT_TRUE(FileExists(folder.string()));
    EXPECT_FALSE(FileExists((folder / "fehlt.hxm").string()));
    EXPECT_FALSE(FileExists(""));
}

TEST_F(DialogRun, StartConnectsAndProposesTheFileName)
{
    EXPECT_EQ(Run("state\n"), IDCANCEL);
    EXPECT_EQ(Logs(), (Lines{"KtHxmExport Version 13.002", "", "Baue Verbindung zu Kelto auf...",
                             "Die Verbindung zu Kelto wurde erfolgreich aufgebaut."}));
    EXPECT_EQ(State(IDC_PROJECTSTATE), "disabled visible " + kCurrentProject);
    EXPECT_EQ(State(IDC_FILENAME), "enabled visible /home/planer/Projekte/Haus.hxm");
    EXPECT_EQ(State(IDC_EXPORT), "enabled visible &Exportieren");
    EXPECT_EQ(State(IDC_CANCELEXPORT), "disabled visible &Abbrechen");
    EXPECT_EQ(State(IDOK), "enabled visible &Beenden");
    EXPECT_EQ(State(IDC_DEBUGFILTER), "disabled hidden &Debugfilter");
    EXPECT_EQ(State(IDC_OBJECTS3D), "enabled visible off");
    EXPECT_EQ(State(IDC_LOG), "enabled visible 4 entries");
    EXPECT_EQ(dialog.GetLogList().GetCurSel(), -1) << "no log line stays selected";
    EXPECT_EQ(dialog.FocusId(), IDC_FILENAME);
    EXPECT_EQ(dialog.GetConnection().GetHostVersion(), CVersionInfo(7u, 2u));
    // The dialog closed: the connection is gone, and nothing of it stays with the host.
    EXPECT_EQ(dialog.GetConnection().GetApplication(), nullptr);
    EXPECT_EQ(simhost::AdvisedSinks(), 0);
    EXPECT_EQ(simhost::OutstandingReferences(), 0) << simhost::OutstandingReport();
}

TEST_F(DialogRun, HostVersionIsTheConnectedHostsWhileTheDialogRuns)
{
    CVersionInfo seen;
    SetScriptEventHandler([&](std::string_view) {
        seen = GetHostVersion();
        return true;
    });
    Run("event Version\n");
    EXPECT_EQ(seen, CVersionInfo(7u, 2u));
    EXPECT_EQ(GetHostVersion(), CVersionInfo()) << "no dialog, no version";
}

// A project that the host cannot load: the host refuses, and the log says why in one line that
// names the file (the rest of a longer message goes to standard error only). A file that is no
// JSON is told by the place of the fault, none of its bytes (which need not be UTF-8).
TEST_F(DialogRun, RefusedProjectIsNamedInTheLog)
{
    struct Case {
        const char* content;
        const char* absent;  // what the log line must not hold
        const char* present; // what it must hold
    };
    const Case cases[] = {
        {R"({"application": "k", "objects": {"erste\nzweite": 1}})", "zweite", ":"},
        {"{\"application\": \"k\xFF\xFEk\"}", "\xFF", ": Die Datei ist keine gültige JSON-Datei (Syntaxfehler in Zeile 1, Spalte 19)"},
    };
    ks_test::TempFolder temp{"ks-refused"};
    const std::string file = (temp.Path() / "kaputt.json").string();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content);
        std::ofstream(file, std::ios::binary | std::ios::trunc) << c.content;
        setenv("KELTO_PROJECT", file.c_str(), 1);
        simhost::Control<void (*)()>("KeltoSim_Reset")();
        transcript.clear();
        CKtXmlExportDlg caseDialog;
        Run("state\n", caseDialog);
        unsetenv("KELTO_PROJECT");
        const Lines logs = Logs();
        ASSERT_EQ(logs.size(), 5u) << ::testing::PrintToString(logs);
        EXPECT_EQ(logs[3], "Der Verbindungaufbau zu Kelto ist fehlgeschlagen.");
        EXPECT_TRUE(logs[4].starts_with("Ursache: " + file + ":")) << logs[4];
        EXPECT_EQ(logs[4].find(c.absent), std::string::npos) << logs[4];
        EXPECT_NE(logs[4].find(c.present), std::string::npos) << logs[4];
        EXPECT_EQ(State(IDC_EXPORT), "disabled visible &Exportieren");
    }
}

TEST_F(DialogRun, FailedConnectionsAreLoggedAndLeaveExportDisabled)
{
    struct Case {
        const char* name;
        std::function<void()> arrange;
        Lines logs;
    };
    const Lines failed{"KtHxmExport Version 13.002", "", "Baue Verbindung zu Kelto auf...",
                       "Der Verbindungaufbau zu Kelto ist fehlgeschlagen."};
    const Case cases[] = {
        {"no host",
         [] {
             setenv("KS_COM_REGISTRY", "/nonexistent", 1);
             platform::com::ReloadClassRegistry();
         },
         failed},
        {"registration refused",
         [] {
             simhost::SetRegistration("RegisterClientEx", 1);
             simhost::SetRegistration("RegisterClient", 2);
         },
         failed},
        {"no project", [] { simhost::UseProject("no-project.json"); },
         {"KtHxmExport Version 13.002", "", "Baue Verbindung zu Kelto auf...",
          "Die Verbindung zu Kelto wurde erfolgreich aufgebaut."}},
    };
    for (const Case& c : cases) {
        SetUp();
        transcript.clear();
        c.arrange();
        CKtXmlExportDlg fresh;
        Run("state\n", fresh);
        EXPECT_EQ(Logs(), c.logs) << c.name;
        EXPECT_EQ(State(IDC_PROJECTSTATE), "disabled visible " + kNoProject) << c.name;
        EXPECT_EQ(State(IDC_EXPORT), "disabled visible &Exportieren") << c.name;
        EXPECT_EQ(State(IDC_FILENAME), "enabled visible ") << c.name;
        unsetenv("KS_COM_REGISTRY");
        platform::com::ReloadClassRegistry();
        EXPECT_EQ(simhost::AdvisedSinks(), 0) << c.name;
    }
}

TEST_F(DialogRun, HostEventsUpdateTheProjectState)
{
    Run("set 1004 /tmp/getippt.hxm\n"
        "event ProjectClosed\n"
        "state\n"
        "event NewCurrentProject\n"
        "state\n"
        "set 1004 /tmp/getippt.hxm\n"
        "event ProgramExit\n"
        "state\n"
        "event NewCurrentProject\n"
        "state\n");
    // ProjectClosed: no project, export off; the typed name stays.
    EXPECT_EQ(State(IDC_PROJECTSTATE, 0), "disabled visible " + kNoProject);
    EXPECT_EQ(State(IDC_EXPORT, 0), "disabled visible &Exportieren");
    EXPECT_EQ(State(IDC_FILENAME, 0), "enabled visible /tmp/getippt.hxm");
    // NewCurrentProject: the host's project again, its name replaces the typed one.
    EXPECT_EQ(State(IDC_PROJECTSTATE, 1), "disabled visible " + kCurrentProject);
    EXPECT_EQ(State(IDC_EXPORT, 1), "enabled visible &Exportieren");
    EXPECT_EQ(State(IDC_FILENAME, 1), "enabled visible /home/planer/Projekte/Haus.hxm");
    // ProgramExit: the box, no project and no export until a restart, whatever the host says
    // afterwards; the typed name stays, and no cancel request waits for a next run.
    for (const int state : {2, 3}) {
        EXPECT_EQ(State(IDC_PROJECTSTATE, state), "disabled visible " + kNoProject) << state;
        EXPECT_EQ(State(IDC_EXPORT, state), "disabled visible &Exportieren") << state;
        EXPECT_EQ(State(IDC_FILENAME, state), "enabled visible /tmp/getippt.hxm") << state;
    }
    EXPECT_TRUE(dialog.HostEnded());
    EXPECT_EQ(Boxes(), (Lines{"ok Kelto wurde beendet! Ein Datenexport ist nur nach einem Neustart des "
                              "Exportfilters möglich."}));
}

TEST_F(DialogRun, HostEventsDuringARunLeaveTheExportButtonOff)
{
    SetScriptEventHandler([this](std::string_view name) {
        if (name == "Busy" || name == "Idle") {
            dialog.SetBusy(name == "Busy");
            return true;
        }
        return FireHostEvent(name);
    });
    Run("event Busy\n"
        "event NewCurrentProject\n"
        "state\n"
        "event Idle\n"
        "state\n"
        "event Busy\n"
        "event ProjectClosed\n"
        "event Idle\n"
        "state\n");
    // The project state follows the host, but no second export can start inside the run.
    EXPECT_EQ(State(IDC_PROJECTSTATE, 0), "disabled visible " + kCurrentProject);
    EXPECT_EQ(State(IDC_EXPORT, 0), "disabled visible &Exportieren");
    EXPECT_EQ(State(IDC_CANCELEXPORT, 0), "enabled visible &Abbrechen");
    EXPECT_EQ(State(IDC_EXPORT, 1), "enabled visible &Exportieren");
    // A project closed during the run: the run's end does not offer an export of no project.
    EXPECT_EQ(State(IDC_PROJECTSTATE, 2), "disabled visible " + kNoProject);
    EXPECT_EQ(State(IDC_EXPORT, 2), "disabled visible &Exportieren");
    EXPECT_EQ(State(IDC_CANCELEXPORT, 2), "disabled visible &Abbrechen");
    EXPECT_EQ(State(IDOK, 2), "enabled visible &Beenden");
}

TEST_F(DialogRun, AnEndedHostShowsNoProjectAndTheDialogClosesCleanly)
{
    SetScriptEventHandler([this](std::string_view name) {
        if (name == "EndHost")
            simhost::EndHost();
        else
            dialog.OnHostProgramExit(); // as the host's last event would
        return true;
    });
    Run("event EndHost\nevent ProgramExit\nstate\nclick 1\n");
    EXPECT_EQ(State(IDC_PROJECTSTATE), "disabled visible " + kNoProject);
    EXPECT_EQ(State(IDC_EXPORT), "disabled visible &Exportieren");
    EXPECT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(dialog.Result(), IDOK);
    EXPECT_EQ(dialog.GetConnection().GetApplication(), nullptr);
}

TEST_F(DialogRun, BrowseOffersTheFolderAndTakesTheChosenPath)
{
    const std::string folder = fs::temp_directory_path().string();
    const std::string longName = folder + "/" + std::string(270, 'x') + ".hxm";
    Run("set 1004 " + folder + "/alt.hxm\n"
        "click 1005\n"
        "answer ok " + folder + "/neu\n"
        "state\n"
        "set 1004 /nonexistent/folder/alt.hxm\n"
        "click 1005\n"
        "answer cancel\n"
        "state\n"
        "set 1004 " + longName + "\n"
        "click 1005\n");
    EXPECT_EQ(Select("save: "), (Lines{folder, "", ""}));
    EXPECT_EQ(State(IDC_FILENAME, 0), "enabled visible " + folder + "/neu.hxm");
    EXPECT_EQ(State(IDC_FILENAME, 1), "enabled visible /nonexistent/folder/alt.hxm");
}

TEST_F(DialogRun, AboutBoxShowsTheFirstLogLine)
{
    Run("sysmenu 16\nstate\nclick 1\nstate\n");
    EXPECT_EQ(State(IDC_NAMEVERSION), "enabled visible KtHxmExport Version 13.002");
    EXPECT_EQ(State(IDC_LEGALNOTICE), "enabled visible © ks Orvel Software GmbH. Alle Rechte vorbehalten.");
    EXPECT_EQ(Logs().front(), "KtHxmExport Version 13.002");
    // Back in the main dialog after OK.
    EXPECT_EQ(State(IDC_EXPORT), "enabled visible &Exportieren");
    EXPECT_EQ(dialog.SystemMenu().size(), 2u);
}

TEST_F(DialogRun, BusyStateAndCloseDuringARun)
{
    bool cancelAtTheEnd = false;
    SetScriptEventHandler([&](std::string_view name) {
        if (name != "Busy")
            cancelAtTheEnd = dialog.IsCancelRequested();
        dialog.SetBusy(name == "Busy");
        return true;
    });
    const int result = Run("event Busy\n"
                           "state\n"
                           "close\n"
                           "click 1\n" // disabled while busy
                           "state\n"
                           "event Idle\n"
                           "state\n");
    EXPECT_EQ(State(IDC_CANCELEXPORT, 0), "enabled visible &Abbrechen");
    EXPECT_EQ(State(IDC_EXPORT, 0), "disabled visible &Exportieren");
    EXPECT_EQ(State(IDOK, 0), "disabled visible &Beenden");
    // The close during the run set the cancel flag and closed the dialog when the run ended.
    EXPECT_EQ(State(IDC_CANCELEXPORT, 1), "enabled visible &Abbrechen");
    EXPECT_EQ(State(IDOK, 2), "<no state 2 of 1>");
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_TRUE(cancelAtTheEnd);
    EXPECT_FALSE(dialog.IsCancelRequested()); // the request ended with its run
    EXPECT_FALSE(IsWaitCursorShown());
}

// A host that takes long to answer the connection (it loads a large project): at each turn that
// it gives the caller, the window is kept alive with its bar moved on, no scripted command runs and
// quit waits; the close box, used during the wait, closes the dialog once the connection is made.
TEST_F(DialogRun, TheWindowIsKeptAliveWhileTheHostAnswersTheConnection)
{
    struct Turn {
        int position;
        bool quitEnabled;
        bool waitCursor;
    };
    class WatchingFrontEnd final : public ScriptFrontEnd {
    public:
        WatchingFrontEnd(std::string_view script, Output output, CKtXmlExportDlg& dialog)
            : ScriptFrontEnd(script, std::move(output)), m_dialog(dialog)
        {
        }
        void KeepAlive() override
        {
            turns.push_back({m_dialog.GetProgressBar().GetPos(), m_dialog.IsDlgItemEnabled(IDOK),
                             IsWaitCursorShown()});
            if (turns.size() == 2)
                m_dialog.Close(); // the close box
        }
        std::vector<Turn> turns;

    private:
        CKtXmlExportDlg& m_dialog;
    };

    CKtXmlExportDlg slow([](COleDispatchDriver& application) {
        for (int i = 0; i < 4; ++i) {
            std::this_thread::sleep_for(platform::com::kCallWaitInterval + std::chrono::milliseconds(5));
            platform::com::ServerWorking();
        }
        return application.CreateDispatch(CKtConnection::kHostProgId) != FALSE;
    });
    auto frontEnd = std::make_unique<WatchingFrontEnd>(
        "state\n", [this](std::string_view line) { transcript.emplace_back(line); }, slow);
    WatchingFrontEnd& watching = *frontEnd;
    SetFrontEnd(std::move(frontEnd));
    app.m_pMainWnd = &slow;
    EXPECT_EQ(slow.DoModal(), IDCANCEL);
    app.m_pMainWnd = nullptr;

    ASSERT_EQ(watching.turns.size(), 4u);
    std::set<int> positions;
    for (const Turn& turn : watching.turns) {
        positions.insert(turn.position);
        EXPECT_FALSE(turn.quitEnabled);
        EXPECT_TRUE(turn.waitCursor);
    }
    EXPECT_EQ(positions.size(), 4u) << "the bar moves at every turn";
    EXPECT_EQ(Logs(), (Lines{"KtHxmExport Version 13.002", "", "Baue Verbindung zu Kelto auf...",
                             "Die Verbindung zu Kelto wurde erfolgreich aufgebaut."}));
    EXPECT_TRUE(Select("state: ").empty()) << "the dialog closed before the script's first command";
    EXPECT_EQ(slow.GetProgressBar().GetPos(), 0);
    EXPECT_FALSE(IsWaitCursorShown());
    EXPECT_EQ(simhost::AdvisedSinks(), 0);
}

TEST_F(DialogRun, CancelButtonSetsTheFlagAndQuitTakesTheData)
{
    dialog.SetExportFileName("vorher");
    EXPECT_EQ(Run("set 1004 /tmp/ende.hxm\nclick 1\n"), IDOK);
    EXPECT_EQ(dialog.GetExportFileName(), "/tmp/ende.hxm");
    dialog.OnCommand(IDC_CANCELEXPORT);
    EXPECT_TRUE(dialog.IsCancelRequested());
}

TEST_F(DialogRun, ExportButtonRunsTheExportAndTheCloseBoxCancelsIt)
{
    struct Case {
        const char* script;
        const char* lastLog;
        bool written;
        int result;
    };
    const Case cases[] = {
        {"click 1006\nclick 1\n", "Datenexport erfolgreich fertiggestellt.", true, IDOK},
        {"click 1006\nclose\nstate\n", "Analyse des Projekts wurde abgebrochen.", false, IDCANCEL},
    };
    for (const Case& c : cases) {
        ks_test::TempFolder temp("ks-dialog-export");
        const fs::path archive = temp.Path() / "Haus.hxm";
        transcript.clear();
        CKtXmlExportDlg fresh;
        const int result = Run("set 1004 " + archive.string() + "\n" + c.script, fresh);
        EXPECT_EQ(result, c.result) << c.script;
        EXPECT_EQ(Logs().back(), c.lastLog) << c.script;
        EXPECT_EQ(fs::exists(archive), c.written) << c.script;
        EXPECT_EQ(Select("state: ").size(), 0u) << "the dialog closed after the cancelled run";
        EXPECT_FALSE(IsWaitCursorShown());
    }
}

// A name that no export can write is refused with its reason before the project is walked: a
// name longer than a file system takes, a path longer than the system takes, a folder that does
// not exist (answered No to making it) or a file where a folder should be. Nothing is written,
// the field keeps the name as typed and has the focus.
TEST_F(DialogRun, NamesThatCannotBeWrittenAreRefusedBeforeTheWalk)
{
    ks_test::TempFolder temp("ks-dialog-names");
    const std::string folder = temp.Path().string();
    std::ofstream(temp.Path() / "datei") << "x";
    std::string deep = folder;
    while (deep.size() < 4200)
        deep += "/" + std::string(200, 'd');
    struct Case {
        std::string name;
        std::string answers; // script lines for the boxes before the refusal
        std::string refusal;
    };
    const Case cases[] = {
        {folder + "/" + std::string(300, 'n'), "",
         folder + "/" + std::string(300, 'n') + ".hxm: Der Dateiname ist zu lang (erlaubt sind höchstens 255 Bytes)."},
        {folder + "/" + std::string(252, 'n'), "",
         folder + "/" + std::string(252, 'n') + ".hxm: Der Dateiname ist zu lang (erlaubt sind höchstens 255 Bytes)."},
        {deep + "/Plan", "",
         "Der Pfad der Exportdatei ist zu lang: " + std::to_string(deep.size() + 9) +
             " Bytes (erlaubt sind höchstens 4095 Bytes)."},
        {folder + "/fehlt/Plan", "answer no\n",
         folder + "/fehlt/Plan.hxm: Das Verzeichnis existiert nicht. Die Exportdatei kann nicht angelegt werden."},
        {folder + "/datei/Plan", "answer no\n",
         folder + "/datei/Plan.hxm: Das Verzeichnis existiert nicht. Die Exportdatei kann nicht angelegt werden."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.substr(folder.size()));
        transcript.clear();
        CKtXmlExportDlg fresh;
        Run("set 1004 " + c.name + "\nclick 1006\n" + c.answers + "state\n", fresh);
        const Lines boxes = Boxes();
        ASSERT_FALSE(boxes.empty());
        EXPECT_EQ(boxes.back(), "ok " + c.refusal);
        EXPECT_EQ(Logs().size(), 4u) << "the run did not start: " << ::testing::PrintToString(Logs());
        EXPECT_EQ(State(IDC_FILENAME), "enabled visible " + c.name);
        EXPECT_EQ(fresh.FocusId(), IDC_FILENAME);
        EXPECT_EQ(std::distance(fs::directory_iterator(temp.Path()), fs::directory_iterator()), 1) << "only datei";
    }
}

// The field and the log show in full the file that the export writes: ".hxm" appended, the
// current folder of a name without one, the file that a link of the user's own names. A name of
// 255 bytes, as long as a file system takes, is written.
TEST_F(DialogRun, FieldAndLogShowTheFileThatIsWritten)
{
    ks_test::TempFolder temp("ks-dialog-written");
    const fs::path folder = fs::canonical(temp.Path());
    std::ofstream(folder / "wirklich.hxm") << "old archive";
    fs::create_symlink(folder / "wirklich.hxm", folder / "verweis.hxm");
    const std::string longest = std::string(251, 'n') + ".hxm";
    struct Case {
        std::string typed;
        std::string answers;
        fs::path written;
    };
    const Case cases[] = {
        {(folder / "Plan.hxm.bak").string(), "", folder / "Plan.hxm.bak.hxm"},
        {"nofolder", "", folder / "nofolder.hxm"},
        {"./sub/../Plan", "", folder / "Plan.hxm"},
        {(folder / "verweis.hxm").string(), "answer yes\n", folder / "wirklich.hxm"},
        {(folder / longest).string(), "", folder / longest},
    };
    fs::create_directory(folder / "sub");
    exporttest::InFolder inFolder(folder);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        transcript.clear();
        CKtXmlExportDlg fresh;
        Run("set 1004 " + c.typed + "\nclick 1006\n" + c.answers + "state\n", fresh);
        EXPECT_EQ(State(IDC_FILENAME), "enabled visible " + c.written.string());
        const Lines logs = Logs();
        EXPECT_NE(std::find(logs.begin(), logs.end(), "Exportdatei: " + c.written.string()), logs.end());
        EXPECT_EQ(logs.back(), "Datenexport erfolgreich fertiggestellt.");
        EXPECT_GT(fs::file_size(c.written), 100u) << "an archive";
    }
    EXPECT_TRUE(fs::is_symlink(folder / "verweis.hxm"));
}

// A file that this user may write, in a folder that takes no new file, is no refusal: the
// archive is written into it in place (the same file), whole. The user "nobody" with a file of
// its own in a folder of root's.
TEST(ExportTarget, WritableFileInAFolderThatTakesNoNewFileIsWrittenInPlace)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root: a file of the user nobody in a folder of root's";
    ks_test::TempFolder temp("ks-dialog-shut");
    const fs::path shut = temp.Path() / "geschlossen";
    const fs::path state = temp.Path() / "state";
    fs::create_directories(shut);
    fs::create_directories(state);
    ASSERT_EQ(chmod(temp.Path().c_str(), 0755), 0);
    ASSERT_EQ(chmod(shut.c_str(), 0755), 0);
    const fs::path file = shut / "Plan.hxm";
    std::ofstream(file) << "old archive";
    platform::file::testing::GiveTreeToNobody(file.string());
    platform::file::testing::GiveTreeToNobody(state.string());
    struct stat before {};
    ASSERT_EQ(stat(file.c_str(), &before), 0);
    const int result = platform::file::testing::RunAsNobody([&] {
        ::setenv("XDG_STATE_HOME", state.c_str(), 1);
        const ExportTarget checked = CheckExportTarget(file.string());
        if (!checked.refusal.empty() || checked.path != fs::canonical(file).string())
            return 1;
        try {
            platform::zip::CZipMemFile document;
            document.Write("<KeltoDataExchange/>", 20);
            platform::zip::CZipArchive archive;
            archive.Open(checked.path);
            archive.AddNewFile(document, "Export.xml");
            archive.Close();
        } catch (const std::exception&) {
            return 2;
        }
        return 0;
    });
    EXPECT_EQ(result, 0) << "1: refused, 2: not written, 100: no user nobody";
    struct stat after {};
    ASSERT_EQ(stat(file.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << "written in place";
    EXPECT_EQ(ks_test::ReadFile(file).substr(0, 2), "PK");
    EXPECT_EQ(std::distance(fs::directory_iterator(shut), fs::directory_iterator()), 1) << "nothing left beside it";
}

// A folder that this user may not write into takes no archive (it is made beside the file):
// refused before the walk. Checked as the user "nobody" when the tests run as root.
TEST(ExportTarget, FolderThatTakesNoNewFileIsRefused)
{
    ks_test::TempFolder temp("ks-dialog-shut");
    const fs::path shut = temp.Path() / "geschlossen";
    fs::create_directory(shut);
    ASSERT_EQ(chmod(shut.c_str(), 0555), 0);
    ASSERT_EQ(chmod(temp.Path().c_str(), 0755), 0);
    const std::string name = (shut / "Plan.hxm").string();
    const std::string expected = shut.string() + ": In dieses Verzeichnis darf keine neue Datei geschrieben werden. "
                                                 "Die Exportdatei kann dort nicht angelegt werden.";
    const auto check = [&] {
        const ExportTarget checked = CheckExportTarget(name);
        return checked.refusal == expected && checked.path.empty();
    };
    if (geteuid() != 0) {
        EXPECT_TRUE(check()) << CheckExportTarget(name).refusal;
        return;
    }
    EXPECT_EQ(platform::file::testing::RunAsNobody([&] { return check() ? 0 : 1; }), 0)
        << "1: another answer, 100: no user nobody";
    // The same folder writable again takes the archive.
    ASSERT_EQ(chmod(shut.c_str(), 0755), 0);
    const ExportTarget open = CheckExportTarget(name);
    EXPECT_EQ(open.refusal, "");
    EXPECT_EQ(open.path, fs::canonical(shut).string() + "/Plan.hxm");
}
