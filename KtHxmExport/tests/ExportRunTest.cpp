// The export run: the checks of the file name, the document header, the archive and its
// entries, and every way a run ends (cancel, a host that ends, a file that cannot be written).
#include "KSXML/XML_DOMUtilities.h"
#include "KtHxmExport/ArchivePassword.h"
#include "KtHxmExport/ExportPaths.h"
#include "KtHxmExport/ExportRun.h"
#include "KtHxmExport/model/DocumentText.h"
#include "KtHxmExport/tests/ExportTestSupport.h"
#include "platform/file/testing/OtherUser.h"
#include "platform/text/SystemErrorText.h"

#include <gtest/gtest.h>
#include <xercesc/util/OutOfMemoryException.hpp>

#include <functional>
#include <new>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <optional>

namespace {

using namespace exporttest;
using namespace platform::win;

TEST(ExportFileName, ArchiveExtensionIsAppendedUnlessPresentInAnyCase)
{
    const std::pair<const char*, const char*> cases[] = {
        {"Plan", "Plan.hxm"},
        {"Plan.HXM", "Plan.HXM"},
        {"Plan.Hxm", "Plan.Hxm"},
        {"Plan.xml", "Plan.xml.hxm"},
        {"Plan.hxm.bak", "Plan.hxm.bak.hxm"},
        {"/a/b/.hxm", "/a/b/.hxm"},
        {"hx", "hx.hxm"},
    };
    for (const auto& [name, expected] : cases)
        EXPECT_EQ(WithArchiveExtension(name), expected) << name;
}

TEST(ExportFileName, FolderIsTheNameWithoutItsLastPart)
{
    const std::pair<const char*, const char*> cases[] = {
        {"/home/a/Plan.hxm", "/home/a"}, {"/Plan.hxm", "/"}, {"Plan.hxm", ""},
        {"sub/Plan.hxm", "sub"},         {"a/b/", "a/b"},
        // A backslash is a character of a name, as for every program of the system.
        {"sub\\Plan.hxm", ""},          {"a\\b/c\\d.hxm", "a\\b"},
    };
    for (const auto& [name, expected] : cases)
        EXPECT_EQ(FolderOfPath(name), expected) << name;
}

TEST(ExportBytes, OnlyControlBytesOtherThanTabLineFeedAndReturnBecomeBlanks)
{
    std::string all;
    for (int byte = 1; byte < 256; ++byte)
        all.push_back(static_cast<char>(byte));
    std::string cleaned = all;
    CleanControlBytes(cleaned.data(), cleaned.size());
    for (size_t i = 0; i < all.size(); ++i) {
        const unsigned char byte = static_cast<unsigned char>(all[i]);
        const bool blank = byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r';
        EXPECT_EQ(cleaned[i], blank ? ' ' : all[i]) << "byte " << int(byte);
    }
    EXPECT_TRUE(HasControlBytes("a\x0b"));
    EXPECT_FALSE(HasControlBytes("a\tb\r\nü"));
    std::string withNul("a\0b", 3);
    CleanControlBytes(withNul.data(), withNul.size());
    EXPECT_EQ(withNul, std::string("a\0b", 3));

    // Host texts lose U+FFFE and U+FFFF as well, and a NUL (which would end the text) becomes a
    // blank; cut sequences at the end are left alone.
    using namespace std::string_literals;
    const std::pair<std::string, std::string> texts[] = {
        {"\uFFFF", " "}, {"a\uFFFE\uFFFFb\x0b", "a  b "}, {"\uFFFD\uEFBF", "\uFFFD\uEFBF"},
        {"x\xEF\xBF", "x\xEF\xBF"}, {"\xEF\xBF\xBF\xBE", " \xBE"}, {"", ""},
        {"before\0after"s, "before after"}, {"\0\0"s, "  "}, {"a\0\x01\uFFFF"s, "a   "}};
    for (const auto& [text, expected] : texts) {
        std::string cleanedText = text;
        CleanDocumentText(cleanedText);
        EXPECT_EQ(cleanedText, expected) << text;
        EXPECT_EQ(NeedsDocumentCleaning(text), text != expected) << text;
    }
}

class CreateFolderPathTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = fs::temp_directory_path() / ("ks-folders-" + std::to_string(getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }
    fs::path folder;
};

TEST_F(CreateFolderPathTest, CreatesEveryMissingLevel)
{
    EXPECT_TRUE(CreateFolderPath((folder / "a/b/c").string()));
    EXPECT_TRUE(fs::is_directory(folder / "a/b/c"));
    EXPECT_TRUE(CreateFolderPath((folder / "a/b/c").string())); // all there already
    EXPECT_TRUE(CreateFolderPath(folder.string() + "/x\\y/"));
    EXPECT_TRUE(fs::is_directory(folder / "x\\y"));
    EXPECT_FALSE(fs::exists(folder / "x"));
    EXPECT_TRUE(CreateFolderPath(folder.string() + "//d"));
    EXPECT_TRUE(fs::is_directory(folder / "d"));
}

TEST_F(CreateFolderPathTest, FailsForAnEmptyPathAndBelowAFile)
{
    std::ofstream(folder / "file") << "x";
    EXPECT_FALSE(CreateFolderPath(""));
    EXPECT_FALSE(CreateFolderPath((folder / "file/sub").string()));
    EXPECT_FALSE(fs::exists(folder / "file/sub"));
}

class ExportRunTest : public SimHostTest {
protected:
    void SetUp() override
    {
        SimHostTest::SetUp();
        context.application = &application;
        target = folder / "out" / "Haus.hxm";
        fs::create_directories(target.parent_path());
        context.fileName = (target.parent_path() / "Haus").string();
    }
    std::string Password() { return BuildArchivePassword(); }
    // The document of the archive's "Export.xml".
    std::string ExportXml() { return ReadEntry(target, "Export.xml", Password()).first; }
    std::vector<std::string> LogFrom(const std::string& line) const
    {
        auto from = std::find(context.log.begin(), context.log.end(), line);
        return std::vector<std::string>(from, context.log.end());
    }
    void WriteOldFile() { std::ofstream(target, std::ios::binary) << "old archive"; }

