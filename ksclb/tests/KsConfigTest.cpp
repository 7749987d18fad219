/*
 * Checks how the library finds ks.ksini, turns folder settings and path variables into paths and
 * back, and handles the user name, system version and program starts. Most tests have two halves:
 * the parent half builds a SuiteSetup with its ini, registry values and folders, then starts the
 * same test again as a child process. The child half, chosen by InChild(), calls the library and
 * compares its answers with paths below ChildDir(). The fresh process matters because the library
 * keeps state such as folders and names. Where the library writes files, the parent inspects them
 * after the child has ended.
 */
#include "ksclb/ksclb.h"

#include "ksclb/KsInternal.h"

#include "TestSupport.h"

#include "platform/win/DebugOutput.h"
#include "platform/win/ModulePath.h"
#include "platform/win/UserName.h"
#include "platform/win/WindowsVersion.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <unistd.h>

using namespace ksclb::test;
using platform::win::DebugOutputCapture;

namespace {

// Used in the child halves; the parent halves name the same places through setup.Dir().File(),
// since there the setup object is at hand.
std::string Dir(const std::string& name)
{
    return ChildDir() + "/" + name;
}

// Expects the result 1 for whatever path it is given, so it fits inputs that count as resolvable,
// the empty path included. A failure is recorded here, but the buffer is still returned and the
// caller's comparison runs too.
std::string Full(const char* path, const char* base = nullptr)
{
    char out[260] = {};
    EXPECT_EQ(ks_BuildFullPath(path, base, out), 1);
    return out;
}

// ks.ksini is found at the place below the test's folder.
void ExpectIniAt(const std::string& relative)
{
    // Null for section, key and file asks for ks.ksini itself. The comparison is by content,
    // because Dir() gives a std::string.
    char path[260] = {};
    EXPECT_EQ(ks_suche_datei(nullptr, nullptr, nullptr, path), 0);
    EXPECT_EQ(path, Dir(relative));
}

// A setting whose ks.ksini lies in the installation folder and whose registry value "ks.ini"
// names something else: a path variable, or a folder below the test's folder.
SuiteSetup IniInInstallation(const std::string& registryIni, const std::string& ksksini)
{
    SuiteSetup setup("", false);
    // With the setup's own ks.ksini gone, install/ks.ksini is the one left to find.
    std::remove(setup.IniPath().c_str());
    // A value that begins with '$' is stored as it is, so that the library has to expand it;
    // another name becomes a path in the test's folder. "config" thus turns into <folder>/config,
    // while "$COMMON_DIR$/cfg" stays unchanged.
    setup.SetRegistryValue("ks.ini", registryIni[0] == '$' ? registryIni : setup.Dir().File(registryIni));
    // The slash at the end is part of the test: ks_GetInstallDir has to give the folder without
    // it.
    setup.SetRegistryValue("InstallDir", setup.Dir().File("install") + "/");
    setup.Dir().Write("install/ks.ksini", ksksini);
    return setup;
}

std::string LibraryFolder()
{
    // The address of a library function identifies the module that holds it, so this gives the
    // folder of the library even if the test program lies in another one.
    const std::string library = platform::win::GetModulePathOf(&ks_GetBinDir);
    return library.substr(0, library.rfind('/'));
}

} // namespace

TEST(KsConfig, IniFoundThroughTheRegistry)
{
    if (!InChild()) {
        SuiteSetup setup("[System]\n");
        // Run() executes this same test in the child. Its output is attached to the check, as the
        // child's failed expectations would otherwise not show up in the parent's report.
        const ChildResult child = setup.Run();
        EXPECT_TRUE(child.Passed()) << child.output;
        return;
    }
    ExpectIniAt("config/ks.ksini");
    char path[260] = {};
    EXPECT_EQ(ks_suche_datei(nullptr, nullptr, "any.file", path), 0); // no section: ks.ksini itself
    EXPECT_EQ(path, Dir("config/ks.ksini"));
    EXPECT_STREQ(ks_GetInstallDir(), Dir("install").c_str());
}

