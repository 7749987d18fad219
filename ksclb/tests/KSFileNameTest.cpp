/*
 * Checks how a path is split into drive, folder, name and extension, how each part is validated,
 * and how the parts are joined again. The cases run through the CKSFileName class and through the
 * ksFile functions, which work on a KS_FILE_HANDLE that is created first and freed at the end.
 * Many refused calls are checked by their result and by the message they write, which a
 * DebugOutputCapture set up before the call collects. The tests for absolute paths and temporary
 * names also depend on the working directory, TMPDIR and the file system.
 */
#include "ksclb/ksclb.h"

#include "TestSupport.h"

#include "platform/win/DebugOutput.h"

#include <gtest/gtest.h>

#include <string>
#include <unistd.h>

using platform::win::DebugOutputCapture;

TEST(KSFileName, PartsOfAPath)
{
    CKSFileName name("/Daten/Plan.dxf");
    EXPECT_STREQ(name.GetDrive(), "");
    EXPECT_STREQ(name.GetDir(true), "/Daten/");
    EXPECT_STREQ(name.GetFileName(false), "Plan");
    EXPECT_STREQ(name.GetExt(), "dxf");
    EXPECT_STREQ(name.GetFileName(true), "Plan.dxf");
    EXPECT_STREQ(name.GetPath(), "/Daten/Plan.dxf");
    EXPECT_STREQ(static_cast<const char*>(name), "/Daten/Plan.dxf");
    EXPECT_EQ(name.GetError(), KS_FILE_NAME_OK);

    // The arguments are name, extension, folder and drive. A separately given extension is
    // appended, and the point already in the name is not taken as a split, so "a.b" with "txt"
    // becomes "a.b.txt".
    CKSFileName withExt("a.b", "txt", "/x", nullptr);
    EXPECT_STREQ(withExt.GetFileName(false), "a.b");
    EXPECT_STREQ(withExt.GetPath(), "/x/a.b.txt");

    // A point at the very start does not begin an extension: the whole of ".profile" is the name.
    CKSFileName hidden("/home/u/.profile");
    EXPECT_STREQ(hidden.GetFileName(false), ".profile");
    EXPECT_STREQ(hidden.GetExt(), "");
    EXPECT_STREQ(hidden.GetPath(), "/home/u/.profile");

    // A copy has its own parts, so changing its extension must leave the source's path as it was.
    CKSFileName copy = name;
    copy.SetExt("bak");
    EXPECT_STREQ(copy.GetPath(), "/Daten/Plan.bak");
    EXPECT_STREQ(name.GetPath(), "/Daten/Plan.dxf");
}

TEST(KSFileName, FoldersAreStandardised)
{
    // The stored text is compared for the invalid rows too: SetDir returns false for "/a/ b/" and
    // still keeps that folder, so a false result does not mean the object is unchanged.
    // Standardising turns backslashes into slashes, reduces doubled separators and adds the
    // closing slash, but leaves ".." unresolved.
    struct Case { const char* dir; const char* stored; bool valid; };
    const Case cases[] = {
        {"/x//y", "/x/y/", true},
        {"\\x\\\\y\\", "/x/y/", true},
        {"rel/dir", "rel/dir/", true},
        {"//server/share", "//server/share/", true}, // a leading pair stays
        {"/a/ b/", "/a/ b/", false},                 // a part begins with a blank
        {"/a/b./", "/a/b./", false},                 // or ends with a point
        {"/a/../b", "/a/../b/", true},
        {"/", "/", true},
    };
    for (const Case& c : cases) {
        CKSFileName name;
        EXPECT_EQ(name.SetDir(c.dir), c.valid) << c.dir;
        EXPECT_STREQ(name.GetDir(false), c.stored) << c.dir;
    }
    CKSFileName name;
    // The leading point is dropped before storing, and an empty string counts as success and
    // clears the extension.
    EXPECT_TRUE(name.SetExt(".txt"));
    EXPECT_STREQ(name.GetExt(), "txt");
    EXPECT_TRUE(name.SetExt(""));
    EXPECT_STREQ(name.GetExt(), "");
}

