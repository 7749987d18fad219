#include "ksStandard/KSMiniDumper.h"
#include "ksStandard/KSMiniDumper_CrashFiles.h"

#include "ksclb/tests/TestSupport.h"
#include "platform/tolmac/Tolmac.h"
#include "platform/win/CrashSignalsText.h"
#include "platform/win/DebugOutput.h"
#include "platform/win/ModulePath.h"
#include "platform/win/testing/SeccompFilter.h"
#include "platform/win/Network.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <csetjmp>
#include <cstring>
#include <ctime>
#include <dlfcn.h>
#include <fcntl.h>
#include <filesystem>
#include <malloc.h>
#include <pwd.h>
#include <sstream>
#include <string>
#include <cstddef>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sched.h>
#include <sys/fanotify.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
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

    // `deadline`: a child that has not ended after so many seconds is killed (ChildResult::hung).
    ChildResult Run(const ksclb::test::Environment& extra = {}, int deadline = 0) const
    {
        auto env = m_setup.Env();
        env["LD_LIBRARY_PATH"] = m_bin;
        for (const auto& [name, value] : extra)
            env[name] = value;
        return ksclb::test::RunThisTestInChild(env, m_program, deadline);
    }
    const ksclb::test::TempDir& Dir() const { return m_setup.Dir(); }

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
    // The numbers come from the system's own counts, read in the crash.
    const auto megabytes = [&report](const std::string& key) {
        const std::size_t at = report.find("\n" + key + "=");
        return at == std::string::npos ? 0ULL : std::strtoull(report.c_str() + at + key.size() + 2, nullptr, 10);
    };
    EXPECT_GT(megabytes("PhysicalMem"), 0u) << report;
    EXPECT_LT(megabytes("UserAddressSpaceFree"), megabytes("UserAddressSpace")) << report;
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

// --- crashes in a hostile state or a hostile dump folder ------------------------------------------

// A child that has not ended after this time hangs (a check that it ends at all).
constexpr int kHangDeadline = 30;

// Another thread holds the heap's lock: malloc_stats writes to stderr while it holds each arena's
// lock, and the stderr it finds blocks in its first write.
std::atomic<bool> g_heapLockHeld{false};

ssize_t WriteForever(void*, const char*, size_t)
{
    g_heapLockHeld = true;
    for (;;)
        ::pause();
}

void HoldTheHeapLockInAnotherThread()
{
    cookie_io_functions_t io = {};
    io.write = WriteForever;
    std::FILE* blocking = ::fopencookie(nullptr, "w", io);
    std::setvbuf(blocking, nullptr, _IONBF, 0);
    std::thread([blocking] {
        stderr = blocking;
        ::malloc_stats();
    }).detach();
    while (!g_heapLockHeld)
        ::usleep(1000);
}

// A block overflowed by 16 bytes into the heap's top, with a second thread running, so that the
// allocator takes its lock: the next allocation from the top finds the top's size corrupted and
// aborts with the lock held ("malloc(): corrupted top size").
void* volatile g_allocated = nullptr;

void OverflowIntoTheHeapTop()
{
    std::thread([] {
        for (;;)
            ::pause();
    }).detach();
    static volatile std::size_t size = 0x500; // beyond the thread cache: taken from the arena
    for (int i = 0; i < 100000; ++i) {
        // Addresses as numbers: the compiler may not reason about memory beyond the block.
        const uintptr_t next = reinterpret_cast<uintptr_t>(std::malloc(size)) + size; // the next chunk
        const std::size_t nextSize = *reinterpret_cast<const volatile std::size_t*>(next + sizeof(std::size_t));
        if (next + (nextSize & ~std::size_t{7}) != reinterpret_cast<uintptr_t>(::sbrk(0)))
            continue; // the next chunk is not the top, which reaches the break
        std::memset(reinterpret_cast<void*>(next), 'A', 16);
        g_allocated = std::malloc(size);
        break;
    }
}

