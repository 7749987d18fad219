#include "platform/com/Com.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace platform::com;
namespace fs = std::filesystem;

namespace {

// The platform library's file, found through a function it defines (not through an object:
// the program may hold its own copy of an object of the library).
std::string PlatformLibraryFile()
{
    auto function = &SysAllocString;
    void* address = nullptr;
    std::memcpy(&address, &function, sizeof address);
    Dl_info info{};
    dladdr(address, &info);
    return info.dli_fname ? info.dli_fname : "";
}

// A folder of registration files named by KS_COM_REGISTRY for the test's lifetime.
class RegistryFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = fs::temp_directory_path() / ("ks-comreg-" + std::to_string(getpid()));
        fs::create_directories(folder);
        setenv(kRegistryVariable, folder.c_str(), 1);
        ReloadClassRegistry();
    }
    void TearDown() override
    {
        unsetenv(kRegistryVariable);
        ReloadClassRegistry();
        fs::remove_all(folder);
    }
    void Write(const std::string& name, const std::string& text)
    {
        std::ofstream(folder / name) << text;
        ReloadClassRegistry();
    }
    // The platform library itself serves as a module that loads but serves no class.
    static std::string PlatformLibrary() { return PlatformLibraryFile(); }
    fs::path folder;
};

} // namespace

TEST_F(RegistryFolder, ProgIDsAreReadFromRegistrationFiles)
{
    Write("a.comreg", "# classes\n"
                      "\n"
                      "Kelto.Application.1 {11111111-2222-3333-4444-555555555555} server/libsim.so\n"
                      "Broken.Line {not-a-guid} x.so\n"
                      "Missing.Module {11111111-2222-3333-4444-555555555556}\n");
    Write("b.comreg", "Kelto.Application.1 {99999999-2222-3333-4444-555555555555} other.so\n");
    Write("ignored.txt", "Other.Class {11111111-2222-3333-4444-555555555557} x.so\n");

    CLSID clsid;
    ASSERT_EQ(CLSIDFromProgID("Kelto.Application.1", clsid), S_OK);
    EXPECT_EQ(GuidToString(clsid), "{11111111-2222-3333-4444-555555555555}"); // the first file holds
    EXPECT_EQ(ServerModulePath("Kelto.Application.1"), (folder / "server/libsim.so").string());
    for (const char* unknown : {"Broken.Line", "Missing.Module", "Other.Class", "kelto.application.1"}) {
        EXPECT_EQ(CLSIDFromProgID(unknown, clsid), REGDB_E_CLASSNOTREG) << unknown;
        EXPECT_NE(LastRegistryError().find(unknown), std::string::npos);
    }
    EXPECT_EQ(RegistrationFiles().size(), 2u);

    CLSID viaString;
    ASSERT_EQ(CLSIDFromString(u"Kelto.Application.1", &viaString), S_OK);
    EXPECT_EQ(viaString, GUID({0x11111111, 0x2222, 0x3333, {0x44, 0x44, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55}}));
    EXPECT_EQ(CLSIDFromString(u"{zz}", &viaString), CO_E_CLASSSTRING);
}

// A registration file that is no regular file or far too large registers nothing, and the look-up
// neither waits on a named pipe nor reads a device without end.
TEST_F(RegistryFolder, OnlyRegularFilesOfARegistrationsSizeAreRead)
{
    Write("a.comreg", "Good.Class {11111111-2222-3333-4444-555555555555} a.so\n");
    ASSERT_EQ(::mkfifo((folder / "b.comreg").c_str(), 0600), 0);
    fs::create_directory(folder / "c.comreg");
    Write("d.comreg", "Large.Class {11111111-2222-3333-4444-555555555556} d.so\n" + std::string(2 << 20, '#'));
    const std::string list = folder.string() + ":/dev/zero";
    setenv(kRegistryVariable, list.c_str(), 1);
    ReloadClassRegistry();
    CLSID clsid;
    EXPECT_EQ(CLSIDFromProgID("Good.Class", clsid), S_OK);
    EXPECT_EQ(CLSIDFromProgID("Large.Class", clsid), REGDB_E_CLASSNOTREG);
}

