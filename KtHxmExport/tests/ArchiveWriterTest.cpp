// The archive's further files: the macro texts of macro windows and the 3D object files.
#include "KtHxmExport/ArchivePassword.h"
#include "KtHxmExport/ArchiveWriter.h"
#include "KtHxmExport/model/Window.h"
#include "KtHxmExport/tests/ExportTestSupport.h"
#include "platform/text/SystemErrorText.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

using namespace exporttest;

class ArchiveWriterTest : public SimHostTest {
protected:
    void SetUp() override
    {
        SimHostTest::SetUp();
        context.application = &application;
        target = folder / "Haus.hxm";
        context.fileName = target.string();
        project = BaseProject();
    }

    // Two walls of the first story with macro windows, a window without macro, one whose macro
    // test fails and one whose macro text fails (the windows after it still get their entries).
    void AddWindows()
    {
        auto& objects = project["objects"];
        objects["w1"] = {{"interface", "IWindow"}, {"ID", 7}, {"MacroWindow", true}, {"MacroText", {65, 35, 66, 0, 67}}};
        objects["w2"] = {{"interface", "IWindow"}, {"ID", 7}, {"MacroWindow", true}, {"MacroText", {"other"}}};
        objects["w3"] = {{"interface", "IWindow"}, {"ID", 8}, {"MacroWindow", false}, {"MacroText", {"no"}}};
        objects["w4"] = {{"interface", "IWindow"}, {"ID", 9}, {"MacroWindow", {{"fail", true}}}};
        objects["w5"] = {{"interface", "IWindow"}, {"ID", 10}, {"MacroWindow", true}, {"MacroText", {"Zeile 1#Zeile 2#"}}};
        objects["wall1"] = {{"interface", "IWall"}, {"ID", 1}, {"Windows", {"w1", "w2", "w3"}}};
        objects["w6"] = {{"interface", "IWindow"}, {"ID", 11}, {"MacroWindow", true}, {"MacroText", {{"fail", true}}}};
        objects["wall2"] = {{"interface", "IWall"}, {"ID", 2}, {"Windows", {"w4", nullptr, "w6", "w5"}}};
        objects["s1"]["Walls"] = {"wall1", "wall2"};
    }

    // A 3D object made from a constructor with the file name.
    void AddObject(const std::string& key, const std::string& file)
    {
        auto& objects = project["objects"];
        objects[key] = {{"interface", "IObject3D"}, {"ID", nextObjectId++}, {"ObjectConstructor", key + "c"}};
        objects[key + "c"] = {{"interface", "IObjectConstructor"}, {"FileName", file}};
    }

    int nextObjectId = 1; // every 3D object has an ID of its own, as the host gives them

    fs::path WriteObjectFile(const std::string& name)
    {
        const fs::path file = folder / name;
        std::ofstream(file, std::ios::binary) << "Q3X " << name;
        return file;
    }

    std::string Entry(const fs::path& file) { return file.string().substr(1); }

    fs::path target;
    json project;
    RecordingContext context;
};

TEST_F(ArchiveWriterTest, MacroWindowsGiveOneUnencryptedEntryPerIdBeforeExportXml)
{
    AddWindows();
    Serve(project);
    RunExport(context);
    ASSERT_EQ(ArchiveEntries(target), (std::vector<std::string>{"MW ID=7.kfx", "MW ID=10.kfx", "Export.xml"}))
        << context.LogText();
    EXPECT_FALSE(EntryEncrypted(target, "MW ID=7.kfx"));
    EXPECT_FALSE(EntryEncrypted(target, "MW ID=10.kfx"));
    EXPECT_TRUE(EntryEncrypted(target, "Export.xml"));
    EXPECT_EQ(ReadEntry(target, "MW ID=7.kfx").first, "A\nBC");
    EXPECT_EQ(ReadEntry(target, "MW ID=10.kfx").first, "Zeile 1\nZeile 2\n");
}