    fs::path target;
    RecordingContext context;
};

TEST_F(ExportRunTest, WritesTheArchiveWithHeaderAndLogsEveryStep)
{
    json project = BaseProject();
    project["objects"]["kelto"]["ProgramName"] = "Kelto\x01Pro";
    project["objects"]["d1"]["Remark"] = "Tab\tund\x0bVT";
    Serve(project);
    RunExport(context);

    ASSERT_TRUE(fs::exists(target)) << context.LogText();
    EXPECT_EQ(ArchiveEntries(target), (std::vector<std::string>{"Export.xml"}));
    EXPECT_TRUE(EntryEncrypted(target, "Export.xml"));
    EXPECT_NE(ReadEntry(target, "Export.xml", "wrong").second, 0);

    const std::string xml = ExportXml();
    XML_DOMDocument document;
    XML_DOMUtilities::getUtilities(0)->parseText(xml.data(), xml.size(), document);
    const XML_DOMElement root = document.getDocumentElement();
    ASSERT_FALSE(root.isNull()) << xml.substr(0, 300);
    EXPECT_EQ(ChildNames(root), (std::vector<std::string>{"XMLExportVersion", "KeltoVersion", "IKelto"}));
    EXPECT_EQ(Outline(FindElement(document, "XMLExportVersion")), "XMLExportVersion(Version=13.0.2.0)");
    EXPECT_EQ(Outline(FindElement(document, "KeltoVersion")),
              "KeltoVersion(Name=Kelto Pro Number=524289 HiWord=8 LoWord=1)");
    EXPECT_NE(xml.find("<Remark>Tab\tund VT</Remark>"), std::string::npos);

    EXPECT_EQ(context.busy, (std::vector<bool>{true, false}));
    EXPECT_EQ(context.range, std::make_pair(0, 12));
    EXPECT_EQ(context.progressPosition, 0);
    EXPECT_TRUE(context.boxes.empty());
    EXPECT_EQ(LogFrom("Gesamtanzahl der Objekte: 10").size(), 18u) << context.LogText();
    EXPECT_EQ(LogFrom("Starte Datenausgabe..."),
              (std::vector<std::string>{"Starte Datenausgabe...", "", "Exportiere Gebäude - erfolgreich",
                                        "Exportiere Geschoss - erfolgreich", "Exportiere Schornstein - erfolgreich",
                                        "Exportiere Geschoss - erfolgreich", "Exportiere Geschoss - erfolgreich",
                                        "Exportiere Gebäude - erfolgreich", "Exportiere Geschoss - erfolgreich",
                                        "Exportiere Geschoss - erfolgreich", "Exportiere Geschoss - erfolgreich",
                                        "Exportiere Wohnung - erfolgreich", "", "Speichere Exportdatei...", "",
                                        "Datenexport erfolgreich fertiggestellt."}));
}

// A name whose last part is empty, "." or ".." names no file (with the extension it would write a
// hidden ".hxm", "..hxm" or "...hxm" into the folder): it is refused like an empty name.
TEST_F(ExportRunTest, NameWithoutAFilePartAsksForOneAndFocusesTheField)
{
    Serve(BaseProject());
    const std::string sub = (folder / "sub").string();
    fs::create_directories(sub);
    std::optional<InFolder> inSub(std::in_place, sub);
    for (const std::string& name : {std::string(), sub + "/", std::string("/"), std::string("."), std::string(".."),
                                    sub + "/.", sub + "/..", std::string("./")}) {
        SCOPED_TRACE(name);
        context.fileName = name;
        context.boxes.clear();
        context.fileNameFocused = false;
        RunExport(context);
        ASSERT_EQ(context.boxes.size(), 1u);
        EXPECT_EQ(context.boxes[0].first, "Bitte geben Sie den Dateinamen der Exportdatei an.");
        EXPECT_EQ(context.boxes[0].second, MB_OK | MB_ICONEXCLAMATION);
        EXPECT_TRUE(context.fileNameFocused);
        EXPECT_TRUE(context.busy.empty());
    }
    inSub.reset();
    EXPECT_TRUE(fs::is_empty(sub));
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 3) << "out, sub, project.json";
}

