#include "ksStandard/KSMiniDumper.h"

#include "ksclb/tests/TestSupport.h"
#include "platform/tolmac/Tolmac.h"
#include "platform/win/DebugOutput.h"
#include "platform/win/ModulePath.h"
#include "platform/win/Network.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
namespace win = platform::win;
using ksclb::test::ChildResult;
using ksclb::test::InChild;
using ksclb::test::SuiteSetup;

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

// The crash tests let a child process crash; the sanitizers own the crash signals, so these
// tests run in the default preset only.
#define SKIP_WHEN_SANITIZED()                                                                   \
    if (kSanitized)                                                                             \
    GTEST_SKIP() << "the sanitizers own the crash signals: crash tests run in the default preset"

std::vector<std::string> FilesIn(const std::string& folder)
{
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// ks.ksini with the log switched on and the keys of [MiniDump].
std::string MiniDump(const std::string& keys)
{
    return "[System]\nKsLog=1\n[MiniDump]\n" + keys;
}

// --- in this process -------------------------------------------------------------------------

TEST(KSMiniDumper, VectoredHandlerIsInstalledOnce)
{
    win::DebugOutputCapture capture;
    KS::ActivateVectoredExceptionHandler();
    KS::ActivateVectoredExceptionHandler();
    KS::DeActivateVectoredExceptionHandler();
    KS::DeActivateVectoredExceptionHandler();
    EXPECT_EQ(capture.Text(),
              "Registriere ks Vectored Exception Handler\r\nEntferne ks Vectored Exception Handler\r\n");
}

TEST(KSMiniDumper, OfficeNetworkThroughTheInterfaces)
{
    using Interfaces = std::vector<win::NetworkInterface>;
    struct Case {
        Interfaces interfaces;
        bool internal;
    };
    const Case cases[] = {
        {{}, false},
        {{{"lo", true, true, ""}, {"eth0", true, true, "intern.example.com"}}, true},
        {{{"eth0", false, true, "intern.example.com"}}, false},
        {{{"eth0", true, false, "intern.example.com"}}, false},
        {{{"eth0", true, true, "Intern.example.com"}}, false},
        {{{"eth0", true, true, "x.intern.example.com"}}, false},
    };
    for (const Case& c : cases) {
        const auto previous = win::SetNetworkInterfaceSource([&] { return c.interfaces; });
        EXPECT_EQ(KS::IsKSQVInternalNet(), c.internal) << c.interfaces.size();
        win::SetNetworkInterfaceSource(previous);
    }
}

TEST(KSMiniDumper, IniSection)
{
    EXPECT_STREQ(KS::CKSMiniDumper::IniSection(), "MiniDump");
}

// --- in a fresh process, without a crash -----------------------------------------------------

TEST(KSMiniDumper, UploadAddressCarriesTheLanguage)
{
    if (InChild()) {
        const int language = std::atoi(std::getenv("KS_TEST_LANGUAGE"));
        if (language != 0)
            platform::tolmac::InstallCatalogue({}, language);
        std::printf("URL=%s\n", KS::CKSMiniDumper::Instance().Configuration().m_sUploadURL.c_str());
        return;
    }
    const std::pair<const char*, const char*> cases[] = {
        {"0", "URL=http://dumps.example.com:8082/uploads//2013\n"},
        {"2", "URL=http://dumps.example.com:8082/uploads/RU/2013\n"},
        {"7", "URL=http://dumps.example.com:8082/uploads/L7/2013\n"},
    };
    for (const auto& [language, expected] : cases) {
        SuiteSetup setup("");
        auto env = setup.Env();
        env["KS_TEST_LANGUAGE"] = language;
        const ChildResult child = ksclb::test::RunThisTestInChild(env);
        EXPECT_TRUE(child.Passed()) << child.output;
        EXPECT_NE(child.output.find(expected), std::string::npos) << child.output;
    }
}

TEST(KSMiniDumper, DumpTypeFlagsAndOneDumpPerProcess)
{
    if (InChild()) {
        KS::CKSMiniDumper::Instance().CreateDump("Tavelo", nullptr);
        KS::CKSMiniDumper::Instance().CreateDump("Second", nullptr);
        return;
    }
    const std::pair<const char*, const char*> cases[] = {
        {"-3", "DumpType=0x50\n"}, {"-2", "DumpType=0x1826\n"}, {"-1", "DumpType=0x1A25\n"},
        {"0", "DumpType=0x0\n"},   {"2", "DumpType=0x2\n"},
    };
    for (const auto& [type, expected] : cases) {
        SuiteSetup setup(MiniDump(std::string("MiniDumpType=") + type + "\nForceSendingDumpFile=0\n"));
        const ChildResult child = setup.Run();
        EXPECT_TRUE(child.Passed()) << child.output;
        const auto files = FilesIn(setup.Dir().File("install/Dump"));
        ASSERT_EQ(files.size(), 2u) << type;
        EXPECT_EQ(files[0].rfind("Tavelo_", 0), 0u) << files[0];
        const std::string dump = setup.Dir().Read("install/Dump/" + files[0]);
        EXPECT_NE(dump.find(expected), std::string::npos) << type;
        // Without exception pointers the report starts with the date.
        EXPECT_EQ(setup.Dir().Read("install/Dump/" + files[1]).rfind("Datum=", 0), 0u);
    }
}

// --- crashes -----------------------------------------------------------------------------------

// An installation with a copy of this test program under the program's name, copies of the
// suite's libraries beside it (so that its bin folder is the copy's folder) and a
// KSDumpTransfer that records its arguments.
class CrashSite {
public:
    CrashSite(const std::string& program, const std::string& keys)
        : m_setup(MiniDump(keys)), m_bin(m_setup.Dir().MakeDir("install/bin")), m_program(m_bin + "/" + program)
    {
        const fs::path libs = fs::path(win::GetModulePathOf(&KS::IsKSQVInternalNet)).parent_path();
        for (const char* lib : {"libksStandard.so", "libksclb.so", "libksplatform.so"})
            fs::copy_file(libs / lib, fs::path(m_bin) / lib);
        fs::copy_file(win::GetProgramPath(), m_program);
        m_setup.Dir().Write("install/bin/KSDumpTransfer",
                            "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$KSCLB_TEST_DIR/transfer.tmp\"\n"
                            "mv \"$KSCLB_TEST_DIR/transfer.tmp\" \"$KSCLB_TEST_DIR/transfer.txt\"\n");
        fs::permissions(m_bin + "/KSDumpTransfer", fs::perms::owner_all);
    }

    ChildResult Run() const
    {
        auto env = m_setup.Env();
        env["LD_LIBRARY_PATH"] = m_bin;
        return ksclb::test::RunThisTestInChild(env, m_program);
    }

    std::vector<std::string> Dumps() const { return FilesIn(m_setup.Dir().File("install/Dump")); }
    std::string Dump(const std::string& name) const { return m_setup.Dir().Read("install/Dump/" + name); }
    std::string Log() const { return ksclb::test::FileExists(m_setup.LogPath()) ? ksclb::test::ReadFile(m_setup.LogPath()) : ""; }

    // The transfer program's arguments, once it has written them (it runs on after the crash).
    std::string Transfer() const
    {
        const std::string path = m_setup.Dir().File("transfer.txt");
        for (int i = 0; i < 600 && !ksclb::test::FileExists(path); ++i)
            ::usleep(50 * 1000);
        return ksclb::test::FileExists(path) ? ksclb::test::ReadFile(path) : "";
    }
    bool TransferStarted() const { return ksclb::test::FileExists(m_setup.Dir().File("transfer.txt")); }
    std::string DumpFolder() const { return m_setup.Dir().File("install/Dump"); }

private:
    SuiteSetup m_setup;
    std::string m_bin;
    std::string m_program;
};

int* volatile g_nowhere = nullptr;

[[noreturn]] void WriteToNull()
{
    *g_nowhere = 1;
    std::abort();
}

volatile bool g_bottom = false;  // never set: the recursion runs into the stack's end

__attribute__((noinline)) int Recurse(int depth)
{
    if (g_bottom)
        return 0;
    volatile char frame[512];
    frame[0] = static_cast<char>(depth);
    return Recurse(depth + 1) + frame[0];
}

bool Has(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// The positions of the parts in the text, in order; false when one is missing or out of order.
bool InOrder(const std::string& text, const std::vector<std::string>& parts)
{
    std::size_t at = 0;
    for (const std::string& part : parts) {
        at = text.find(part, at);
        if (at == std::string::npos)
            return false;
    }
    return true;
}

TEST(KSMiniDumperCrash, NullWriteInTaveloWritesDumpReportAndStartsTheTransfer)
{
    SKIP_WHEN_SANITIZED();
    if (InChild())
        WriteToNull();
    const CrashSite site("TAVELO", "");
    const ChildResult child = site.Run();
    EXPECT_EQ(child.exitCode, 128 + SIGSEGV) << child.output;
    const auto files = site.Dumps();
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0].rfind("Tavelo_", 0), 0u);
    EXPECT_EQ(files[1], files[0].substr(0, files[0].size() - 3) + "txt");
    const std::string report = site.Dump(files[1]);
    EXPECT_TRUE(InOrder(report, {"Module=TAVELO\n", "ExceptionCode=0xc0000005\n", "Address=",
                                 "WriteAccessTo=00000000\n", "Datum=", "Benutzer=", "Rechner=",
                                 "OSVersion=", "LogProcs=", "CPUType=", "CPUHersteller=", "CPUStepping=",
                                 "CPUModell=", "CPUFamily=", "BenutzerSpeicher=", "PhysicalMem=",
                                 "PhysicalFree=", "PagingFile=", "PagingFileFree=", "UserAddressSpace=",
                                 "UserAddressSpaceFree="}))
        << report;
    EXPECT_TRUE(Has(site.Dump(files[0]), "ExceptionCode=0xc0000005\n"));
    const std::string transfer = site.Transfer();
    EXPECT_TRUE(InOrder(transfer, {"-progsys\nTavelo\n-dump\n" + site.DumpFolder() + "/" + files[0] + "\n-velmarvers\n"}))
        << transfer;
    EXPECT_TRUE(InOrder(site.Log(), {"RecordExceptionInfo: Unhandled Exception catched",
                                     "RecordExceptionInfo: Unhandled Exception in "}));
}