TEST(KSFileName, ErrorsNameTheInvalidPart)
{
    struct Case { const char* name; const char* ext; const char* dir; const char* drive; int error; };
    const Case cases[] = {
        {"a;b", nullptr, nullptr, nullptr, KS_FILE_NAME_INVALID_NAME},
        {"a@b", nullptr, "/x", nullptr, KS_FILE_NAME_INVALID_NAME},
        {"a", "t?t", nullptr, nullptr, KS_FILE_NAME_INVALID_EXT},
        {"a", nullptr, "/ x/", nullptr, KS_FILE_NAME_INVALID_DIR},
        {"a", nullptr, "/x./", nullptr, KS_FILE_NAME_INVALID_DIR},
        {"a", nullptr, nullptr, "1:", KS_FILE_NAME_INVALID_DRIVE},
        {"a", nullptr, "/x", nullptr, KS_FILE_NAME_OK},
    };
    for (const Case& c : cases) {
        CKSFileName name(c.name, c.ext, c.dir, c.drive);
        EXPECT_EQ(name.GetError(), c.error) << c.name << " " << (c.dir ? c.dir : "");
    }
    // An extension alone makes no path. The capture starts after the constructor, so the message
    // found below comes from GetPath.
    CKSFileName onlyExt(nullptr, "txt");
    DebugOutputCapture capture;
    EXPECT_STREQ(onlyExt.GetPath(), "");
    EXPECT_EQ(onlyExt.GetError(), KS_FILE_NAME_EMPTY);
    EXPECT_NE(capture.Text().find("GetPath(): Kein gültiger Pfad"), std::string::npos);
}

TEST(KSFileName, FolderOperations)
{
    CKSFileName name("/a/b.txt");
    EXPECT_TRUE(name.AddDir("c/d"));
    EXPECT_STREQ(name.GetPath(), "/a/c/d/b.txt");
    EXPECT_STREQ(name.GetLastDir(), "d");
    // ".." is appended like any other folder and an empty string succeeds without adding anything.
    // The two RemoveLastDir calls below therefore take off ".." first and "d" second, going from
    // "/a/c/d/../" to "/a/c/d/" to "/a/c/".
    EXPECT_TRUE(name.AddDir(".."));
    EXPECT_TRUE(name.AddDir(""));
    EXPECT_STREQ(name.GetDir(false), "/a/c/d/../");
    EXPECT_TRUE(name.RemoveLastDir());
    EXPECT_TRUE(name.RemoveLastDir());
    EXPECT_STREQ(name.GetDir(false), "/a/c/");
    EXPECT_TRUE(name.ReplaceDir("/a/c", "/z"));
    EXPECT_STREQ(name.GetPath(), "/z/b.txt");
    EXPECT_TRUE(name.RemoveLastDir()); // a folder below the root leaves the root
    EXPECT_STREQ(name.GetPath(), "/b.txt");
    // At the root there is no folder left to take off, which is reported as a failure.
    EXPECT_FALSE(name.RemoveLastDir());

    // One capture gathers the messages of all the calls below, so each check searches for its own
    // function name and wording.
    DebugOutputCapture capture;
    EXPECT_FALSE(name.AddDir(nullptr));
    EXPECT_NE(capture.Text().find("AddDir(): NULL-Pointer"), std::string::npos);
    EXPECT_FALSE(name.AddDir("b;d")); // appended, but reported invalid
    EXPECT_STREQ(name.GetDir(false), "/b;d/");
    EXPECT_NE(capture.Text().find("AddDir(): Verzeichnis nicht gültig :"), std::string::npos);
    EXPECT_FALSE(name.AddDir(std::string(259, 'x').c_str()));
    EXPECT_NE(capture.Text().find("AddDir(): Verzeichnis zu lang"), std::string::npos);
    EXPECT_FALSE(name.ReplaceDir("", "/x"));
    EXPECT_NE(capture.Text().find("ReplaceDir(): Falscher Parameter"), std::string::npos);
    // A search folder that does not occur in the path is an error, not a silent no-op.
    EXPECT_FALSE(name.ReplaceDir("/nowhere", "/x"));
    EXPECT_NE(capture.Text().find("ReplaceDir() : Fehler beim Ersetzen"), std::string::npos);

    CKSFileName file("/a/b.txt");
    // The present file name, extension included, becomes the last folder, and the argument becomes
    // the new file name.
    EXPECT_TRUE(file.FNToDir("c.dat"));
    EXPECT_STREQ(file.GetPath(), "/a/b.txt/c.dat");
}

