#include "platform/win/testing/SeccompFilter.h"
#include "platform/win/CrashSignals.h"
#include "platform/win/SignalCleanup.h"
#include "platform/win/tests/ProcessTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <cstdlib>
#include <cstddef>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <optional>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

namespace win = platform::win;

TEST(CrashSignals, ExceptionCodesOfTheSignals)
{
    struct Case {
        int signal;
        int code;
        bool guard;
        uint32_t expected;
    };
    const Case cases[] = {
        {SIGSEGV, SEGV_MAPERR, false, 0xC0000005}, {SIGSEGV, SEGV_ACCERR, true, 0xC00000FD},
        {SIGBUS, BUS_ADRALN, false, 0x80000002},   {SIGBUS, BUS_ADRERR, false, 0xC0000006},
        {SIGILL, ILL_PRVOPC, false, 0xC0000096},   {SIGILL, ILL_PRVREG, false, 0xC0000096},
        {SIGILL, ILL_ILLOPC, false, 0xC000001D},   {SIGFPE, FPE_INTDIV, false, 0xC0000094},
        {SIGFPE, FPE_INTOVF, false, 0xC0000095},   {SIGFPE, FPE_FLTDIV, false, 0xC0000090},
        {SIGABRT, SI_TKILL, false, 0x40000015},    {SIGTERM, 0, false, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(win::ExceptionCodeOf(c.signal, c.code, c.guard), c.expected) << c.signal << " " << c.code;
}

long First(win::EXCEPTION_POINTERS*)
{
    return 0;
}

TEST(CrashSignals, VectoredHandlesAndFilter)
{
    void* a = win::AddVectoredExceptionHandler(1, First);
    void* b = win::AddVectoredExceptionHandler(0, First);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    EXPECT_EQ(win::AddVectoredExceptionHandler(1, nullptr), nullptr);
    EXPECT_EQ(win::RemoveVectoredExceptionHandler(a), 1u);
    EXPECT_EQ(win::RemoveVectoredExceptionHandler(a), 0u);
    EXPECT_EQ(win::RemoveVectoredExceptionHandler(b), 1u);
    EXPECT_EQ(win::RemoveVectoredExceptionHandler(nullptr), 0u);

    const win::TopLevelExceptionFilter before = win::SetUnhandledExceptionFilter(First);
    EXPECT_EQ(win::SetUnhandledExceptionFilter(before), First);
}

TEST(CrashSignals, InstallAndRestoreTheActions)
{
    struct sigaction before = {};
    ::sigaction(SIGBUS, nullptr, &before);
    // Installed already when the suite's standard library is loaded; then this changes nothing.
    ASSERT_TRUE(win::InstallCrashSignals());
    struct sigaction now = {};
    ::sigaction(SIGBUS, nullptr, &now);
    EXPECT_EQ(now.sa_sigaction, win::CrashSignalHandlerFunction());
    EXPECT_NE(now.sa_flags & SA_ONSTACK, 0);
    if (before.sa_sigaction != win::CrashSignalHandlerFunction()) {
        win::RestoreCrashSignals();
        ::sigaction(SIGBUS, nullptr, &now);
        EXPECT_EQ(now.sa_handler, before.sa_handler);
    }
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

long WaitForever(win::EXCEPTION_POINTERS*)
{
    for (;;)
        ::pause();
}

int* volatile g_nowhere = nullptr;

// The status of a child process, or nullopt when it has not ended after the deadline (it is
// killed then): a check that it ends at all.
std::optional<int> StatusWithin(pid_t child, std::chrono::seconds deadline)
{
    const auto end = std::chrono::steady_clock::now() + deadline;
    int status = 0;
    while (::waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > end) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            return std::nullopt;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return status;
}

// A handler that never returns - stuck on a lock, a file, a pipe - does not keep the process
// from ending: the watchdog ends it by the crash's signal.
TEST(CrashSignals, AStuckHandlerEndsByTheCrashsSignal)
{
    if (kSanitized)
        GTEST_SKIP() << "the sanitizers own the crash signals: crash tests run in the default preset";
    struct Case {
        const char* name;
        void (*crash)();
        int signal;
        bool inFilter; // stuck in the filter, else in a vectored handler
    };
    const Case cases[] = {
        {"null write", [] { *g_nowhere = 1; }, SIGSEGV, false},
        {"abort", [] { std::abort(); }, SIGABRT, true},
    };
    const ks_test::TempFolder folder("ks-crash");
    // A file that must not outlive the process is removed all the same.
    const std::string temporary = (folder.Path() / "temporary").string();
    for (const Case& c : cases) {
        std::ofstream(temporary) << "partial";
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            const win::CRemoveOnTermination removal(temporary);
            win::InstallCrashSignals();
            if (c.inFilter)
                win::SetUnhandledExceptionFilter(WaitForever);
            else
                win::AddVectoredExceptionHandler(1, WaitForever);
            c.crash();
            ::_exit(0);
        }
        const std::optional<int> status = StatusWithin(child, std::chrono::seconds(30));
        ASSERT_TRUE(status.has_value()) << c.name << ": the crash path hung";
        EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == c.signal) << c.name << ": " << *status;
        EXPECT_FALSE(std::filesystem::exists(temporary)) << c.name;
    }
}

bool NoRoomForQueuedSignals()
{
    rlimit limit {};
    ::getrlimit(RLIMIT_SIGPENDING, &limit);
    limit.rlim_cur = 0;
    return ::setrlimit(RLIMIT_SIGPENDING, &limit) == 0;
}

int g_reached = -1; // a pipe's end: the handler writes to it when it is reached

long NoteAndWaitForever(win::EXCEPTION_POINTERS*)
{
    [[maybe_unused]] const ssize_t n = ::write(g_reached, "h", 1);
    for (;;)
        ::pause();
}

// Where no timer can bound a report, the handlers are not called at all (a handler that never
// returns would keep the process forever) and the process ends by the crash's signal at once -
// also where making a timer would end the process (a filter that kills on timer_create).
TEST(CrashSignals, WithoutATimerTheCrashIsNotReported)
{
    if (kSanitized)
        GTEST_SKIP() << "the sanitizers own the crash signals: crash tests run in the default preset";
    struct Case {
        const char* name;
        bool (*prepare)();
        bool reported;
    };
    const Case cases[] = {
        {"timers at hand", [] { return true; }, true},
        {"no room for queued signals", NoRoomForQueuedSignals, false},
        {"timer_create refused", [] { return platform::win::testing::FilterTimerCreate(SECCOMP_RET_ERRNO | EPERM); }, false},
        {"timer_create kills", [] { return platform::win::testing::FilterTimerCreate(SECCOMP_RET_KILL_PROCESS); }, false},
    };
    for (const Case& c : cases) {
        int reached[2];
        ASSERT_EQ(::pipe(reached), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(reached[0]);
            g_reached = reached[1];
            win::InstallCrashSignals();
            win::AddVectoredExceptionHandler(1, NoteAndWaitForever);
            if (!c.prepare())
                ::_exit(5);
            *g_nowhere = 1;
            ::_exit(0);
        }
        ::close(reached[1]);
        const std::optional<int> status = StatusWithin(child, std::chrono::seconds(30));
        char byte = 0;
        const bool handlerReached = ::read(reached[0], &byte, 1) == 1;
        ::close(reached[0]);
        ASSERT_TRUE(status.has_value()) << c.name << ": the crash path hung";
        EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGSEGV) << c.name << ": " << *status;
        EXPECT_EQ(handlerReached, c.reported) << c.name;
    }
}

// The first process of a PID namespace ignores the signals it sends itself: a handler stuck in
// the report is ended all the same, with the crash's status (128 + the signal).
TEST(CrashSignals, TheFirstProcessOfAPidNamespaceEndsWithTheCrashsStatus)
{
    if (kSanitized)
        GTEST_SKIP() << "the sanitizers own the crash signals: crash tests run in the default preset";
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root, for a new PID namespace";
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::unshare(CLONE_NEWPID) != 0)
            ::_exit(5);
        const pid_t first = ::fork();
        if (first == 0) {
            win::InstallCrashSignals();
            win::AddVectoredExceptionHandler(1, WaitForever);
            *g_nowhere = 1;
            ::_exit(0);
        }
        int status = 0;
        ::waitpid(first, &status, 0);
        ::_exit(WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status));
    }
    const std::optional<int> status = StatusWithin(child, std::chrono::seconds(30));
    ASSERT_TRUE(status.has_value()) << "the crash path hung";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 128 + SIGSEGV) << *status;
}

} // namespace