TEST(KsConfig, RegistryFolderWithoutIniFallsBackToTheInstallation)
{
    if (!InChild()) {
        // The registry names the folder of ks.ksini, but ks.ksini is not there.
        const ChildResult child = IniInInstallation("config", "[System]\nUser=installed\n").Run();
        EXPECT_TRUE(child.Passed()) << child.output;
        return;
    }
    // The registry folder is tried and holds no ks.ksini, so the search has to go on to InstallDir
    // instead of giving up.
    ExpectIniAt("install/ks.ksini");
    // The name shows that the settings are read from the file that was found, not merely that its
    // path is reported.
    EXPECT_STREQ(ks_GetUserName(), "installed");
    EXPECT_STREQ(ks_GetInstallDir(), Dir("install").c_str()); // without its trailing separator
}

TEST(KsConfig, FilesListedInTheIni)
{
    if (!InChild()) {
        // The folders of Data are tried from left to right. Relative ones count from the folder of
        // ks.ksini, so "second" means config/second, and $INSTALLDIR$ is replaced by the
        // installation folder. None lists just one folder, which lacks data.bin.
        SuiteSetup setup("[Files]\nData=first;second;$INSTALLDIR$/third\nNone=first\n");
        setup.Dir().Write("config/second/data.bin", "2");
        setup.Dir().Write("install/third/data.bin", "3");
        setup.Dir().Write("install/third/deep.bin", "3");
        // both.bin lies in two of the listed folders with different contents, so the order of the
        // list decides: config/first has to win over config/second.
        setup.Dir().Write("config/first/both.bin", "1");
        setup.Dir().Write("config/second/both.bin", "2");
        setup.Dir().Write("elsewhere/reg.bin", "r");
        // This folder exists but stays empty, which separates "the registry names a folder" from
        // "the file is there".
        setup.Dir().MakeDir("empty");
        setup.SetRegistryValue("reg.bin", setup.Dir().File("elsewhere"));
        setup.SetRegistryValue("gone.bin", setup.Dir().File("empty"));
        const ChildResult child = setup.Run();
        EXPECT_TRUE(child.Passed()) << child.output;
        return;
    }
    // path is what the buffer has to hold afterwards, empty when the result is -1. The last case
    // has an empty section, which acts like a null one: key and file are ignored and ks.ksini
    // itself is the answer.
    struct Case { const char* section; const char* key; const char* file; int result; std::string path; };
    const Case cases[] = {
        {"Files", "Data", "data.bin", 0, Dir("config/second/data.bin")},
        {"Files", "Data", "both.bin", 0, Dir("config/first/both.bin")},
        {"Files", "Data", "deep.bin", 0, Dir("install/third/deep.bin")},
        {"Files", "Data", "nowhere.bin", -1, ""},
        {"Files", "None", "data.bin", -1, ""},
        {"Files", "Missing", "reg.bin", 0, Dir("elsewhere/reg.bin")}, // the registry names the folder
        {"Files", "Missing", "gone.bin", -1, ""},                     // a folder without the file
        {"Files", "Missing", "unknown.bin", -1, ""},
        {"", "Data", "data.bin", 0, Dir("config/ks.ksini")},
    };
    for (const Case& c : cases) {
        // A cleared buffer for each case keeps the path of an earlier hit from passing as the
        // result of this one.
        char path[260] = {};
        EXPECT_EQ(ks_suche_datei(c.section, c.key, c.file, path), c.result) << c.key << " " << c.file;
        EXPECT_EQ(path, c.path) << c.key << " " << c.file;
    }
}