TEST(KSMiniDumperCrash, EndsByItsSignalWhileTheHeapIsLocked)
{
    SKIP_WHEN_SANITIZED();
    if (InChild()) {
        if (std::string(std::getenv("KS_TEST_CRASH")) == "heap lock") {
            HoldTheHeapLockInAnotherThread();
            WriteToNull();
        }
        OverflowIntoTheHeapTop();
        return; // the overflow was not detected: the parent sees the test pass instead of crash
    }
    constexpr int kRuns = 20;
    const std::pair<const char*, int> crashes[] = {{"heap lock", SIGSEGV}, {"heap overflow", SIGABRT}};
    for (const char* program : {"TAVELO", "otherprog"}) {
        for (const auto& [crash, signal] : crashes) {
            const CrashSite site(program, "");
            for (int run = 0; run < kRuns; ++run) {
                // Without the thread cache every allocation needs the heap's lock.
                const ChildResult child = site.Run(
                    {{"KS_TEST_CRASH", crash}, {"GLIBC_TUNABLES", "glibc.malloc.tcache_count=0"}}, kHangDeadline);
                ASSERT_FALSE(child.hung) << program << ", " << crash << ", run " << run << ": " << child.output;
                ASSERT_EQ(child.exitCode, 128 + signal) << program << ", " << crash << ": " << child.output;
            }
            // The program that makes dumps made one in every run, the heap's state notwithstanding.
            const auto files = site.Dumps();
            const auto dumps = std::count_if(files.begin(), files.end(), [](const std::string& name) {
                return name.size() > 4 && name.substr(name.size() - 4) == ".dmp";
            });
            EXPECT_EQ(dumps, std::string(program) == "TAVELO" ? kRuns : 0) << program << ", " << crash;
        }
    }
}

mode_t ModeOf(const std::string& path)
{
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 ? info.st_mode : 0;
}

// Planting by another user, in a forked process run as nobody: "<kind>\n<folder>\n<target>\n"
// and one name a line.
int Plant(const std::string& order)
{
    std::istringstream lines(order);
    std::string kind, folder, target, name;
    std::getline(lines, kind);
    std::getline(lines, folder);
    std::getline(lines, target);
    while (std::getline(lines, name)) {
        const std::string path = folder + "/" + name;
        const int rc = kind == "link"   ? ::symlink(target.c_str(), path.c_str())
                       : kind == "fifo" ? ::mkfifo(path.c_str(), 0666)
                                        : (ksclb::test::WriteFile(path, "planted"), 0);
        if (rc != 0)
            return 1;
    }
    return 0;
}

// The names the crash files of this process may take in the next seconds (the random part
// included, as if it had been guessed).
std::string NamesOfTheNextSeconds()
{
    std::string names;
    const long long now = static_cast<long long>(std::time(nullptr));
    for (long long second = now - 1; second <= now + 10; ++second) {
        for (const char* extension : {"txt", "dmp"}) {
            win::CSignalSafeText name;
            KS::minidump::CrashFiles().AddFileName(name, second, extension);
            names += std::string(name.Text()) + "\n";
        }
    }
    return names;
}

