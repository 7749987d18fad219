/*
 * Checks which folder is found for a folder id and how a subfolder is made below it. The lookup is
 * steered through environment variables, which outlive a test, so each test first sets those it
 * relies on.
 */
#include "platform/win/ShellFolders.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <unistd.h>

using namespace platform::win;
namespace fs = std::filesystem;

TEST(ShellFolders, XdgFoldersAndDefaults)
{
    setenv("HOME", "/home/someone", 1);
    // The slash at the end is dropped: "/xdg/config/" comes back as "/xdg/config".
    setenv("XDG_CONFIG_HOME", "/xdg/config/", 1);
    unsetenv("XDG_DATA_HOME");
    unsetenv("KS_COMMON_APPDATA");
    EXPECT_EQ(GetShellFolderPath(CSIDL_APPDATA), "/xdg/config");
    EXPECT_EQ(GetShellFolderPath(CSIDL_LOCAL_APPDATA), "/home/someone/.local/share");
    EXPECT_EQ(GetShellFolderPath(CSIDL_COMMON_APPDATA), "/var/lib");
    // A relative value counts as unset, so the default below HOME is expected again.
    setenv("XDG_DATA_HOME", "not/absolute", 1);
    EXPECT_EQ(GetShellFolderPath(CSIDL_LOCAL_APPDATA), "/home/someone/.local/share");
    setenv("KS_COMMON_APPDATA", "/srv/common", 1);
    EXPECT_EQ(GetShellFolderPath(CSIDL_COMMON_APPDATA), "/srv/common");
    EXPECT_EQ(GetShellFolderPath(12345), std::nullopt);
}

TEST(ShellFolders, SubFolderIsCreatedAndMayExist)
{
    std::string pattern = (fs::temp_directory_path() / "ksshell_XXXXXX").string();
    // mkdtemp writes the chosen name into the string itself, so pattern is the real path from here
    // on.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    setenv("XDG_CONFIG_HOME", pattern.c_str(), 1);
    const std::string expected = pattern + "/ks Orvel Software GmbH/ks Tessal/2013";
    EXPECT_EQ(GetShellFolderPathAndSubDir(CSIDL_APPDATA, "ks Orvel Software GmbH\\ks Tessal\\2013\\"), expected);
    EXPECT_TRUE(fs::is_directory(expected));
    EXPECT_EQ(GetShellFolderPathAndSubDir(CSIDL_APPDATA, "ks Orvel Software GmbH\\ks Tessal\\2013\\"), expected);
    // A plain file where the folder should be: no folder.
    std::FILE* f = std::fopen((pattern + "/file").c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    EXPECT_EQ(GetShellFolderPathAndSubDir(CSIDL_APPDATA, "file/sub"), std::nullopt);
    fs::remove_all(pattern);
}