// On Linux a backslash is an ordinary character of a file name: "a\b.hxm" is one file in the
// folder, and no folder "a" is asked for or made.
TEST_F(ExportRunTest, BackslashIsACharacterOfTheTargetName)
{
    Serve(BaseProject());
    {
        InFolder inFolder(folder);
        context.fileName = "a\\b";
        RunExport(context);
    }
    EXPECT_TRUE(context.boxes.empty()) << context.boxes.front().first;
    EXPECT_EQ(ArchiveEntries(folder / "a\\b.hxm"), (std::vector<std::string>{"Export.xml"}));
    EXPECT_FALSE(fs::exists(folder / "a"));
    EXPECT_EQ(context.log.back(), "Datenexport erfolgreich fertiggestellt.");
}

TEST_F(ExportRunTest, ExistingFileIsReplacedOnlyWhenTheUserSaysYes)
{
    Serve(BaseProject());
    WriteOldFile();
    context.answers = {IDNO};
    RunExport(context);
    EXPECT_EQ(ReadFile(target), "old archive");
    ASSERT_EQ(context.boxes.size(), 1u);
    EXPECT_EQ(context.boxes[0].second, MB_YESNO | MB_ICONQUESTION);
    EXPECT_TRUE(context.busy.empty());

    context.answers = {IDYES};
    RunExport(context);
    EXPECT_EQ(ArchiveEntries(target), (std::vector<std::string>{"Export.xml"}));
}

// The run tells how it ended: the program's exit code follows it. A question answered with no
// withdraws the export; a refusal or a failed run did not write the archive.
TEST_F(ExportRunTest, TheOutcomeTellsWhetherTheArchiveWasWritten)
{
    Serve(BaseProject());
    struct Case {
        const char* what;
        std::function<void()> prepare;
        ExportOutcome outcome;
    };
    const Case cases[] = {
        {"written", [] {}, ExportOutcome::Written},
        {"no to the overwrite question", [this] { context.answers = {IDNO}; }, ExportOutcome::Withdrawn},
        {"cancel to the folder question",
         [this] {
             context.fileName = (folder / "neu" / "Plan").string();
             context.answers = {IDCANCEL};
         },
         ExportOutcome::Withdrawn},
        {"a folder as the target",
         [this] {
             fs::create_directories(folder / "Ordner.hxm");
             context.fileName = (folder / "Ordner.hxm").string();
         },
         ExportOutcome::NotWritten},
        {"no file name", [this] { context.fileName.clear(); }, ExportOutcome::NotWritten},
        {"cancelled during the walk",
         [this] {
             context.answers = {IDYES};
             context.onPump = [this](int) { context.cancel = true; };
         },
         ExportOutcome::NotWritten},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        context.fileName = (target.parent_path() / "Haus").string();
        context.answers.clear();
        context.onPump = nullptr;
        c.prepare();
        EXPECT_EQ(RunExport(context), c.outcome);
    }
}