TEST(KsConfig, FoldersReadAndWritten)
{
    if (!InChild()) {
        SuiteSetup setup("[Paths]\nData=data\nVar=$INSTALLDIR$/vars\nDot=./dot\n");
        const ChildResult child = setup.Run();
        EXPECT_TRUE(child.Passed()) << child.output;
        // Read after the child has ended, so the file holds everything it wrote. The child passed
        // absolute paths: config/sub has become ./sub, because ks.ksini lies in config, and paths
        // below the installation are stored with $INSTALLDIR$.
        const std::string ini = ReadFile(setup.IniPath());
        EXPECT_NE(ini.find("Var=$INSTALLDIR$/other/x\n"), std::string::npos) << ini;
        EXPECT_NE(ini.find("Dot=./sub\n"), std::string::npos) << ini;
        // This pattern has no line end, so New may also be the last line of a file that ends
        // without one.
        EXPECT_NE(ini.find("New=$INSTALLDIR$/new"), std::string::npos) << ini;
        EXPECT_EQ(ini.find("Exe"), std::string::npos) << ini;
        return;
    }
    char out[260] = "unchanged";
    EXPECT_EQ(ks_suche_pfad("Paths", "Data", out), 0);
    EXPECT_EQ(out, Dir("config/data"));
    EXPECT_EQ(ks_suche_pfad("Paths", "Var", out), 0);
    EXPECT_EQ(out, Dir("install/vars"));
    // The buffer is filled again because the calls above have overwritten it. A failed folder
    // search has to leave it alone, unlike ks_suche_datei, which empties its buffer on failure.
    std::strcpy(out, "unchanged");
    EXPECT_EQ(ks_suche_pfad("Paths", "Missing", out), -1);
    EXPECT_STREQ(out, "unchanged");
    // The ini has no such entry: this pair of section and key stands for the library's own folder,
    // and its case does not matter.
    EXPECT_EQ(ks_suche_pfad("SYSTEM", "exe", out), 0);
    EXPECT_STREQ(out, ks_GetBinDir());

    EXPECT_EQ(ks_schreibe_pfad("Paths", "Var", Dir("install/other/x").c_str()), 0);
    EXPECT_EQ(ks_schreibe_pfad("Paths", "Dot", Dir("config/sub").c_str()), 0);
    EXPECT_EQ(ks_schreibe_pfad("Paths", "New", Dir("install/new").c_str()), 0);
    EXPECT_EQ(ks_schreibe_pfad("SYSTEM", "exe", "/somewhere"), 0); // never written
    // Reading gives the absolute path again, so the variable form in the file stays invisible to
    // callers that write and read through these functions.
    EXPECT_EQ(ks_suche_pfad("Paths", "Var", out), 0);
    EXPECT_EQ(out, Dir("install/other/x"));

    const std::string other = Dir("other.ini");
    EXPECT_EQ(ks_schreibe_pfad_ex(other.c_str(), "S", "K", "/abs/path"), -1); // the file must exist
    // An empty file is enough; section and key are added by the write that follows.
    WriteFile(other, "");
    EXPECT_EQ(ks_schreibe_pfad_ex(other.c_str(), "S", "K", "/abs/path"), 0);
    EXPECT_EQ(ks_suche_pfad_ex(other.c_str(), "S", "K", out), 0);
    EXPECT_STREQ(out, "/abs/path");
    EXPECT_EQ(ks_suche_pfad_ex(other.c_str(), "System", "Exe", out), -1); // no special pair there
}