// The dump folder: what another user put there before the crash is never followed, written,
// waited on or replaced; the files that are written are private, and so is a dump folder that
// the crash makes.
TEST(KSMiniDumperCrash, WhatAnotherUserPutsIntoTheDumpFolderIsLeftAlone)
{
    SKIP_WHEN_SANITIZED();
    if (InChild()) {
        const std::string kind = std::getenv("KS_TEST_PLANT");
        const std::string dir = ksclb::test::ChildDir();
        std::string order;
        if (kind == "folder link")
            order = "link\n" + dir + "/install\n" + dir + "/elsewhere\nDump\n";
        else if (kind != "nothing")
            order = kind + "\n" + dir + "/install/Dump\n" + dir + "/secret\n" + NamesOfTheNextSeconds();
        if (!order.empty()) {
            ASSERT_EQ(ksclb::test::RunAsOtherUser(Plant, order), 0);
        }
        WriteToNull();
    }
    if (!ksclb::test::IsRoot())
        GTEST_SKIP() << "needs root, to plant files as the user nobody";
    const passwd* nobody = ::getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    enum class Folder { None, Nobodys, OpenToAll };
    struct Row {
        const char* plant;     // what nobody puts there before the crash
        Folder dumpFolder;     // the dump folder before the program starts: none, nobody's (0755),
                               // or root's that everybody may write (0777)
        bool written;          // the report and the dump are written
    };
    const Row rows[] = {
        {"nothing", Folder::None, true},     // made private in nobody's installation folder
        {"nothing", Folder::Nobodys, false}, // another user's dump folder is refused
        {"nothing", Folder::OpenToAll, false},
        {"link", Folder::Nobodys, false},    // to root's private file: neither written nor created through it
        {"fifo", Folder::Nobodys, false},    // never waited on
        {"file", Folder::Nobodys, false},    // nobody's file: never written, never replaced
        {"folder link", Folder::None, false}, // the dump folder itself: never followed
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.plant);
        SCOPED_TRACE(static_cast<int>(row.dumpFolder));
        const CrashSite site("TAVELO", "");
        const std::string secret = site.Dir().Write("secret", "S3cr3t-Archive-Passw0rd");
        ::chmod(secret.c_str(), 0600);
        const std::string install = site.Dir().File("install");
        const std::string folder = site.DumpFolder();
        const std::string elsewhere = site.Dir().MakeDir("elsewhere");
        ASSERT_EQ(::chown(elsewhere.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
        ::chmod(site.Dir().Path().c_str(), 0755);
        if (row.dumpFolder == Folder::Nobodys) {
            ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
            ASSERT_EQ(::chown(folder.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
        } else if (row.dumpFolder == Folder::OpenToAll) {
            ASSERT_EQ(::mkdir(folder.c_str(), 0777), 0);
            ASSERT_EQ(::chmod(folder.c_str(), 0777), 0);
        } else {
            ASSERT_EQ(::chown(install.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
        }
        const ChildResult child = site.Run({{"KS_TEST_PLANT", row.plant}}, kHangDeadline);
        ASSERT_FALSE(child.hung) << child.output;
        EXPECT_EQ(child.exitCode, 128 + SIGSEGV) << child.output;
        EXPECT_TRUE(ksclb::test::ReadFile(secret) == "S3cr3t-Archive-Passw0rd") << "root's file was written";
        EXPECT_EQ(ModeOf(secret) & 07777, 0600u);
        EXPECT_TRUE(FilesIn(elsewhere).empty());
        std::vector<std::string> written;
        for (const std::string& name : site.Dumps()) {
            const struct stat info = [&] {
                struct stat s {};
                ::lstat((folder + "/" + name).c_str(), &s);
                return s;
            }();
            if (info.st_uid != 0)
                continue; // what nobody planted
            written.push_back(name);
            EXPECT_TRUE(S_ISREG(info.st_mode)) << name;
            EXPECT_EQ(info.st_mode & 07777, 0600u) << name;
        }
        EXPECT_EQ(written.size(), row.written ? 2u : 0u);
        // What nobody planted is as it was.
        const std::string plant = row.plant;
        for (const std::string& name : site.Dumps()) {
            if (std::find(written.begin(), written.end(), name) != written.end())
                continue;
            const std::string path = folder + "/" + name;
            const mode_t mode = ModeOf(path);
            if (plant == "file") {
                EXPECT_TRUE(ksclb::test::ReadFile(path) == "planted") << name << " was written";
            } else if (plant == "fifo") {
                EXPECT_TRUE(S_ISFIFO(mode)) << name;
            } else if (plant == "link") {
                EXPECT_TRUE(S_ISLNK(mode)) << name;
            }
        }
        if (row.dumpFolder == Folder::None && row.written) {
            EXPECT_EQ(ModeOf(folder) & 07777, 0700u);
            // The dump's path leads through nobody's folder, which nobody could turn elsewhere
            // before the transfer program reads it: the program is not started. (One that was
            // started writes its arguments at once.)
            for (int i = 0; i < 40 && !site.TransferStarted(); ++i)
                ::usleep(50 * 1000);
            EXPECT_FALSE(site.TransferStarted());
        }
    }
}

// --- every crash leaves its report -----------------------------------------------------------

// What the crash files in a dump folder are: a whole dump or report, a report that keeps the
// whole lines that fitted, a file that the test planted; anything else is a cut or broken file.
struct CrashFileCount {
    int dumps = 0, reports = 0, partReports = 0, planted = 0, broken = 0;
    std::vector<std::string> brokenNames;
};

bool EndsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The seconds of the report's date are even; false without a date line.
bool DateInStepsOfTwo(const std::string& report)
{
    const std::size_t at = report.find("Datum=");
    if (at == std::string::npos || report.size() < at + 25)
        return false;
    const int seconds = std::atoi(report.substr(at + 23, 2).c_str());
    return seconds % 2 == 0 && report[at + 22] == ':';
}

CrashFileCount CountCrashFiles(const CrashSite& site)
{
    CrashFileCount count;
    for (const std::string& name : site.Dumps()) {
        const std::string text = site.Dump(name);
        if (text == "planted")
            ++count.planted;
        else if (EndsWith(name, ".dmp") && text.rfind("KSDUMP 1\n", 0) == 0 && EndsWith(text, "\nKSDUMP END\n"))
            ++count.dumps;
        else if (EndsWith(name, ".txt") && Has(text, "\nUserAddressSpaceFree=") && EndsWith(text, " MB\n") && DateInStepsOfTwo(text))
            ++count.reports;
        else if (EndsWith(name, ".txt") && text.rfind("Module=", 0) == 0 && EndsWith(text, "\n") && !Has(text, "UserAddressSpaceFree"))
            ++count.partReports;
        else {
            ++count.broken;
            count.brokenNames.push_back(name);
        }
    }
    return count;
}

// Every open in a folder waits until this object goes: a permission request of fanotify that
// nobody answers holds the open in the kernel, where only a killing signal reaches it (as an
// on-access scanner or a hung network file system would).
class HeldOpens {
public:
    explicit HeldOpens(const std::string& folder)
        : m_fd(::fanotify_init(FAN_CLASS_CONTENT | FAN_CLOEXEC, O_RDONLY))
    {
        if (m_fd >= 0 && ::fanotify_mark(m_fd, FAN_MARK_ADD, FAN_OPEN_PERM | FAN_EVENT_ON_CHILD, AT_FDCWD, folder.c_str()) != 0)
            Release();
    }
    ~HeldOpens() { Release(); }
    HeldOpens(const HeldOpens&) = delete;
    HeldOpens& operator=(const HeldOpens&) = delete;
    bool Holding() const { return m_fd >= 0; }
    // Closing answers every waiting request: the opens go on.
    void Release()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

private:
    int m_fd;
};

std::vector<std::string> SplitLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Runs `runs` children at once; their results.
std::vector<ChildResult> RunAtOnce(const CrashSite& site, int runs, const ksclb::test::Environment& extra)
{
    std::vector<ChildResult> results(static_cast<std::size_t>(runs));
    std::vector<std::thread> threads;
    for (ChildResult& result : results)
        threads.emplace_back([&] { result = site.Run(extra, kHangDeadline); });
    for (std::thread& thread : threads)
        thread.join();
    return results;
}

// Threads that wait for each other and then crash together; `lateBy` delays all but the first.
[[noreturn]] void CrashInThreads(int count, std::chrono::milliseconds lateBy)
{
    static std::atomic<int> ready{0};
    for (int i = 0; i < count; ++i) {
        std::thread([count, i, lateBy] {
            ++ready;
            while (ready < count) {
            }
            if (i > 0)
                std::this_thread::sleep_for(lateBy);
            WriteToNull();
        }).detach();
    }
    for (;;)
        ::pause();
}

void RecurseInThread(bool ownAlternateStack)
{
    std::thread([ownAlternateStack] {
        static std::vector<char> room(256 * 1024);
        if (ownAlternateStack) {
            stack_t stack = {};
            stack.ss_sp = room.data();
            stack.ss_size = room.size();
            ::sigaltstack(&stack, nullptr);
        }
        std::exit(Recurse(0));
    }).join();
}

sigjmp_buf g_recovered;

// The program's own handling of a fault, which the crash path passes the fault on to, and its
// own alarm: the alarm comes after the crash path, as the program set it.
void HandleTheFaultAndWaitForTheAlarm()
{
    static volatile sig_atomic_t alarmed = 0;
    win::RestoreCrashSignals();
    struct sigaction own = {};
    own.sa_handler = [](int) { siglongjmp(g_recovered, 1); };
    ::sigaction(SIGSEGV, &own, nullptr);
    win::InstallCrashSignals(); // the program's handler comes after the crash path
    struct sigaction alarm = {};
    alarm.sa_handler = [](int) { alarmed = 1; };
    ::sigaction(SIGALRM, &alarm, nullptr);
    ::alarm(2);
    if (sigsetjmp(g_recovered, 1) == 0)
        WriteToNull();
    for (int i = 0; i < 100 && alarmed == 0; ++i)
        ::usleep(100 * 1000);
    std::exit(alarmed != 0 ? 0 : 3);
}


// --- a process's whole life: fork, vfork, exit, the first process of a PID namespace ------------

std::atomic<bool> g_reportStarted{false};
std::atomic<bool> g_forked{false};
pid_t g_firstProcess = 0;

// A handler of the program's that keeps the first process's report under way until it forked.
long WaitForTheFork(win::EXCEPTION_POINTERS*)
{
    if (::getpid() != g_firstProcess)
        return win::EXCEPTION_CONTINUE_SEARCH;
    g_reportStarted = true;
    while (!g_forked)
        ::usleep(1000);
    return win::EXCEPTION_CONTINUE_SEARCH;
}

// The status of a child as a shell gives it: 128 + the signal that ended it.
int ShellStatus(int status)
{
    return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
}

// Another thread reports a crash while this one forks: the child crashes later and reports its
// own crash; it starts with the program's signal actions, not the crash path's.
[[noreturn]] void ForkWhileAnotherThreadReports()
{
    g_firstProcess = ::getpid();
    win::AddVectoredExceptionHandler(0, WaitForTheFork);
    std::thread([] { WriteToNull(); }).detach();
    while (!g_reportStarted)
        ::usleep(1000);
    const pid_t child = ::fork();
    if (child == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        struct sigaction tick = {}, fileSize = {};
        ::sigaction(SIGRTMAX, nullptr, &tick);
        ::sigaction(SIGXFSZ, nullptr, &fileSize);
        if (tick.sa_handler != SIG_DFL || fileSize.sa_handler != SIG_DFL)
            ::_exit(3);
        WriteToNull();
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    if (ShellStatus(status) != 128 + SIGSEGV)
        ::_exit(4);
    g_forked = true;
    for (;;)
        ::pause();
}

// A child made by vfork crashes in the parent's memory; the parent crashes afterwards.
[[noreturn]] void VforkChildCrashesThenTheParent()
{
    const pid_t child = ::vfork();
    if (child == 0)
        WriteToNull();
    int status = 0;
    ::waitpid(child, &status, 0);
    if (ShellStatus(status) != 128 + SIGSEGV)
        ::_exit(4);
    WriteToNull();
}

// The crash comes in the first process of a new PID namespace (as a container's entry program
// runs); this process ends with that one's status as a shell gives it.
[[noreturn]] void CrashAsTheFirstProcessOfAPidNamespace()
{
    if (::unshare(CLONE_NEWPID) != 0)
        ::_exit(5);
    const pid_t child = ::fork();
    if (child == 0) {
        if (::getpid() != 1)
            ::_exit(6);
        WriteToNull();
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ::_exit(ShellStatus(status));
}

// A seccomp filter that answers timer_create with `action` (the child ends with 5 where it
// cannot be set).
void FilterTimerCreate(uint32_t action)
{
    if (!platform::win::testing::FilterTimerCreate(action))
        ::_exit(5);
}

void NoRoomForQueuedSignals()
{
    rlimit limit {};
    ::getrlimit(RLIMIT_SIGPENDING, &limit);
    limit.rlim_cur = 0;
    if (::setrlimit(RLIMIT_SIGPENDING, &limit) != 0)
        ::_exit(5);
}

// The program's own SIGRTMAX, queued while it holds them back, and its own fault handler: after
// the crash path the program finds its action, its mask and all five signals.
[[noreturn]] void KeepTheProgramsRealTimeSignals()
{
    static std::atomic<int> received{0};
    win::RestoreCrashSignals();
    struct sigaction fault = {};
    fault.sa_handler = [](int) { siglongjmp(g_recovered, 1); };
    ::sigaction(SIGSEGV, &fault, nullptr);
    win::InstallCrashSignals(); // the program's handler comes after the crash path
    struct sigaction own = {};
    own.sa_handler = [](int) { ++received; };
    ::sigaction(SIGRTMAX, &own, nullptr);
    sigset_t held;
    sigemptyset(&held);
    sigaddset(&held, SIGRTMAX);
    ::sigprocmask(SIG_BLOCK, &held, nullptr);
    for (int i = 0; i < 5; ++i)
        ::sigqueue(::getpid(), SIGRTMAX, sigval{i});
    if (sigsetjmp(g_recovered, 1) == 0)
        WriteToNull();
    struct sigaction tick = {}, fileSize = {};
    ::sigaction(SIGRTMAX, nullptr, &tick);
    ::sigaction(SIGXFSZ, nullptr, &fileSize);
    sigset_t mask;
    ::sigprocmask(SIG_SETMASK, nullptr, &mask);
    const bool asBefore = tick.sa_handler == own.sa_handler && fileSize.sa_handler == SIG_DFL &&
                          sigismember(&mask, SIGRTMAX) == 1 && received == 0;
    ::sigprocmask(SIG_UNBLOCK, &held, nullptr);
    std::exit(asBefore && received == 5 ? 0 : 3);
}

std::atomic<bool> g_reporting{false};

long ReportSlowly(win::EXCEPTION_POINTERS*)
{
    g_reporting = true;
    ::usleep(300 * 1000);
    return win::EXCEPTION_CONTINUE_SEARCH;
}

// The main thread exits while another thread's crash is reported.
[[noreturn]] void ExitDuringTheReport()
{
    win::AddVectoredExceptionHandler(0, ReportSlowly);
    std::thread([] { WriteToNull(); }).detach();
    while (!g_reporting)
        ::usleep(1000);
    std::exit(0);
}

// The program closes the descriptors it does not own and opens folders of its own, which take
// their numbers.
void CloseAndTakeTheNumbers()
{
    ::close_range(3, ~0U, 0);
    const std::string own = ksclb::test::ChildDir() + "/own";
    ::mkdir(own.c_str(), 0700);
    for (int i = 0; i < 64; ++i)
        ::open(own.c_str(), O_RDONLY | O_DIRECTORY);
}

// What a report killed after its files were made leaves: empty and cut files of an hour ago, and
// a whole dump and report of then (which stay).
void LeaveAKilledReportsFiles(const std::string& folder)
{
    const std::pair<const char*, const char*> files[] = {
        {"Tavelo_1700000000_00112233445566aa.dmp", ""},
        {"Tavelo_1700000000_00112233445566aa.txt", ""},
        {"Tavelo_1700000002_00112233445566bb.dmp", "KSDUMP 1\nProgram=Tavelo\nExcep"},
        {"Tavelo_1700000002_00112233445566bb.txt", "Module=x\nExceptionCode=0xc0"},
        {"Tavelo_1700000004_00112233445566cc.dmp", "KSDUMP 1\nProgram=Tavelo\nKSDUMP END\n"},
        {"Tavelo_1700000004_00112233445566cc.txt",
         "Datum=01.01.2024 10:00:00\nUserAddressSpaceFree=       100 MB\n"},
    };
    const timespec anHourAgo[2] = {{::time(nullptr) - 3600, 0}, {::time(nullptr) - 3600, 0}};
    for (const auto& [name, text] : files) {
        const std::string path = folder + "/" + name;
        ksclb::test::WriteFile(path, text);
        ::chmod(path.c_str(), 0600);
        ::utimensat(AT_FDCWD, path.c_str(), anHourAgo, 0);
    }
}

void Crash(const std::string& crash)
{
    if (crash == "two threads")
        CrashInThreads(2, std::chrono::milliseconds(0));
    if (crash == "four threads")
        CrashInThreads(4, std::chrono::milliseconds(0));
    if (crash == "a second crash 2 ms later")
        CrashInThreads(2, std::chrono::milliseconds(2));
    if (crash == "stuck open, another thread")
        std::thread([] {
            for (;;)
                ::pause();
        }).detach();
    if (crash == "forked children") {
        for (int i = 0; i < 20; ++i) {
            const pid_t child = ::fork();
            if (child == 0)
                WriteToNull();
            ::waitpid(child, nullptr, 0);
        }
        std::exit(0);
    }
    if (crash == "another thread loading a library") {
        int loading[2];
        ASSERT_EQ(::pipe(loading), 0);
        ::setenv("KS_TEST_LOADING_FD", std::to_string(loading[1]).c_str(), 1);
        std::thread([] { ::dlopen(KS_BLOCKING_LOAD_LIBRARY, RTLD_NOW); }).detach();
        char byte = 0;
        ASSERT_EQ(::read(loading[0], &byte, 1), 1);
    }
    if (crash == "file size limit") {
        const rlimit limit{std::strtoul(std::getenv("KS_TEST_FILE_SIZE"), nullptr, 10), RLIM_INFINITY};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    if (crash == "the names are taken")
        for (const std::string& name : SplitLines(NamesOfTheNextSeconds()))
            ksclb::test::WriteFile(ksclb::test::ChildDir() + "/install/Dump/" + name, "planted");
    if (crash == "the program's own fault handler and alarm")
        HandleTheFaultAndWaitForTheAlarm();
    if (crash == "stack overflow in a thread with an alternate stack")
        RecurseInThread(true);
    if (crash == "stack overflow in a thread without one")
        RecurseInThread(false);
    if (crash == "fork while another thread reports")
        ForkWhileAnotherThreadReports();
    if (crash == "a vfork child crashes, then the parent")
        VforkChildCrashesThenTheParent();
    if (crash.rfind("first process of a PID namespace", 0) == 0)
        CrashAsTheFirstProcessOfAPidNamespace();
    if (crash.rfind("no room for queued signals", 0) == 0)
        NoRoomForQueuedSignals();
    if (crash == "timer_create refused")
        FilterTimerCreate(SECCOMP_RET_ERRNO | EPERM);
    if (crash == "timer_create kills")
        FilterTimerCreate(SECCOMP_RET_KILL_PROCESS);
    if (crash.rfind("timer ids restored", 0) == 0)
        ::prctl(77 /* PR_TIMER_CREATE_RESTORE_IDS */, 1, 0, 0, 0);
    if (crash == "the program's own SIGRTMAX")
        KeepTheProgramsRealTimeSignals();
    if (crash == "exit during the report")
        ExitDuringTheReport();
    if (crash == "descriptors closed and their numbers taken")
        CloseAndTakeTheNumbers();
    WriteToNull();
}

// Each row runs its crash in `runs` children at once (each ended within the hang bound) and
// counts what they left in the dump folder.
TEST(KSMiniDumperCrash, EveryCrashLeavesItsReport)
{
    SKIP_WHEN_SANITIZED();
    if (InChild())
        Crash(std::getenv("KS_TEST_CRASH"));
    struct Row {
        const char* crash;
        int exitCode;                        // of every child
        int dumps, reports, partReports;     // whole files (and reports of whole lines), per child
        const char* fileSize = "";           // the file size limit, bytes
        bool heldOpens = false;              // every open in the dump folder is held
        int runs = 20;
        bool needsRoot = false;              // for a new PID namespace
        bool leftovers = false;              // a killed report's files are there before
    };
    constexpr int kPlanted = 24; // the names of twelve seconds, taken before the crash
    const Row rows[] = {
        {"two threads", 128 + SIGSEGV, 1, 1, 0},
        {"four threads", 128 + SIGSEGV, 1, 1, 0},
        {"a second crash 2 ms later", 128 + SIGSEGV, 1, 1, 0},
        {"forked children", 0, 20, 20, 0, "", false, 2},
        // The report names its modules without the loader, which the other thread holds.
        {"another thread loading a library", 128 + SIGSEGV, 1, 1, 0},
        // Beyond the file size limit: what fits, whole, and the end by the crash's signal.
        {"file size limit", 128 + SIGSEGV, 0, 0, 0, "0"},
        {"file size limit", 128 + SIGSEGV, 0, 0, 1, "300"},
        {"file size limit", 128 + SIGSEGV, 0, 1, 0, "2500"},
        {"the names are taken", 128 + SIGSEGV, 1, 1, 0},
        {"the program's own fault handler and alarm", 0, 1, 1, 0},
        {"stack overflow in a thread with an alternate stack", 128 + SIGSEGV, 1, 1, 0},
        // The kernel cannot run the handler without a stack: the process ends, nothing written.
        {"stack overflow in a thread without one", 128 + SIGSEGV, 0, 0, 0},
        // An open held in the kernel: the watchdog ends the process, by the crash's signal where
        // another thread can take it, else by SIGKILL.
        {"stuck open", 128 + SIGKILL, 0, 0, 0, "", true},
        {"stuck open, another thread", 128 + SIGSEGV, 0, 0, 0, "", true},
        // A child after fork reports its own crash while its parent's report is under way; so
        // does a child made by vfork, and the parent's report is left to the parent.
        {.crash = "fork while another thread reports", .exitCode = 128 + SIGSEGV, .dumps = 2, .reports = 2, .partReports = 0},
        {.crash = "a vfork child crashes, then the parent", .exitCode = 128 + SIGSEGV, .dumps = 2, .reports = 2, .partReports = 0},
        // The first process of a PID namespace ignores the signals it sends itself: held in the
        // kernel, it is ended all the same, with the crash's status.
        {.crash = "first process of a PID namespace", .exitCode = 128 + SIGSEGV, .dumps = 1, .reports = 1, .partReports = 0, .needsRoot = true},
        {.crash = "first process of a PID namespace, stuck open", .exitCode = 128 + SIGSEGV, .dumps = 0, .reports = 0, .partReports = 0,
         .heldOpens = true, .needsRoot = true},
        // No timer for the watchdog: no report, and the end by the crash's signal at once.
        {.crash = "no room for queued signals", .exitCode = 128 + SIGSEGV, .dumps = 0, .reports = 0, .partReports = 0},
        {.crash = "no room for queued signals, stuck open", .exitCode = 128 + SIGSEGV, .dumps = 0, .reports = 0, .partReports = 0,
         .heldOpens = true},
        {.crash = "timer_create refused", .exitCode = 128 + SIGSEGV, .dumps = 0, .reports = 0, .partReports = 0},
        {.crash = "timer_create kills", .exitCode = 128 + SIGSEGV, .dumps = 0, .reports = 0, .partReports = 0},
        // Where the process restores timer ids, the watchdog's timers are made all the same.
        {.crash = "timer ids restored", .exitCode = 128 + SIGSEGV, .dumps = 1, .reports = 1, .partReports = 0},
        {.crash = "timer ids restored, stuck open", .exitCode = 128 + SIGKILL, .dumps = 0, .reports = 0, .partReports = 0,
         .heldOpens = true},
        {.crash = "the program's own SIGRTMAX", .exitCode = 0, .dumps = 1, .reports = 1, .partReports = 0},
        {.crash = "exit during the report", .exitCode = 128 + SIGSEGV, .dumps = 1, .reports = 1, .partReports = 0},
        // The dump folder's descriptor holds another folder now: nothing is written there.
        {.crash = "descriptors closed and their numbers taken", .exitCode = 128 + SIGSEGV, .dumps = 0, .reports = 0, .partReports = 0},
        {.crash = "a killed report's files are there", .exitCode = 128 + SIGSEGV, .dumps = 1, .reports = 1, .partReports = 0,
         .leftovers = true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.crash) + " " + row.fileSize);
        if (row.needsRoot && !ksclb::test::IsRoot()) {
            std::printf("skipped: %s needs root, for a new PID namespace\n", row.crash);
            continue;
        }
        // The transfer is started for whole dumps only: with the file size limit, none.
        const CrashSite site("TAVELO", std::string(row.fileSize) == "2500" ? "" : "ForceSendingDumpFile=0\n");
        ASSERT_EQ(::mkdir(site.DumpFolder().c_str(), 0700), 0);
        if (row.leftovers)
            LeaveAKilledReportsFiles(site.DumpFolder());
        HeldOpens held(site.DumpFolder());
        if (row.heldOpens && !held.Holding()) {
            std::printf("skipped: opens cannot be held here (fanotify: %s)\n", std::strerror(errno));
            continue;
        }
        if (!row.heldOpens)
            held.Release();
        const auto results = RunAtOnce(site, row.runs, {{"KS_TEST_CRASH", row.crash}, {"KS_TEST_FILE_SIZE", row.fileSize}});
        held.Release();
        for (const ChildResult& child : results) {
            ASSERT_FALSE(child.hung) << child.output;
            EXPECT_EQ(child.exitCode, row.exitCode) << child.output;
        }
        if (row.heldOpens)
            continue; // a report that the kernel held at its creation stays empty
        // Nothing went into the program's own folders.
        EXPECT_TRUE(FilesIn(site.Dir().File("own")).empty()) << ::testing::PrintToString(FilesIn(site.Dir().File("own")));
        const CrashFileCount count = CountCrashFiles(site);
        const int keptBefore = row.leftovers ? 1 : 0; // the whole dump and report of before
        EXPECT_EQ(count.dumps, row.dumps * row.runs + keptBefore);
        EXPECT_EQ(count.reports, row.reports * row.runs + keptBefore);
        EXPECT_EQ(count.partReports, row.partReports * row.runs);
        EXPECT_EQ(count.broken, 0) << ::testing::PrintToString(count.brokenNames);
        // What was there before is left as it was.
        EXPECT_EQ(count.planted, std::string(row.crash) == "the names are taken" ? kPlanted * row.runs : 0);
        if (std::string(row.fileSize) == "2500") {
            EXPECT_FALSE(site.TransferStarted());
        }
    }
}

} // namespace