// Saving takes no walk: it moves the bar through the save and pumps all the way, and takes the
// cancel button away first (a cancel cannot act once the document is complete).
TEST_F(ExportRunTest, TheSaveMovesTheBarAndPumpsUntilTheArchiveIsWritten)
{
    Serve(BaseProject());
    ASSERT_EQ(RunExport(context), ExportOutcome::Written);
    EXPECT_EQ(context.savesBegun, 1);
    EXPECT_GE(context.pumps - context.pumpsBeforeSave, 3) << "pumps while saving";
    ASSERT_FALSE(context.saveProgress.empty());
    EXPECT_TRUE(std::is_sorted(context.saveProgress.begin(), context.saveProgress.end()));
    EXPECT_EQ(context.saveProgress.back(), CKtExportContext::kSaveSteps);
    EXPECT_EQ(context.progressResets, 1);
}

TEST_F(ExportRunTest, MissingFolderIsCreatedOnYesAndLeftOnCancel)
{
    Serve(BaseProject());
    const fs::path nested = folder / "neu" / "tief";
    context.fileName = (nested / "Plan.xml").string();

    context.answers = {IDCANCEL};
    RunExport(context);
    EXPECT_FALSE(fs::exists(folder / "neu"));
    ASSERT_EQ(context.boxes.size(), 1u);
    EXPECT_EQ(context.boxes[0].first,
              "Das gewählte Verzeichnis existiert nicht. Soll es jetzt angelegt werden ?");
    EXPECT_EQ(context.boxes[0].second, MB_YESNOCANCEL | MB_ICONEXCLAMATION);

    context.answers = {IDYES};
    RunExport(context);
    EXPECT_EQ(ArchiveEntries(nested / "Plan.xml.hxm"), (std::vector<std::string>{"Export.xml"}));
}

TEST_F(ExportRunTest, FolderThatCannotBeCreatedIsReported)
{
    Serve(BaseProject());
    std::ofstream(folder / "datei") << "x";
    context.fileName = (folder / "datei" / "sub" / "Plan.hxm").string();
    context.answers = {IDYES};
    RunExport(context);
    ASSERT_EQ(context.boxes.size(), 2u);
    EXPECT_EQ(context.boxes[1].first, "Das gewählte Verzeichnis konnte nicht erstellt werden.");
    EXPECT_EQ(context.boxes[1].second, MB_OK | MB_ICONSTOP);
    EXPECT_TRUE(context.busy.empty());
}

// Every failed save says why in the log, as a failed host call does, and leaves what was there:
// here the folder of the target goes while the project is walked.
TEST_F(ExportRunTest, FailedSaveKeepsTheOldFileAndLogsTheCause)
{
    Serve(BaseProject());
    const fs::path gone = folder / "weg";
    fs::create_directories(gone);
    context.fileName = (gone / "Plan.hxm").string();
    context.onPump = [&gone](int pump) {
        if (pump == 16)
            fs::remove_all(gone);
    };
    RunExport(context);
    ASSERT_EQ(context.boxes.size(), 1u);
    EXPECT_EQ(context.boxes.back().first, "Dateispeicherung ist fehlgeschlagen!");
    EXPECT_EQ(context.boxes.back().second, MB_OK | MB_ICONSTOP);
    const std::vector<std::string> tail = LogFrom("Speichere Exportdatei...");
    ASSERT_EQ(tail.size(), 4u) << context.LogText();
    EXPECT_EQ(std::vector<std::string>(tail.begin(), tail.begin() + 3),
              (std::vector<std::string>{"Speichere Exportdatei...", "", "Dateispeicherung ist fehlgeschlagen!"}));
    EXPECT_TRUE(tail[3].starts_with("Ursache: ")) << tail[3];
    EXPECT_NE(tail[3].find(platform::text::SystemErrorText(ENOENT)), std::string::npos) << tail[3];
    EXPECT_EQ(context.busy, (std::vector<bool>{true, false}));
    EXPECT_FALSE(fs::exists(gone));
    // Nothing is left beside the targets.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 2) << "out, project.json";
}