TEST(KsConfig, PathVariables)
{
    if (!InChild()) {
        // $COMMON_DIR$ takes its folder from [System] and $INSTALLDIR_PROJEKTE$ from
        // InstallDirProjekte in the other section. USER_DIR has no entry, which leads to the
        // installation folder.
        SuiteSetup setup("[System]\nCOMMON_DIR=/common\n[ks Velmar]\nInstallDirProjekte=/projects\n");
        const ChildResult child = setup.Run();
        EXPECT_TRUE(child.Passed()) << child.output;
        return;
    }
    const std::string install = Dir("install");
    EXPECT_EQ(Full("$INSTALLDIR$/bin"), install + "/bin");
    // Backslashes in the rest of the path come out as slashes.
    EXPECT_EQ(Full("$INSTALLDIR$\\bin\\x"), install + "/bin/x");
    EXPECT_EQ(Full("/a$INSTALLDIR$"), "/a$INSTALLDIR$"); // only at the start
    EXPECT_EQ(Full("$COMMON_DIR$/x"), "/common/x");
    EXPECT_EQ(Full("$USER_DIR$/x"), install + "/x"); // no USER_DIR: the installation folder
    EXPECT_EQ(Full("$INSTALLDIR_PROJEKTE$/p"), "/projects/p");
    // An unknown variable is no error. It is taken as an ordinary relative name and put behind the
    // base folder.
    EXPECT_EQ(Full("$UNKNOWN$/x", "/base"), "/base/$UNKNOWN$/x");
    // "rel/.." cancels out: /base/rel/../y becomes /base/y.
    EXPECT_EQ(Full("rel/../y", "/base"), "/base/y");
    EXPECT_EQ(Full(""), "");
    // A null path is refused with 0, while the empty path above succeeds and gives an empty
    // result.
    char out[260] = "x";
    EXPECT_EQ(ks_BuildFullPath(nullptr, nullptr, out), 0);

    // Both calls have to come before the checks below, since $PROJDIR$ and $PROJDOCDIR$ are built
    // from them. The document folder is a name below the project folder: /work/P1 and Docs give
    // /work/P1/Docs.
    ks_SetProjDir("/work/P1");
    ks_SetProjDocFolder("Docs");
    EXPECT_EQ(Full("$PROJDIR$/plan"), "/work/P1/plan");
    EXPECT_EQ(Full("$PROJDOCDIR$/plan"), "/work/P1/Docs/plan");

    // Too small for the variable's name: 7 characters and the terminator fit, so "$PROJDOCDIR$" is
    // cut to "$PROJDO". The result is still 1, as it tells that a variable was found, not that its
    // whole name fitted.
    char variable[8];
    EXPECT_EQ(ks_FindPathVar("$PROJDOCDIR$/x", variable, sizeof variable), 1);
    EXPECT_STREQ(variable, "$PROJDO");
    EXPECT_EQ(ks_FindPathVar("/x/$PROJDIR$", variable, sizeof variable), 0);

    // Each builder replaces its own folder at the start of an absolute path by a variable. With
    // the result 0 the form is the unchanged path, so it remains usable. The same d.pdf appears
    // twice to show that the builder, not the path, selects the variable.
    struct Case { std::string path; int (*build)(const char*, char*); int result; std::string form; };
    const Case cases[] = {
        {install + "/sub/f.txt", ks_BuildInstallDirPath, 1, "$INSTALLDIR$/sub/f.txt"},
        {Dir("beside/f.txt"), ks_BuildInstallDirPath, 0, Dir("beside/f.txt")}, // would need "../"
        {"/work/P1/a/b.dxf", ks_BuildProjDirPath, 1, "$PROJDIR$/a/b.dxf"},
        {"/work/P1/Docs/d.pdf", ks_BuildProjDocDirPath, 1, "$PROJDOCDIR$/d.pdf"},
        {"/work/P1/Docs/d.pdf", ks_BuildProjDirPath, 1, "$PROJDIR$/Docs/d.pdf"},
    };
    for (const Case& c : cases) {
        char form[260] = {};
        EXPECT_EQ(c.build(c.path.c_str(), form), c.result) << c.path;
        EXPECT_EQ(form, c.form) << c.path;
    }
    char form[260] = {};
    // Every variable is tried: the one that gives the fewest folder levels wins.
    EXPECT_EQ(ks_BuildRelativePathEx("/work/P1/Docs/d.pdf", "", form, 0), 1);
    // d.pdf lies directly in the document folder, while $PROJDIR$/Docs/d.pdf would need one more
    // level, so $PROJDOCDIR$ is preferred.
    EXPECT_STREQ(form, "$PROJDOCDIR$/d.pdf");
    // With an explicit base, a file below it gets "./" in front. From /x/w the way leads up one
    // level to /x first, hence "../y/z.txt" below.
    EXPECT_EQ(ks_BuildRelativePath("/x/y/z.txt", "/x", form), 1);
    EXPECT_STREQ(form, "./y/z.txt");
    EXPECT_EQ(ks_BuildRelativePath("/x/y/z.txt", "/x/w", form), 1);
    EXPECT_STREQ(form, "../y/z.txt");
    EXPECT_EQ(ks_BuildRelativePath("/x/a;b.txt", "/x", form), 0); // not a valid file name
    EXPECT_STREQ(form, "/x/a;b.txt");
    EXPECT_EQ(ks_BuildRelativePath("", "/x", form), 0);
}

TEST(KsConfig, NoVariableFormWhileTheProjectFolderIsEmpty)
{
    // An empty project folder is no folder: the current folder does not stand in for it.
    ks_SetProjDir("");
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    // The file lies directly in the current folder. If the empty project folder were resolved to
    // the current one, the builder would succeed with $PROJDIR$/plan.dxf.
    const std::string path = std::string(cwd) + "/plan.dxf";
    char form[260] = {};
    EXPECT_EQ(ks_BuildProjDirPath(path.c_str(), form), 0);
    EXPECT_EQ(form, path);
    // CKSFileName has to agree with the builder, but reports the missing form as an empty string
    // instead of handing back the path.
    CKSFileName name(path.c_str());
    EXPECT_STREQ(name.GetRelativePath("", 16), "");
}