TEST(KSFileName, RelativeAndAbsoluteForms)
{
    CKSFileName name("/opt/ks/bin/tool");
    // The second argument decides how the base is read. With 16 its last part counts as a folder;
    // with 128 "ks.ksini" counts as a file and is left out, so both bases under etc give
    // "../bin/tool". A 0 is refused with an empty string.
    EXPECT_STREQ(name.GetRelativePath("/opt/ks", 16), "./bin/tool");
    EXPECT_STREQ(name.GetRelativePath("/opt/ks/etc", 16), "../bin/tool");
    EXPECT_STREQ(name.GetRelativePath("/opt/ks/etc/ks.ksini", 128), "../bin/tool");
    // Only the root is shared, so the result climbs two levels and then repeats the full path.
    EXPECT_STREQ(name.GetRelativePath("/srv/x", 16), "../../opt/ks/bin/tool");
    DebugOutputCapture capture;
    EXPECT_STREQ(name.GetRelativePath("/opt", 0), "");
    EXPECT_NE(capture.Text().find("GetRelativePath : Falscher Parameter"), std::string::npos);

    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    // A relative path is completed with the working directory of the process, and here ".." is
    // resolved, unlike in SetDir and AddDir.
    CKSFileName relative("sub/../x.txt");
    EXPECT_EQ(std::string(relative.GetAbsolutePath()), std::string(cwd) + "/x.txt");
    CKSFileName project("$PROJDIR$/plan.dxf");
    EXPECT_STREQ(project.GetAbsolutePath("/projects/p1"), "/projects/p1/plan.dxf");
    EXPECT_STREQ(ks_GetProjDir(), ""); // the project folder is set back
}

TEST(KSFileName, CompactPath)
{
    CKSFileName name("/home/user/docs/file.txt");
    EXPECT_STREQ(name.GetCompactPath(260), "/home/user/docs/file.txt");
    // Leading folders give way to "..." until the rest fits: ".../docs/file.txt" has 17
    // characters, while keeping "/user" as well would need 22.
    EXPECT_STREQ(name.GetCompactPath(20), ".../docs/file.txt");
    KS_FILE_HANDLE handle = ksFileCreateFileHandle("file.txt", nullptr, "/home/user/docs", nullptr);
    EXPECT_STREQ(ksFileGetCompactPath(handle, 13), ".../file.txt");
    ksFileFreeFileHandle(handle);

    DebugOutputCapture capture;
    // 260 is accepted above, while 0 and 261 are refused with an empty string. A null handle gives
    // a null pointer instead.
    EXPECT_STREQ(name.GetCompactPath(0), "");
    EXPECT_STREQ(name.GetCompactPath(261), "");
    EXPECT_NE(capture.Text().find("GetCompactPath: failed"), std::string::npos);
    EXPECT_EQ(ksFileGetCompactPath(nullptr, 10), nullptr);
    EXPECT_NE(capture.Text().find("ksFileGetCompactPath : Handle falsch"), std::string::npos);
}

TEST(KSFileName, PathValidity)
{
    struct Case { const char* path; int valid; };
    const Case cases[] = {
        {"/a/b.c", 1}, {"b.c", 1}, {"/a/b/", 1}, {"", 0}, {"/a/;b", 0}, {"/a/b.c?", 0},
        {"/a/ b/c", 0}, {"/a/.c", 1}, // a leading point belongs to the name
    };
    for (const Case& c : cases)
        EXPECT_EQ(ksFilePathValid(c.path), c.valid) << c.path;
    EXPECT_EQ(ksFilePathValid(nullptr), 0);
    // A name or extension is checked as it stands: one character too long is invalid, never cut.
    struct LengthCase { std::string path; int valid; };
    // The limit of 255 holds for name and extension separately, not for their sum: 250 characters
    // plus ".txt" pass, and so does a one-character name with an extension of 255. The rows with
    // 258 and 259 make paths of 259 and 260 characters, and both must fail.
    const LengthCase byLength[] = {
        {"/" + std::string(255, 'a'), 1},
        {"/" + std::string(256, 'a'), 0},
        {"/" + std::string(258, 'a'), 0},
        {"/" + std::string(259, 'a'), 0},
        {"/abc/" + std::string(254, 'a'), 1},
        {"/" + std::string(250, 'a') + ".txt", 1},
        {"/a." + std::string(255, 'e'), 1},
        {"/a." + std::string(256, 'e'), 0},
    };
    for (const LengthCase& c : byLength)
        EXPECT_EQ(ksFilePathValid(c.path.c_str()), c.valid) << c.path.size();
    EXPECT_EQ(ksFileNameValid("a;"), 0);
    // An extension may be given with its point, but the point alone is not one. A drive needs its
    // colon.
    EXPECT_EQ(ksFileExtValid(".txt"), 1);
    EXPECT_EQ(ksFileExtValid("."), 0);
    EXPECT_EQ(ksFileDirValid("/a/b"), 1);
    EXPECT_EQ(ksFileDriveValid("C:"), 1);
    EXPECT_EQ(ksFileDriveValid("C"), 0);
}

