#include "platform/win/CrashSignals.h"

#include <gtest/gtest.h>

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

} // namespace