TEST(KsConfig, SearchDoesNotRecurseThroughPathVariables)
{
    if (!InChild()) {
        // The registry names the folder of ks.ksini through a variable that needs ks.ksini.
        const ChildResult child = IniInInstallation("$COMMON_DIR$/cfg", "[System]\nCOMMON_DIR=/common\n").Run();
        EXPECT_TRUE(child.Passed()) << child.output;
        return;
    }
    // Expanding $COMMON_DIR$ needs ks.ksini, which is just being searched for. The search has to
    // pass over this registry value and go on to the installation folder rather than start itself
    // again.
    ExpectIniAt("install/ks.ksini");
    EXPECT_EQ(Full("$COMMON_DIR$/x"), "/common/x"); // not the value seen during the search
}

TEST(KsConfig, FolderVariablesThatLeadBackToThemselves)
{
    if (!InChild()) {
        // Two kinds of loop in one ini: COMMON_DIR refers to itself, and USER_DIR enters that loop
        // from outside.
        SuiteSetup setup("[System]\nCOMMON_DIR=$COMMON_DIR$/c\nUSER_DIR=$COMMON_DIR$/u\n");
        const ChildResult child = setup.Run();
        EXPECT_TRUE(child.Passed()) << child.output;
        return;
    }
    // USER_DIR stands on COMMON_DIR, which names itself: COMMON_DIR has no folder of its own.
    const std::string install = Dir("install");
    // $USER_DIR$ becomes $COMMON_DIR$/u, and COMMON_DIR, being circular, gives way to the
    // installation folder: install/u/x. The "/c" of its own entry is dropped too, so the next
    // check expects install/x and not install/c/x.
    EXPECT_EQ(Full("$USER_DIR$/x"), install + "/u/x");
    EXPECT_EQ(Full("$COMMON_DIR$/x"), install + "/x");
}

TEST(KsConfig, ProgramAndInstallationFolders)
{
    if (!InChild()) {
        SuiteSetup setup("", false);
        // The folder does not exist, so the library has to work out the installation folder from
        // its own place.
        setup.SetRegistryValue("InstallDir", setup.Dir().File("nothing-here"));
        Environment env = setup.Env();
        env["KS_DEBUG_OUTPUT"] = "1"; // the debugger output goes to standard error
        const ChildResult child = RunThisTestInChild(env);
        EXPECT_TRUE(child.Passed()) << child.output;
        // InstallDir names nothing: reported (when the library looked for ks.ksini) and ignored.
        EXPECT_NE(child.output.find("InstallDir nicht korrekt gesetzt."), std::string::npos) << child.output;
        return;
    }
    DebugOutputCapture capture;
    const std::string bin = LibraryFolder();
    // Without a usable InstallDir the installation is the parent of the library's folder. A
    // library in /a/lib gives /a, and the other program folders are then /a/bin, /a/bin64 and so
    // on, whatever the library's own folder is called.
    const std::string parent = bin.substr(0, bin.rfind('/'));
    EXPECT_EQ(ks_GetBinDir(), bin);
    EXPECT_EQ(ks_GetInstallDir(), parent);
    EXPECT_EQ(ks_GetBin32Dir(), parent + "/bin");
    EXPECT_EQ(ks_GetBin64Dir(), parent + "/bin64");
    EXPECT_EQ(ks_GetBinExtDir(), parent + "/binExt");
    EXPECT_EQ(ks_GetBinExt64Dir(), parent + "/binExt64");
    char out[260] = "x";
    EXPECT_EQ(ks_GetBin64File("tool", out), 1);
    EXPECT_EQ(out, parent + "/bin64/tool");
    EXPECT_EQ(ks_GetBinExt32File("tool", out), 1);
    EXPECT_EQ(out, parent + "/binExt/tool");
    // A file that is not there gives 0 and clears the buffer, so the path from the call before
    // cannot be mistaken for a hit.
    EXPECT_EQ(ks_GetBinFile("no-such-tool", out), 0);
    EXPECT_STREQ(out, "");
    EXPECT_EQ(ks_GetBin32File(nullptr, out), 0);
    EXPECT_NE(capture.Text().find("Null-Pointer"), std::string::npos);
}