// A file at the name that can never be replaced - a folder, a named pipe, a device, a symbolic
// link that another user placed - is refused before the run with the reason, and nothing changes.
TEST_F(ExportRunTest, TargetThatCannotBeReplacedIsRefusedBeforeTheRun)
{
    Serve(BaseProject());
    const fs::path out = target.parent_path();
    fs::create_directory(out / "Ordner.hxm");
    ASSERT_EQ(mkfifo((out / "Rohr.hxm").c_str(), 0600), 0);
    fs::create_symlink("/dev/null", out / "Geraet.hxm");
    std::ofstream(out / "fremd-ziel") << "not yours";
    fs::create_symlink(out / "fremd-ziel", out / "Fremd.hxm");
    const bool foreignLink = lchown((out / "Fremd.hxm").c_str(), 65534, 65534) == 0 && getuid() != 65534;
    struct Case {
        const char* name;
        const char* reason;
    };
    std::vector<Case> cases = {
        {"Ordner.hxm", " ist ein Verzeichnis. Bitte geben Sie den Namen einer Datei an."},
        {"Rohr", " ist keine gewöhnliche Datei (sondern etwa eine Pipe oder ein Gerät) und wird nicht ersetzt."},
        {"Geraet", " ist keine gewöhnliche Datei (sondern etwa eine Pipe oder ein Gerät) und wird nicht ersetzt."},
    };
    if (foreignLink)
        cases.push_back({"Fremd", " ist ein symbolischer Link eines anderen Benutzers. Ihm wird nicht gefolgt, nichts wird ersetzt."});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        context.fileName = (out / c.name).string();
        context.boxes.clear();
        context.fileNameFocused = false;
        RunExport(context);
        const std::string shown = WithArchiveExtension(context.fileName);
        ASSERT_EQ(context.boxes.size(), 1u);
        EXPECT_EQ(context.boxes[0].first, shown + c.reason);
        EXPECT_EQ(context.boxes[0].second, MB_OK | MB_ICONSTOP);
        EXPECT_TRUE(context.fileNameFocused);
        EXPECT_TRUE(context.busy.empty()) << "the run did not start";
    }
    EXPECT_TRUE(fs::is_empty(out / "Ordner.hxm"));
    EXPECT_TRUE(fs::is_fifo(out / "Rohr.hxm"));
    EXPECT_TRUE(fs::is_symlink(out / "Geraet.hxm"));
    EXPECT_EQ(ReadFile(out / "fremd-ziel"), "not yours");
    EXPECT_TRUE(fs::is_symlink(out / "Fremd.hxm"));
    EXPECT_EQ(std::distance(fs::directory_iterator(out), fs::directory_iterator()), 5) << "nothing added";
    if (!foreignLink)
        GTEST_SKIP() << "another user's link needs root (lchown)";
}

// A target that is refused for another reason than a link is refused with that reason: another
// user's file planted in a shared folder (mode 1777), and a name in a folder this user may not
// search (checked as the user "nobody" in a child process).
TEST_F(ExportRunTest, TargetAmongOtherUsersIsRefusedWithTheTrueReason)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "files of another user are made with chown (root)";
    Serve(BaseProject());
    const fs::path out = target.parent_path();
    const fs::path shared = out / "geteilt";
    fs::create_directory(shared);
    ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
    const fs::path planted = shared / "Plan.hxm";
    std::ofstream(planted) << "planted";
    ASSERT_EQ(chown(planted.c_str(), 65534, 65534), 0);
    ASSERT_EQ(chmod(planted.c_str(), 0666), 0);
    context.fileName = planted.string();
    RunExport(context);
    ASSERT_EQ(context.boxes.size(), 1u);
    EXPECT_EQ(context.boxes[0].first, planted.string() + " gehört einem anderen Benutzer und liegt in einem "
                                                         "Verzeichnis, in das alle schreiben dürfen. Die Datei wird nicht ersetzt.");
    EXPECT_TRUE(context.busy.empty()) << "the run did not start";
    EXPECT_EQ(ReadFile(planted), "planted");
    EXPECT_EQ(std::distance(fs::directory_iterator(shared), fs::directory_iterator()), 1);

    const fs::path closed = out / "geschlossen";
    fs::create_directory(closed);
    ASSERT_EQ(chmod(closed.c_str(), 0700), 0);
    for (fs::path open = out; open != folder.parent_path(); open = open.parent_path())
        ASSERT_EQ(chmod(open.c_str(), 0755), 0);
    context.fileName = (closed / "Plan.hxm").string();
    context.boxes.clear();
    const int result = platform::file::testing::RunAsNobody([&] {
        RunExport(context);
        const std::string expected = context.fileName + ": Ein Verzeichnis im Pfad darf nicht "
                                                        "durchsucht werden. Nichts wird ersetzt.";
        return context.boxes.size() != 1 ? 1 : context.boxes[0].first != expected ? 2 : !context.busy.empty() ? 3 : 0;
    });
    EXPECT_EQ(result, 0) << "1 no box, 2 another reason, 3 the run started, 100 no user nobody";
    EXPECT_TRUE(fs::is_empty(closed));
}