TEST(KSFileName, LongNamesAreRefusedNotCut)
{
    struct Case { std::string text; bool valid; KS_FILE_NAME_ERROR error; };
    const Case cases[] = {
        {std::string(255, 'n'), true, KS_FILE_NAME_OK},
        {std::string(256, 'n'), false, KS_FILE_NAME_INVALID_NAME},
        {std::string(259, 'n'), false, KS_FILE_NAME_INVALID_NAME},
        {"/p/" + std::string(256, 'n') + ".txt", false, KS_FILE_NAME_INVALID_NAME},
        {"a." + std::string(256, 'e'), false, KS_FILE_NAME_INVALID_EXT},
    };
    for (const Case& c : cases) {
        // Each case gets a fresh handle, so an error left by one row cannot show up in the next.
        KS_FILE_HANDLE handle = ksFileCreateFileHandle(nullptr, nullptr, "/p", nullptr);
        ASSERT_NE(handle, nullptr);
        DebugOutputCapture capture;
        EXPECT_EQ(ksFileSetFileName(handle, c.text.c_str()), c.valid ? 1 : 0) << c.text.size();
        EXPECT_EQ(ksFileGetError(handle), c.error) << c.text.size();
        ksFileFreeFileHandle(handle);
    }
    // Two names that differ only past 255 characters are not taken for one file.
    KS_FILE_HANDLE handle = ksFileCreateFileHandle(nullptr, nullptr, "/p", nullptr);
    EXPECT_EQ(ksFileSetFileName(handle, (std::string(255, 'n') + "x").c_str()), 0);
    EXPECT_EQ(ksFileGetError(handle), KS_FILE_NAME_INVALID_NAME);
    // A refused name leaves the handle usable, and the next valid name sets the error back to OK.
    EXPECT_EQ(ksFileSetFileName(handle, std::string(255, 'n').c_str()), 1);
    EXPECT_EQ(ksFileGetError(handle), KS_FILE_NAME_OK);
    ksFileFreeFileHandle(handle);
}

TEST(KSFileName, Handles)
{
    KS_FILE_HANDLE handle = ksFileCreateFileHandle("plan.dxf", nullptr, "/p", nullptr);
    ASSERT_NE(handle, nullptr);
    EXPECT_STREQ(ksFileGetPath(handle), "/p/plan.dxf");
    // Both changes act on the same handle, so the path read afterwards shows the new extension and
    // the added folder together.
    EXPECT_EQ(ksFileSetExt(handle, "bak"), 1);
    EXPECT_EQ(ksFileAddDir(handle, "sub"), 1);
    EXPECT_STREQ(ksFileGetPath(handle), "/p/sub/plan.bak");
    EXPECT_STREQ(ksFileGetFileName(handle, 0), "plan");
    EXPECT_EQ(ksFileGetError(handle), 0);
    ksFileFreeFileHandle(handle);
    // Freeing a null handle is allowed and must do nothing harmful.
    ksFileFreeFileHandle(nullptr);

    DebugOutputCapture capture;
    // With a null handle the error getter returns 5, the path getter a null pointer and the setter
    // 0, so callers can tell failure in each return type.
    EXPECT_EQ(ksFileGetError(nullptr), 5);
    EXPECT_NE(capture.Text().find("ksFileGetError : Handle falsch"), std::string::npos);
    EXPECT_EQ(ksFileGetPath(nullptr), nullptr);
    EXPECT_EQ(ksFileSetDir(nullptr, "/x"), 0);
    EXPECT_NE(capture.Text().find("ksFileSetDir : Handle falsch"), std::string::npos);
}

TEST(KSFileName, TemporaryNameAndExistence)
{
    ksclb::test::TempDir dir;
    // TMPDIR has to be set before the temporary name is requested, because it decides the folder.
    setenv("TMPDIR", dir.Path().c_str(), 1);
    CKSFileName temp = CKSFileName::GetTemporaryFileName();
    EXPECT_EQ(std::string(temp.GetDir(true)), dir.Path() + "/");
    // The call creates the file on disk as well as choosing a name for it.
    EXPECT_TRUE(temp.Exist());
    EXPECT_STREQ(temp.GetExt(), "tmp");
    // The folder exists but the file does not, so Exist has to look at the complete path.
    CKSFileName missing("nothing.here", nullptr, dir.Path().c_str());
    EXPECT_FALSE(missing.Exist());
    // The variable belongs to the whole process and would otherwise still point to this test's
    // folder in later tests.
    unsetenv("TMPDIR");
}