TEST(KsConfig, ApplicationDataFolders)
{
    if (!InChild()) {
        SuiteSetup setup("");
        // One of them exists already: that is fine.
        setup.Dir().MakeDir("xdg/data/ks Orvel Software GmbH/ks Tessal/2013");
        const ChildResult child = setup.Run();
        EXPECT_TRUE(child.Passed()) << child.output;
        // The parent has created just the folder below xdg/data. Asking for a folder also creates
        // it with its levels in between, which can be seen here once the child has ended.
        for (const char* folder : {"xdg/config", "xdg/data", "xdg/common"})
            EXPECT_TRUE(FileExists(setup.Dir().File(folder) + "/ks Orvel Software GmbH/ks Tessal/2013")) << folder;
        return;
    }
    const std::string sub = "/ks Orvel Software GmbH/ks Tessal/2013";
    EXPECT_EQ(ks_GetAppDataDir(), Dir("xdg/config") + sub);
    EXPECT_EQ(ks_GetLocalAppDataDir(), Dir("xdg/data") + sub);
    EXPECT_EQ(ks_GetCommonAppDataDir(), Dir("xdg/common") + sub);
    // $APPDATA$ stands for the first of the three folders, not for the local or the common one.
    EXPECT_EQ(Full("$APPDATA$/x"), Dir("xdg/config") + sub + "/x");
}

TEST(KsConfig, UserNameFromTheIniOrTheSystem)
{
    if (!InChild()) {
        SuiteSetup named("[System]\nUser=  Jane Doe  \n");
        // The lambda is called at once and returns the setup's environment with one more entry.
        // The expected name travels that way because the same child code serves both runs.
        ChildResult child = RunThisTestInChild([&] {
            Environment env = named.Env();
            env["KSCLB_EXPECT_USER"] = "Jane Doe";
            return env;
        }());
        EXPECT_TRUE(child.Passed()) << child.output;
        SuiteSetup unnamed("[System]\n");
        child = RunThisTestInChild([&] {
            Environment env = unnamed.Env();
            env["KSCLB_EXPECT_USER"] = platform::win::GetUserName();
            return env;
        }());
        EXPECT_TRUE(child.Passed()) << child.output;
        // This ini had no User entry. The child has added it with ks_SetUserName, without the
        // blank in front of the name.
        EXPECT_NE(ReadFile(unnamed.IniPath()).find("User=Set Name"), std::string::npos);
        return;
    }
    // Has to come before ks_SetUserName, which replaces the name that is compared here.
    EXPECT_STREQ(ks_GetUserName(), std::getenv("KSCLB_EXPECT_USER"));
    EXPECT_STREQ(ks_GetUserLogin(), platform::win::GetUserLogin().c_str());
    ks_SetUserName(" Set Name");
    EXPECT_STREQ(ks_GetUserName(), "Set Name");
}

TEST(KsConfig, SetUserNameWritesWhatTheReaderFinds)
{
    if (!InChild()) {
        SuiteSetup setup("[System]\nUser=Old\n");
        const ChildResult child = setup.Run();
        EXPECT_TRUE(child.Passed()) << child.output;
        return;
    }
    // found: the name that ks_GetUserName gives and [System] User holds; null: the override is
    // removed (an empty value) and the system's name is given again.
    struct Case { const char* name; const char* found; };
    const Case cases[] = {
        {" Set Name", "Set Name"}, {"Trailing ", "Trailing"}, {"Tab\t \t", "Tab"},
        {"  ", nullptr},           {"Again", "Again"},        {"", nullptr},
    };
    const std::string system = platform::win::GetUserName();
    EXPECT_STREQ(ks_GetUserName(), "Old");
    // The order counts: each removal follows a name that was set, and "Again" follows a removal,
    // so a removed override can also be set anew.
    for (const Case& c : cases) {
        ks_SetUserName(c.name);
        EXPECT_EQ(ks_GetUserName(), std::string(c.found != nullptr ? c.found : system.c_str())) << c.name;
        char value[512] = {};
        int length = sizeof value;
        // Reads ks.ksini past ks_GetUserName, to compare the stored text itself. After a removal
        // the entry is still found, with an empty value. length goes in as the size of the buffer
        // and is set anew for each case.
        EXPECT_EQ(ini_read_string(nullptr, "System", "User", value, &length), 0) << c.name;
        EXPECT_STREQ(value, c.found != nullptr ? c.found : "") << c.name;
    }
    // A name longer than the reader takes is kept as the reader finds it: its first 511
    // characters, without the blanks that the cut leaves at the end.
    const std::string longName = std::string(510, 'n') + " tail";
    // 510 letters and " tail" make 515 characters. The first 511 are the letters and one blank,
    // and the blank is dropped, which leaves 510.
    ks_SetUserName(longName.c_str());
    EXPECT_EQ(ks_GetUserName(), std::string(510, 'n'));
}