// A file that this user may not write (read-only, here the user's own 0444 file in a folder the
// user may write) is refused before the run with that reason, also through a link of the user's
// own, and without the question whether to overwrite it. Root may write any file: the question
// is asked and the file replaced. Checked as the user "nobody" when the tests run as root.
TEST_F(ExportRunTest, ReadOnlyTargetIsRefusedBeforeTheRun)
{
    Serve(BaseProject());
    const fs::path out = target.parent_path();
    WriteOldFile();
    ASSERT_EQ(chmod(target.c_str(), 0444), 0);
    fs::create_symlink(target, out / "Verweis.hxm");
    // 0 when both names are refused with the reason before anything else happened, else the
    // number of the first name that was not.
    const auto refused = [&] {
        int number = 0;
        for (const fs::path& name : {target, out / "Verweis.hxm"}) {
            ++number;
            context.fileName = name.string();
            context.boxes.clear();
            RunExport(context);
            const std::string reason =
                name.string() + " ist schreibgeschützt: Sie dürfen die Datei nicht ändern. Sie wird nicht ersetzt.";
            if (context.boxes.size() != 1 || context.boxes[0].first != reason ||
                context.boxes[0].second != (MB_OK | MB_ICONSTOP) || !context.busy.empty() ||
                CheckExportTarget(name.string()).refusal != reason)
                return number;
        }
        return 0;
    };
    if (geteuid() != 0) {
        EXPECT_EQ(refused(), 0);
    } else {
        for (fs::path open = out; open != folder.parent_path(); open = open.parent_path())
            ASSERT_EQ(chmod(open.c_str(), 0755), 0);
        ASSERT_EQ(chown(out.c_str(), 65534, 65534), 0);
        ASSERT_EQ(chown(target.c_str(), 65534, 65534), 0);
        ASSERT_EQ(lchown((out / "Verweis.hxm").c_str(), 65534, 65534), 0);
        std::fflush(nullptr);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            if (setresgid(65534, 65534, 65534) != 0 || setresuid(65534, 65534, 65534) != 0)
                _exit(100);
            _exit(refused());
        }
        int status = 0;
        waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << "exit code " << WEXITSTATUS(status) << ": the name that was not refused so (100: no user nobody)";
        EXPECT_EQ(ReadFile(target), "old archive");

        context.fileName = target.string();
        context.boxes.clear();
        context.answers = {IDYES};
        RunExport(context);
        ASSERT_EQ(context.boxes.size(), 1u);
        EXPECT_EQ(context.boxes[0].first, "Die Datei existiert bereits. Wollen Sie sie überschreiben ?");
        EXPECT_EQ(ArchiveEntries(target), (std::vector<std::string>{"Export.xml"}));
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(out), fs::directory_iterator()), 2) << "nothing added";
}

// A link of the user's own that leads nowhere names no existing file: no question is asked, and
// the archive is written where the link points while the link stays.
TEST_F(ExportRunTest, DanglingLinkOfTheUsersOwnAsksNoQuestion)
{
    Serve(BaseProject());
    const fs::path named = folder / "neu.hxm";
    fs::create_symlink(named, target);
    context.answers = {IDNO};
    RunExport(context);
    EXPECT_TRUE(context.boxes.empty()) << context.boxes.front().first;
    EXPECT_TRUE(fs::is_symlink(target));
    EXPECT_EQ(ArchiveEntries(named), (std::vector<std::string>{"Export.xml"}));
}

// A symbolic link of the user's own is followed: the question names the file it points to, and
// that file becomes the archive while the link stays.
TEST_F(ExportRunTest, OverwriteQuestionNamesTheFileALinkPointsTo)
{
    Serve(BaseProject());
    const fs::path real = folder / "wirklich.hxm";
    std::ofstream(real) << "old archive";
    fs::create_symlink(real, target);
    context.answers = {IDNO};
    RunExport(context);
    ASSERT_EQ(context.boxes.size(), 1u);
    EXPECT_EQ(context.boxes[0].first, "Die Datei existiert bereits. Wollen Sie sie überschreiben ?\n\n"
                                      "Ersetzt wird die Datei " + real.string() + ".");
    EXPECT_EQ(ReadFile(real), "old archive");

    context.answers = {IDYES};
    RunExport(context);
    EXPECT_TRUE(fs::is_symlink(target));
    EXPECT_EQ(ArchiveEntries(real), (std::vector<std::string>{"Export.xml"}));

    // A plain file is asked about in the question's own words.
    fs::remove(target);
    WriteOldFile();
    context.boxes.clear();
    context.answers = {IDNO};
    RunExport(context);
    ASSERT_EQ(context.boxes.size(), 1u);
    EXPECT_EQ(context.boxes[0].first, "Die Datei existiert bereits. Wollen Sie sie überschreiben ?");
}