TEST_F(RegistryFolder, CreationFailsWithTheReason)
{
    Write("a.comreg", "No.Module {11111111-2222-3333-4444-555555555555} /nonexistent/libnothing.so\n"
                      "No.Factory {11111111-2222-3333-4444-555555555556} " + PlatformLibrary() + "\n");
    struct Case {
        const char* progID;
        HRESULT sc;
    } cases[] = {
        {"Not.Registered", REGDB_E_CLASSNOTREG},
        {"No.Module", CO_E_DLLNOTFOUND},
        {"No.Factory", CO_E_ERRORINDLL},
    };
    for (const auto& c : cases) {
        COleDispatchDriver driver;
        COleException error;
        EXPECT_FALSE(driver.CreateDispatch(c.progID, &error)) << c.progID;
        EXPECT_EQ(error.m_sc, c.sc) << c.progID;
        EXPECT_EQ(driver.m_lpDispatch, nullptr);
    }
    EXPECT_NE(LastRegistryError().find("DllGetClassObject"), std::string::npos);

    EXPECT_EQ(FindServerSymbol("No.Factory", "NoSuchSymbol"), nullptr);
    EXPECT_EQ(FindServerSymbol("No.Module", "DllGetClassObject"), nullptr);
    EXPECT_NE(LastRegistryError().find("libnothing"), std::string::npos);
}

TEST(ClassRegistry, DefaultFilesLieBesideThePlatformLibrary)
{
    unsetenv(kRegistryVariable);
    ReloadClassRegistry();
    fs::path libraryFolder = fs::path(PlatformLibraryFile()).parent_path();
    for (const auto& file : RegistrationFiles()) {
        EXPECT_EQ(fs::path(file).parent_path(), libraryFolder);
        EXPECT_EQ(fs::path(file).extension(), ".comreg");
    }
    EXPECT_EQ(CoInitialize(nullptr), S_OK);
    EXPECT_EQ(CoInitialize(nullptr), S_FALSE);
    CoUninitialize();
    CoUninitialize();
}

// A registration of another user's, or one that names another user's module, loads nothing: the
// module's code would run with this user's rights (root's, with the environment that sudo -E
// keeps).
TEST_F(RegistryFolder, AnotherUsersRegistrationOrModuleIsNotLoaded)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root (the other user is nobody)";
    constexpr uid_t kNobody = 65534;
    const fs::path theirs = folder / "theirs";
    fs::create_directories(theirs);
    fs::copy_file(PlatformLibrary(), theirs / "libtheirs.so");
    std::ofstream(theirs / "t.comreg") << "Their.Class {11111111-2222-3333-4444-555555555557} libtheirs.so\n";
    for (const fs::path& path : {theirs, theirs / "libtheirs.so", theirs / "t.comreg"})
        ASSERT_EQ(::chown(path.c_str(), kNobody, kNobody), 0);
    Write("a.comreg", "Their.Module {11111111-2222-3333-4444-555555555558} " + (theirs / "libtheirs.so").string() + "\n"
                      "Root.Module {11111111-2222-3333-4444-555555555559} " + PlatformLibrary() + "\n");

    // Their folder in the variable: nothing of it is read.
    setenv(kRegistryVariable, (folder.string() + ":" + theirs.string()).c_str(), 1);
    ReloadClassRegistry();
    CLSID clsid;
    EXPECT_EQ(CLSIDFromProgID("Their.Class", clsid), REGDB_E_CLASSNOTREG);
    EXPECT_EQ(CLSIDFromProgID("Root.Module", clsid), S_OK) << "root's own registration stays";
    // Root's registration that names their module: the module is not loaded.
    EXPECT_EQ(FindServerSymbol("Their.Module", "SysAllocString"), nullptr);
    EXPECT_NE(LastRegistryError().find("not loaded"), std::string::npos) << LastRegistryError();
    // Root's own module is loaded (it only lacks the symbol).
    EXPECT_EQ(FindServerSymbol("Root.Module", "SysAllocString"), nullptr);
    EXPECT_NE(LastRegistryError().find("has no symbol"), std::string::npos) << LastRegistryError();
}