// A macro text that the host cannot give costs only that window's entry, and the log says once,
// after the macro step, that macro files were not found; with every text read it says nothing.
TEST_F(ArchiveWriterTest, UnreadableMacroTextsAreReportedOnceAfterTheMacroStep)
{
    struct Case {
        const char* what;
        std::function<void(json&)> change;
        std::vector<std::string> entries;
        bool reported;
    };
    const Case cases[] = {
        {"one unreadable text", [](json&) {}, {"MW ID=7.kfx", "MW ID=10.kfx", "Export.xml"}, true},
        {"two unreadable texts",
         [](json& objects) { objects["w5"]["MacroText"] = {{"fail", true}}; },
         {"MW ID=7.kfx", "Export.xml"},
         true},
        {"every text read",
         [](json& objects) { objects["wall2"]["Windows"] = {"w4", "w5"}; },
         {"MW ID=7.kfx", "MW ID=10.kfx", "Export.xml"},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        project = BaseProject();
        AddWindows();
        c.change(project["objects"]);
        Serve(project);
        context.log.clear();
        context.answers = {platform::win::IDYES};
        RunExport(context);
        EXPECT_EQ(ArchiveEntries(target), c.entries) << context.LogText();
        const auto saving = std::find(context.log.begin(), context.log.end(), "Speichere Exportdatei...");
        ASSERT_NE(saving, context.log.end()) << context.LogText();
        std::vector<std::string> expected = {"Speichere Exportdatei..."};
        if (c.reported)
            expected.insert(expected.end(), {"", "Makro-Dateien von Fenstern wurden nicht gefunden", ""});
        expected.insert(expected.end(), {"", "Datenexport erfolgreich fertiggestellt."});
        EXPECT_EQ(std::vector<std::string>(saving, context.log.end()), expected);
    }
}

TEST_F(ArchiveWriterTest, FailingWindowWalkIsLoggedAndExportXmlStillWritten)
{
    // The model walks read every window too, so a host that fails in the macro walk is one that
    // ends after the last object was written.
    AddWindows();
    Serve(project);
    RunExport(context);
    // The walk's last pump: the save pumps after it.
    const int lastPump = context.pumpsBeforeSave;
    context.pumps = 0;
    context.log.clear();
    context.answers = {platform::win::IDYES};
    context.onPump = [lastPump](int pump) {
        if (pump == lastPump)
            KELTOSIM(KeltoSim_EndHost)();
    };
    RunExport(context);
    EXPECT_EQ(ArchiveEntries(target), (std::vector<std::string>{"Export.xml"}));
    const auto macros = std::find(context.log.begin(), context.log.end(),
                                  "Makro-Dateien von Fenstern wurden nicht gefunden");
    ASSERT_NE(macros, context.log.end()) << context.LogText();
    EXPECT_EQ(*(macros - 1), "");
    EXPECT_EQ(*(macros + 1), "");
    EXPECT_EQ(context.log.back(), "Datenexport erfolgreich fertiggestellt.");
}

// Object files whose entry names a macro window or the document takes ("MW ID=7.kfx" in the
// current folder, in any case form) are left out with a log line; the macro entries and the document stay whole.
TEST_F(ArchiveWriterTest, ObjectFileCannotTakeTheNameOfAMacroEntryOrOfTheDocument)
{
    AddWindows();
    const fs::path a = WriteObjectFile("a.q3x");
    for (const char* name : {"MW ID=7.kfx", "MW ID=10.kfx", "MW ID=11.kfx", "Export.xml", "mw id=10.KFX"})
        WriteObjectFile(name);
    AddObject("o1", "MW ID=7.kfx");
    AddObject("o2", a.string());
    AddObject("o3", "./MW ID=10.kfx");
    AddObject("o4", "Export.xml");
    // The name of a macro window stays free also when its text cannot be read: the importing
    // application looks for the window's entry under that name.
    AddObject("o5", "MW ID=11.kfx");
    // Nor in another case form: a reader that ignores case would find the object file first.
    AddObject("o6", "mw id=10.KFX");
    project["objects"]["b1"]["Objects"] = {"o1", "o2", "o3", "o4", "o5", "o6"};
    Serve(project);
    context.storeObjectFiles = true;
    {
        InFolder inFolder(folder);
        RunExport(context);
    }

    EXPECT_EQ(ArchiveEntries(target),
              (std::vector<std::string>{Entry(a), "MW ID=7.kfx", "MW ID=10.kfx", "Export.xml"}))
        << context.LogText();
    EXPECT_EQ(ReadEntry(target, "MW ID=7.kfx").first, "A\nBC");
    EXPECT_EQ(ReadEntry(target, "MW ID=10.kfx").first, "Zeile 1\nZeile 2\n");
    EXPECT_NE(ReadEntry(target, "Export.xml", BuildArchivePassword()).first.find("<KeltoDataExchange>"),
              std::string::npos);
    const auto from = std::find(context.log.begin(), context.log.end(), "Speichere Q3X-Objekte:");
    ASSERT_NE(from, context.log.end()) << context.LogText();
    EXPECT_EQ(std::vector<std::string>(from + 2, from + 13),
              (std::vector<std::string>{"MW ID=7.kfx", "Übersprungen (Name im Archiv schon vergeben): MW ID=7.kfx",
                                        a.string(), "./MW ID=10.kfx",
                                        "Übersprungen (Name im Archiv schon vergeben): ./MW ID=10.kfx", "Export.xml",
                                        "Übersprungen (Name im Archiv schon vergeben): Export.xml", "MW ID=11.kfx",
                                        "Übersprungen (Name im Archiv schon vergeben): MW ID=11.kfx", "mw id=10.KFX",
                                        "Übersprungen (Name im Archiv schon vergeben): mw id=10.KFX"}));
    EXPECT_EQ(context.log.back(), "Datenexport erfolgreich fertiggestellt.");
}

TEST_F(ArchiveWriterTest, ReadMacroTextNamesTheEntryAndRefusesOtherWindows)
{
    AddWindows();
    Serve(project);
    IKelto kelto;
    kelto.AttachDispatch(application.m_lpDispatch, FALSE);
    IWall wall = kelto.GetBuildings().Item(1).GetStories().Item(1).GetWalls().Item(1);
    CKtWindow reader(IWindow(), nullptr, nullptr);
    std::string name;
    std::string text;
    EXPECT_TRUE(reader.ReadMacroText(wall.GetWindows().Item(1), name, text));
    EXPECT_EQ(name, "MW ID=7");
    EXPECT_EQ(text, "A#BC");
    name = text = "unchanged";
    EXPECT_FALSE(reader.ReadMacroText(wall.GetWindows().Item(3), name, text));
    EXPECT_FALSE(reader.ReadMacroText(IWindow(), name, text));
    EXPECT_EQ(name, "unchanged");
}

TEST_F(ArchiveWriterTest, ObjectFilesAreStoredOnceUnderRelativeNamesWhenAsked)
{
    const fs::path a = WriteObjectFile("a.q3x");
    const fs::path b = WriteObjectFile("b.q3x");
    WriteObjectFile("gruppe.q3x");
    AddObject("o1", a.string());
    AddObject("o2", b.string());
    AddObject("o4", a.string());
    AddObject("g1", (folder / "gruppe.q3x").string());
    AddObject("o3", "/tmp/../etc/passwd");
    AddObject("o5", folder.string() + "/./a.q3x");
    auto& objects = project["objects"];
    objects["g1"]["Group"] = true;
    objects["g1"]["SubObjects"] = {"o2", nullptr, "o4"};
    objects["b1"]["Objects"] = {"o1", "g1", "o3"};
    objects["b2"]["Objects"] = {"o5"};
    Serve(project);

    context.storeObjectFiles = true;
    RunExport(context);
    EXPECT_EQ(ArchiveEntries(target), (std::vector<std::string>{Entry(a), Entry(b), "Export.xml"}));
    // The group's empty member slot is left out without a box, as the walks left it out.
    for (const auto& [text, type] : context.boxes)
        EXPECT_NE(text, "invalid");
    EXPECT_FALSE(EntryEncrypted(target, Entry(a)));
    EXPECT_EQ(ReadEntry(target, Entry(b)).first, "Q3X b.q3x");
    const auto from = std::find(context.log.begin(), context.log.end(), "Speichere Q3X-Objekte:");
    ASSERT_NE(from, context.log.end());
    // A second path to a name already in the archive is left out and says so.
    EXPECT_EQ(std::vector<std::string>(from - 1, from + 8),
              (std::vector<std::string>{"", "Speichere Q3X-Objekte:", "", a.string(), b.string(),
                                        "/tmp/../etc/passwd",
                                        "Übersprungen (Pfad außerhalb des Archivs): /tmp/../etc/passwd",
                                        folder.string() + "/./a.q3x",
                                        "Übersprungen (Name im Archiv schon vergeben): " + folder.string() +
                                            "/./a.q3x"}));

    // Without the check box no object file is stored and nothing is logged about them.
    context.storeObjectFiles = false;
    context.log.clear();
    context.answers = {platform::win::IDYES};
    RunExport(context);
    EXPECT_EQ(ArchiveEntries(target), (std::vector<std::string>{"Export.xml"}));
    EXPECT_FALSE(context.LogHas("Speichere Q3X-Objekte:"));
}

// Only regular object files are read: a named pipe (which would block the run for good), a folder
// or a device fails the archive as a missing file does, the log says why, and the old file stays.
TEST_F(ArchiveWriterTest, ObjectFileThatIsMissingOrNoRegularFileFailsTheArchiveAndKeepsTheOldFile)
{
    const fs::path pipe = folder / "rohr.q3x";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    fs::create_directory(folder / "ordner.q3x");
    const std::pair<std::string, std::string> cases[] = {
        {(folder / "fehlt.q3x").string(), "kann nicht gelesen werden: " + platform::text::SystemErrorText(ENOENT)},
        {pipe.string(), "kann nicht gelesen werden: Sie ist keine reguläre Datei"},
        {(folder / "ordner.q3x").string(), "kann nicht gelesen werden: Sie ist keine reguläre Datei"},
        {"/dev/zero", "kann nicht gelesen werden: Sie ist keine reguläre Datei"},
    };
    context.storeObjectFiles = true;
    for (const auto& [file, reason] : cases) {
        SCOPED_TRACE(file);
        AddObject("o1", file);
        project["objects"]["b1"]["Objects"] = {"o1"};
        Serve(project);
        std::ofstream(target, std::ios::binary) << "old archive";
        context.application = &application;
        context.log.clear();
        context.boxes.clear();
        context.answers = {platform::win::IDYES};
        RunExport(context);
        EXPECT_EQ(ReadFile(target), "old archive");
        ASSERT_GE(context.log.size(), 2u);
        EXPECT_EQ(context.log[context.log.size() - 2], "Dateispeicherung ist fehlgeschlagen!");
        EXPECT_TRUE(context.log.back().starts_with("Ursache: ")) << context.log.back();
        EXPECT_NE(context.log.back().find(file), std::string::npos) << context.log.back();
        EXPECT_NE(context.log.back().find(reason), std::string::npos) << context.log.back();
        ASSERT_EQ(context.boxes.size(), 2u);
        EXPECT_EQ(context.boxes[1].first, "Dateispeicherung ist fehlgeschlagen!");
    }
}

TEST_F(ArchiveWriterTest, ListObjectFilesKeepsNamesThatDifferInCase)
{
    AddObject("o1", "/objekte/Stuhl.q3x");
    AddObject("o2", "/objekte/stuhl.q3x");
    AddObject("o3", "/objekte/Stuhl.q3x");
    project["objects"]["b2"]["Objects"] = {"o1", "o2", "o3"};
    Serve(project);
    std::vector<std::string> files = {"left over"};
    EXPECT_TRUE(ListObjectFiles(&application, files));
    EXPECT_EQ(files, (std::vector<std::string>{"/objekte/Stuhl.q3x", "/objekte/stuhl.q3x"}));
    EXPECT_FALSE(ListObjectFiles(nullptr, files));

    project["objects"]["kelto"]["Buildings"] = {{"fail", true}};
    Serve(project);
    EXPECT_FALSE(ListObjectFiles(&application, files));
}

TEST_F(ArchiveWriterTest, GroupThatContainsItselfEndsTheListing)
{
    AddObject("o1", "/objekte/Tisch.q3x");
    AddObject("g1", "/objekte/gruppe.q3x");
    auto& objects = project["objects"];
    objects["g1"]["Group"] = true;
    objects["g1"]["SubObjects"] = {"o1", "g1"};
    objects["b1"]["Objects"] = {"g1"};
    Serve(project);
    std::vector<std::string> files;
    EXPECT_TRUE(ListObjectFiles(&application, files));
    EXPECT_EQ(files, (std::vector<std::string>{"/objekte/Tisch.q3x"}));
}

} // namespace