TEST_F(ExportRunTest, NameWithoutFolderIsWrittenToTheCurrentFolder)
{
    Serve(BaseProject());
    {
        InFolder inFolder(target.parent_path());
        context.fileName = "Nur.hxm";
        RunExport(context);
    }
    EXPECT_TRUE(context.boxes.empty());
    EXPECT_EQ(ArchiveEntries(target.parent_path() / "Nur.hxm"), (std::vector<std::string>{"Export.xml"}));
}

TEST_F(ExportRunTest, CancelDuringTheExportWalkWritesNoFile)
{
    Serve(BaseProject());
    WriteOldFile();
    context.answers = {IDYES};
    // The analysis pumps 12 times; the export walk's fourth object sees the flag.
    context.onPump = [this](int pump) {
        if (pump == 16)
            context.cancel = true;
    };
    RunExport(context);
    EXPECT_EQ(ReadFile(target), "old archive");
    EXPECT_EQ(std::vector<std::string>(context.log.end() - 2, context.log.end()),
              (std::vector<std::string>{"", "Datenexport wurde abgebrochen."}));
    EXPECT_FALSE(context.cancel);
    EXPECT_EQ(context.busy, (std::vector<bool>{true, false}));
    EXPECT_EQ(context.progressPosition, 0);
    EXPECT_EQ(std::distance(fs::directory_iterator(target.parent_path()), fs::directory_iterator()), 1);
}

TEST_F(ExportRunTest, CancelDuringTheAnalysisEndsTheRunQuietly)
{
    Serve(BaseProject());
    context.onPump = [this](int pump) {
        if (pump == 3)
            context.cancel = true;
    };
    RunExport(context);
    EXPECT_FALSE(fs::exists(target));
    EXPECT_EQ(context.log.back(), "Analyse des Projekts wurde abgebrochen.");
    EXPECT_FALSE(context.cancel);
    EXPECT_EQ(context.busy, (std::vector<bool>{true, false}));
}

TEST_F(ExportRunTest, HostEndingDuringTheWalkLeavesTheOldFileAndAUsableDialog)
{
    Serve(BaseProject());
    WriteOldFile();
    context.answers = {IDYES, IDYES};
    context.onPump = [](int pump) {
        if (pump == 18)
            KELTOSIM(KeltoSim_EndHost)();
    };
    RunExport(context);
    EXPECT_EQ(ReadFile(target), "old archive");
    ASSERT_GE(context.log.size(), 3u);
    EXPECT_EQ(context.log[context.log.size() - 3], "");
    EXPECT_EQ(context.log[context.log.size() - 2], "Datenexport wurde abgebrochen.");
    EXPECT_EQ(context.log.back().rfind("Ursache: ", 0), 0u) << context.log.back();
    EXPECT_EQ(context.busy, (std::vector<bool>{true, false}));
    EXPECT_EQ(context.progressPosition, 0);
    EXPECT_GE(context.progressResets, 1);

    // A second run against the ended host ends the same way.
    context.onPump = nullptr;
    context.log.clear();
    RunExport(context);
    EXPECT_EQ(context.log.back().rfind("Ursache: ", 0), 0u);
    EXPECT_EQ(ReadFile(target), "old archive");
    EXPECT_EQ(context.busy, (std::vector<bool>{true, false, true, false}));
}

