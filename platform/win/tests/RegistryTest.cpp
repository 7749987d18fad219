#include "platform/win/Registry.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

using namespace platform::win;
namespace fs = std::filesystem;

namespace {

constexpr const char* kSuiteKey = "Software\\ks Orvel Software GmbH\\ks Tessal\\2013";

class RegistryFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "ksreg_XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_dir = pattern;
        m_file = m_dir / "registry.reg";
        setenv("KS_REGISTRY_FILE", m_file.c_str(), 1);
    }
    void TearDown() override
    {
        unsetenv("KS_REGISTRY_FILE");
        std::error_code ec;
        fs::remove_all(m_dir, ec);
    }
    void Write(const std::string& text)
    {
        std::ofstream(m_file, std::ios::binary) << text;
    }
    std::string Read() const
    {
        std::ifstream in(m_file, std::ios::binary);
        std::ostringstream out;
        out << in.rdbuf();
        return out.str();
    }

    fs::path m_dir;
    fs::path m_file;
};

} // namespace

TEST_F(RegistryFile, ReadsAnExportFile)
{
    Write("Windows Registry Editor Version 5.00\r\n"
          "\r\n"
          "; the suite's key\r\n"
          "[HKEY_CLASSES_ROOT\\Software\\ks Orvel Software GmbH\\ks Tessal\\2013]\r\n"
          "\"ks.ini\"=\"/opt/ks/etc\"\r\n"
          "\"Quoted\"=\"a \\\"b\\\" c:\\\\d\"\r\n"
          "\"Number\"=dword:00000001\r\n"
          "@=\"default\"\r\n"
          "[HKCR\\Software\\Other]\n"
          "\"ks.ini\"=\"elsewhere\"\n");
    struct Case { RegistryRoot root; const char* key; const char* name; std::optional<std::string> value; };
    const Case cases[] = {
        {RegistryRoot::ClassesRoot, kSuiteKey, "ks.ini", "/opt/ks/etc"},
        {RegistryRoot::ClassesRoot, kSuiteKey, "KS.INI", "/opt/ks/etc"},
        {RegistryRoot::ClassesRoot, "software\\KS orvel software gmbh\\ks tessal\\2013\\", "ks.ini", "/opt/ks/etc"},
        {RegistryRoot::ClassesRoot, kSuiteKey, "Quoted", "a \"b\" c:\\d"},
        {RegistryRoot::ClassesRoot, kSuiteKey, "Number", std::nullopt}, // only strings are kept
        {RegistryRoot::ClassesRoot, kSuiteKey, "", "default"},
        {RegistryRoot::ClassesRoot, kSuiteKey, "InstallDir", std::nullopt},
        {RegistryRoot::ClassesRoot, "Software\\Other", "ks.ini", "elsewhere"},
        {RegistryRoot::CurrentUser, kSuiteKey, "ks.ini", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RegQueryString(c.root, c.key, c.name), c.value) << c.key << " / " << c.name;
}

TEST_F(RegistryFile, WritesAndRemovesValues)
{
    EXPECT_EQ(RegQueryString(RegistryRoot::ClassesRoot, kSuiteKey, "ks.ini"), std::nullopt);
    ASSERT_TRUE(RegSetString(RegistryRoot::ClassesRoot, kSuiteKey, "ks.ini", "/a \"b\"\\c"));
    ASSERT_TRUE(RegSetString(RegistryRoot::ClassesRoot, kSuiteKey, "InstallDir", "/opt/ks"));
    ASSERT_TRUE(RegSetString(RegistryRoot::ClassesRoot, kSuiteKey, "KS.INI", "/changed"));
    EXPECT_EQ(Read(), "Windows Registry Editor Version 5.00\n"
                      "\n"
                      "[HKEY_CLASSES_ROOT\\Software\\ks Orvel Software GmbH\\ks Tessal\\2013]\n"
                      "\"ks.ini\"=\"/changed\"\n"
                      "\"InstallDir\"=\"/opt/ks\"\n");
    EXPECT_TRUE(RegDeleteValue(RegistryRoot::ClassesRoot, kSuiteKey, "ks.ini"));
    EXPECT_FALSE(RegDeleteValue(RegistryRoot::ClassesRoot, kSuiteKey, "ks.ini"));
    EXPECT_EQ(RegQueryString(RegistryRoot::ClassesRoot, kSuiteKey, "ks.ini"), std::nullopt);
    EXPECT_EQ(RegQueryString(RegistryRoot::ClassesRoot, kSuiteKey, "InstallDir"), "/opt/ks");
}

TEST_F(RegistryFile, MissingOrUnwritableStore)
{
    EXPECT_EQ(RegQueryString(RegistryRoot::ClassesRoot, kSuiteKey, "ks.ini"), std::nullopt);
    EXPECT_FALSE(RegDeleteValue(RegistryRoot::ClassesRoot, kSuiteKey, "ks.ini"));
    // A store below a plain file cannot be written.
    Write("");
    setenv("KS_REGISTRY_FILE", (m_file / "inner.reg").c_str(), 1);
    EXPECT_FALSE(RegSetString(RegistryRoot::ClassesRoot, kSuiteKey, "ks.ini", "x"));
}

TEST(Registry, DefaultFilesFollowXdg)
{
    unsetenv("KS_REGISTRY_FILE");
    setenv("XDG_CONFIG_HOME", "/somewhere/config", 1);
    EXPECT_EQ(RegistryFiles(), (std::vector<std::string>{"/somewhere/config/ks-tessal/registry.reg",
                                                         "/etc/ks-tessal/registry.reg"}));
    setenv("XDG_CONFIG_HOME", "relative", 1); // not absolute: ignored
    setenv("HOME", "/home/someone", 1);
    EXPECT_EQ(RegistryFiles().front(), "/home/someone/.config/ks-tessal/registry.reg");
}