TEST(KsConfig, WindowsVersionCodes)
{
    using namespace platform::win;
    // code is the library's own number for a version. It does not rise steadily: NT 5.2 shares
    // code 5 with NT 4.0, everything listed from 6.3 upwards gives 11, and an unknown platform
    // gives 0.
    struct Case { unsigned platform, major, minor; int code; };
    const Case cases[] = {
        {VER_PLATFORM_WIN32s, 3, 1, 2},    {VER_PLATFORM_WIN32_WINDOWS, 4, 10, 4},
        {VER_PLATFORM_WIN32_NT, 3, 51, 3}, {VER_PLATFORM_WIN32_NT, 4, 0, 5},
        {VER_PLATFORM_WIN32_NT, 5, 0, 6},  {VER_PLATFORM_WIN32_NT, 5, 1, 7},
        {VER_PLATFORM_WIN32_NT, 5, 2, 5},  {VER_PLATFORM_WIN32_NT, 6, 0, 8},
        {VER_PLATFORM_WIN32_NT, 6, 1, 9},  {VER_PLATFORM_WIN32_NT, 6, 2, 10},
        {VER_PLATFORM_WIN32_NT, 6, 3, 11}, {VER_PLATFORM_WIN32_NT, 10, 0, 11},
        {VER_PLATFORM_WIN32_NT, 7, 0, 11}, {9, 6, 1, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ksclb::WindowsVersionCode(c.platform, c.major, c.minor), c.code)
            << c.platform << " " << c.major << "." << c.minor;

    // A failed query is asked again; a known code is kept.
    SetOsVersionProvider([] { return std::optional<OsVersionInfo>(); });
    // Needs a process in which ks_get_win32 has not yet found a code, as a kept code would be
    // returned here instead of 0.
    EXPECT_EQ(ks_get_win32(), 0);
    SetOsVersionProvider([] { return std::optional<OsVersionInfo>(OsVersionInfo{VER_PLATFORM_WIN32_NT, 6, 1}); });
    EXPECT_EQ(ks_get_win32(), 9);
    SetOsVersionProvider([] { return std::optional<OsVersionInfo>(OsVersionInfo{VER_PLATFORM_WIN32_NT, 5, 0}); });
    // Version 5.0 alone would give 6. The 9 shows that the provider's new answer no longer has any
    // effect.
    EXPECT_EQ(ks_get_win32(), 9);
    SetOsVersionProvider({});
}

TEST(KsConfig, ProgramStart)
{
    TempDir dir;
    const std::string marker = dir.File("started");
    // The program receives the text between the outer quotes as one argument, with each \" turned
    // into a plain quote. The shell then removes those quotes itself, so the words "quoted arg"
    // land in the marker file without them.
    const std::string command = "/bin/sh -c \"echo \\\"quoted arg\\\" > '" + marker + "'\"";
    EXPECT_EQ(ks_WinExec(command.c_str(), 1), 40);
    // ks_WinExec returns without waiting for the program, so the marker is polled for up to 200
    // times 10 ms, about two seconds. If it never fills, the check below fails.
    for (int i = 0; i < 200 && ReadFile(marker).empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(ReadFile(marker), "quoted arg\n");
    EXPECT_EQ(ks_WinExec("sh -c true", 1), 40); // looked for along PATH

    DebugOutputCapture capture;
    EXPECT_EQ(ks_WinExec("/no/such/program arg", 1), 0);
    // The path follows "is" without a blank; the comparison depends on exactly this text.
    EXPECT_NE(capture.Text().find("CreateProcess is failed; The command line is/no/such/program arg"),
              std::string::npos)
        << capture.Text();
    EXPECT_EQ(ks_WinExec("", 1), 0);
}