// A failure that ends the export walk while objects are on the walks' paths - a group whose
// member cannot make its element, a terrain whose sub-terrain cannot - leaves the tree, whose
// objects leave the paths as they go, before the run's state goes (the address sanitizer build
// sees any use of the state after it).
TEST_F(ExportRunTest, AFailureInsideANestedWalkEndsTheRunCleanly)
{
    struct Case {
        const char* what;
        std::function<void(json& objects)> nest;
    };
    const Case cases[] = {
        {"group member",
         [](json& objects) {
             objects["g"] = {{"interface", "IObject3D"}, {"ID", 7}, {"Group", true}, {"SubObjects", {"m"}}};
             objects["m"] = {{"interface", "IObject3D"}, {"ID", {{"fail", "Mitglied kaputt"}}}};
             objects["s1"]["Objects"] = {"g"};
         }},
        {"sub-terrain",
         [](json& objects) {
             objects["t"] = {{"interface", "ITerrain"}, {"ID", 8}, {"SubTerrains", {"u"}}};
             objects["u"] = {{"interface", "ITerrain"}, {"ID", {{"fail", "Mitglied kaputt"}}}};
             objects["kelto"]["Terrains"] = {"t"};
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        json project = BaseProject();
        c.nest(project["objects"]);
        Serve(project);
        context.log.clear();
        context.busy.clear();
        RunExport(context);
        EXPECT_FALSE(fs::exists(target));
        ASSERT_GE(context.log.size(), 2u) << context.LogText();
        EXPECT_EQ(context.log[context.log.size() - 2], "Datenexport wurde abgebrochen.") << context.LogText();
        EXPECT_EQ(context.log.back(), "Ursache: Mitglied kaputt");
        EXPECT_EQ(context.busy, (std::vector<bool>{true, false}));
    }
}

// Memory that runs out while the project is walked - in the exporter's own allocations or in the
// document library's - is no cancel of the user: the log says that memory was short, the old file
// stays and the next run works.
TEST_F(ExportRunTest, MemoryRunningOutDuringTheWalkIsReportedAsSuch)
{
    Serve(BaseProject());
    WriteOldFile();
    const std::pair<const char*, std::function<void()>> shortages[] = {
        {"the exporter's allocation", [] { throw std::bad_alloc(); }},
        {"the document library's allocation", [] { throw xercesc::OutOfMemoryException(); }},
    };
    for (const auto& [what, shortage] : shortages) {
        SCOPED_TRACE(what);
        context.log.clear();
        context.busy.clear();
        context.pumps = 0;
        context.answers = {IDYES, IDYES};
        context.onPump = [&shortage](int pump) {
            if (pump == 18)
                shortage();
        };
        RunExport(context);
        EXPECT_EQ(ReadFile(target), "old archive");
        ASSERT_GE(context.log.size(), 2u);
        EXPECT_EQ(std::vector<std::string>(context.log.end() - 2, context.log.end()),
                  (std::vector<std::string>{"", "Nicht ausreichend Arbeitsspeicher verfügbar."}));
        EXPECT_FALSE(context.LogHas("Datenexport wurde abgebrochen."));
        EXPECT_EQ(context.busy, (std::vector<bool>{true, false}));
    }

    context.onPump = nullptr;
    context.log.clear();
    RunExport(context);
    EXPECT_EQ(context.log.back(), "Datenexport erfolgreich fertiggestellt.");
}

TEST_F(ExportRunTest, FailingHostHeaderValuesLeaveThePartialHeader)
{
    json project = BaseProject();
    project["objects"]["kelto"]["ProgramVersion"] = {{"fail", "keine Version"}};
    Serve(project);
    RunExport(context);
    const std::string xml = ExportXml();
    EXPECT_NE(xml.find("<XMLExportVersion>"), std::string::npos);
    EXPECT_EQ(xml.find("<KeltoVersion"), std::string::npos);
    EXPECT_EQ(context.log.back(), "Datenexport erfolgreich fertiggestellt.");
}

TEST_F(ExportRunTest, WithoutConnectionTheRunSaysSo)
{
    context.application = nullptr;
    RunExport(context);
    EXPECT_EQ(context.log, (std::vector<std::string>{
                               "Exportdatei: " + target.string(),
                               "Es besteht keine Verbindung zu Kelto. Bitte starten sie den Exportfilter erneut."}));
    EXPECT_EQ(context.busy, (std::vector<bool>{true, false}));
    EXPECT_FALSE(fs::exists(target));
}

TEST_F(ExportRunTest, HostTextsWithCharactersThatXmlForbidsOrNulStillGiveTheArchive)
{
    json project = BaseProject();
    using namespace std::string_literals;
    project["objects"]["d1"]["Remark"] = "a\uffffb\ufffec";
    project["objects"]["d1"]["Name"] = "before\0after"s;
    project["objects"]["kelto"]["ProgramName"] = "Kelto\uffff\0Pro"s;
    Serve(project);
    RunExport(context);
    EXPECT_EQ(context.log.back(), "Datenexport erfolgreich fertiggestellt.") << context.LogText();
    const std::string xml = ExportXml();
    EXPECT_NE(xml.find("<Remark>a b c</Remark>"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<Name>before after</Name>"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<Name>Kelto  Pro</Name>"), std::string::npos) << xml;
}

} // namespace