TEST(KSMiniDumperCrash, ConfigurationDecidesWhatIsWritten)
{
    SKIP_WHEN_SANITIZED();
    if (InChild())
        WriteToNull();
    {
        const CrashSite site("TAVELO", "ForceCreatingDumpFile=0\n");
        EXPECT_EQ(site.Run().exitCode, 128 + SIGSEGV);
        EXPECT_TRUE(site.Dumps().empty());
        EXPECT_FALSE(site.TransferStarted());
    }
    {
        const CrashSite site("TAVELO", "CreateTxtDump=0\n");
        EXPECT_EQ(site.Run().exitCode, 128 + SIGSEGV);
        const auto files = site.Dumps();
        ASSERT_EQ(files.size(), 1u);
        EXPECT_EQ(files[0].substr(files[0].size() - 4), ".dmp");
        EXPECT_FALSE(site.Transfer().empty());
    }
    {
        const CrashSite site("TAVELO", "ForceSendingDumpFile=0\n");
        EXPECT_EQ(site.Run().exitCode, 128 + SIGSEGV);
        EXPECT_EQ(site.Dumps().size(), 2u);
        EXPECT_FALSE(site.TransferStarted());
    }
}

TEST(KSMiniDumperCrash, OtherProgramIsLoggedWithoutDump)
{
    SKIP_WHEN_SANITIZED();
    if (InChild())
        WriteToNull();
    const CrashSite site("otherprog", "");
    EXPECT_EQ(site.Run().exitCode, 128 + SIGSEGV);
    EXPECT_TRUE(site.Dumps().empty());
    EXPECT_TRUE(InOrder(site.Log(), {"RecordExceptionInfo: Unhandled Exception catched",
                                     "RecordExceptionInfo: Unhandled Exception in ", "/otherprog"}))
        << site.Log();
}

TEST(KSMiniDumperCrash, VectoredHandlerExitsAfterTheDump)
{
    SKIP_WHEN_SANITIZED();
    if (InChild()) {
        KS::ActivateVectoredExceptionHandler();
        WriteToNull();
    }
    const CrashSite site("TAVELO", "");
    const ChildResult child = site.Run();
    EXPECT_EQ(child.exitCode, 1) << child.output;
    EXPECT_EQ(site.Dumps().size(), 2u);
    EXPECT_TRUE(Has(site.Log(), "Exception 0xc0000005 at ")) << site.Log();
}

TEST(KSMiniDumperCrash, StackOverflowWithVectoredHandlerExitsTwoWithoutDump)
{
    SKIP_WHEN_SANITIZED();
    if (InChild()) {
        KS::ActivateVectoredExceptionHandler();
        std::exit(Recurse(0));
    }
    const CrashSite site("TAVELO", "");
    const ChildResult child = site.Run();
    EXPECT_EQ(child.exitCode, 2) << child.output;
    EXPECT_TRUE(site.Dumps().empty());
    EXPECT_TRUE(Has(site.Log(), "Exception 0xc00000fd")) << site.Log();
}

} // namespace
