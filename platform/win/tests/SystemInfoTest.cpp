/*
 * Checks the paths of the program and its modules, the name of the effective user and the reported
 * Windows version. The version comes from a replaceable provider that lasts beyond a test, so the
 * test that swaps it puts the default back at its end.
 */
#include "platform/win/ModulePath.h"
#include "platform/win/UserName.h"
#include "platform/win/WindowsVersion.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

using namespace platform::win;

TEST(ModulePath, ProgramAndModules)
{
    const std::string program = GetProgramPath();
    ASSERT_FALSE(program.empty());
    EXPECT_EQ(program.front(), '/');
    EXPECT_TRUE(std::filesystem::exists(program));
    // A function of this program lies in the program; one of the platform library in that library.
    const std::string library = GetModulePathOf(&GetProgramPath);
    EXPECT_EQ(std::filesystem::path(library).filename(), "libksplatform.so");
    EXPECT_EQ(library.front(), '/');
    // Static, so that its address lies in the program's own image; a variable on the stack lies in
    // no module.
    static int local = 0;
    EXPECT_EQ(GetModulePathOf(&local), program);
    EXPECT_EQ(GetModulePathOf(nullptr), "");
}

TEST(UserName, NameOfTheEffectiveUser)
{
    const std::string name = GetUserName();
    EXPECT_FALSE(name.empty());
    // Only root's name is known beforehand.
    if (geteuid() == 0) {
        EXPECT_EQ(name, "root");
    }
    EXPECT_EQ(GetUserLogin(), name);
}

TEST(WindowsVersion, DefaultAndInjectedProvider)
{
    const std::optional<OsVersionInfo> standard = GetVersionEx();
    ASSERT_TRUE(standard);
    EXPECT_EQ(standard->platformId, VER_PLATFORM_WIN32_NT);
    EXPECT_EQ(standard->major, 10u);

    SetOsVersionProvider([] { return std::optional<OsVersionInfo>(OsVersionInfo{VER_PLATFORM_WIN32_WINDOWS, 4, 10}); });
    EXPECT_EQ(GetVersionEx()->platformId, VER_PLATFORM_WIN32_WINDOWS);
    OsVersionProvider previous = SetOsVersionProvider([] { return std::optional<OsVersionInfo>(); });
    EXPECT_TRUE(previous);
    EXPECT_FALSE(GetVersionEx());
    // An empty provider brings the default back, hence major version 10 again.
    SetOsVersionProvider({});
    EXPECT_EQ(GetVersionEx()->major, 10u);
}
