#include "platform/win/CrashSignals.h"

#include "platform/win/SignalCleanup.h"

#include <array>
#include <atomic>
#include <cstring>
#include <pthread.h>
#include <unistd.h>

namespace platform::win {
namespace {

constexpr std::array<int, 5> kCrashSignals = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
constexpr unsigned kVectoredSlots = 8;
// Distance from the stack pointer within which a SIGSEGV counts as a hit on the stack's guard.
constexpr uintptr_t kStackGuardReach = 64 * 1024;
// The time the handlers get to report a crash. A report that takes longer is stuck (a lock that
// the crash left held, a file that blocks): the watchdog then ends the process by the crash's
// signal.
constexpr unsigned kWatchdogSeconds = 5;

struct State {
    bool installed = false;
    struct sigaction previous[kCrashSignals.size()] = {};
    stack_t previousStack = {};
    bool replacedStack = false;
    std::atomic<TopLevelExceptionFilter> filter{nullptr};
    std::atomic<VectoredExceptionHandler> vectored[kVectoredSlots] = {};
    std::atomic<bool> inCrashPath{false};
    // The signal being handled, for the watchdog; the action of SIGALRM that it replaced.
    volatile sig_atomic_t crashSignal = 0;
    struct sigaction previousAlarm = {};
};

State& S()
{
    static State state;
    return state;
}

// The handlers run on this stack, so that a stack overflow can still be reported. It is large
// because the filters make their reports and log lines in buffers on it.
alignas(16) char g_alternateStack[256 * 1024];

int IndexOf(int signal)
{
    for (std::size_t i = 0; i < kCrashSignals.size(); ++i)
        if (kCrashSignals[i] == signal)
            return static_cast<int>(i);
    return -1;
}

void FillContext(const ucontext_t* uc, CONTEXT& context)
{
    context.Native = uc;
#if defined(__x86_64__)
    context.InstructionPointer = static_cast<uintptr_t>(uc->uc_mcontext.gregs[REG_RIP]);
    context.StackPointer = static_cast<uintptr_t>(uc->uc_mcontext.gregs[REG_RSP]);
    context.CodeSegment = static_cast<uint16_t>(uc->uc_mcontext.gregs[REG_CSGSFS] & 0xFFFF);
#elif defined(__i386__)
    context.InstructionPointer = static_cast<uintptr_t>(uc->uc_mcontext.gregs[REG_EIP]);
    context.StackPointer = static_cast<uintptr_t>(uc->uc_mcontext.gregs[REG_ESP]);
    context.CodeSegment = static_cast<uint16_t>(uc->uc_mcontext.gregs[REG_CS]);
#elif defined(__aarch64__)
    context.InstructionPointer = static_cast<uintptr_t>(uc->uc_mcontext.pc);
    context.StackPointer = static_cast<uintptr_t>(uc->uc_mcontext.sp);
#endif
}

bool IsWriteFault([[maybe_unused]] const ucontext_t* uc)
{
#if defined(__x86_64__)
    return (uc->uc_mcontext.gregs[REG_ERR] & 2) != 0;
#elif defined(__i386__)
    return (uc->uc_mcontext.gregs[REG_ERR] & 2) != 0;
#else
    return false;
#endif
}

bool HitsStackGuard(int signal, uintptr_t faultAddress, uintptr_t stackPointer)
{
    if (signal != SIGSEGV || stackPointer == 0)
        return false;
    return faultAddress + kStackGuardReach >= stackPointer &&
           faultAddress <= stackPointer + kStackGuardReach;
}

// Ends the process by the signal's default action.
[[noreturn]] void DieByDefault(int signal)
{
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    ::sigaction(signal, &action, nullptr);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signal);
    ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    ::raise(signal);
    ::_exit(128 + signal);
}

// The watchdog's alarm: the report did not end in time, the process ends by the crash's signal.
// It may arrive on any thread.
void OnWatchdog(int)
{
    RemoveFilesOnTermination();
    DieByDefault(static_cast<int>(S().crashSignal));
}

// Set first in the crash path, before anything that might block.
void StartWatchdog(int signal)
{
    State& s = S();
    s.crashSignal = signal;
    struct sigaction action = {};
    action.sa_handler = OnWatchdog;
    action.sa_flags = SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGALRM, &action, &s.previousAlarm);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGALRM);
    ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    ::alarm(kWatchdogSeconds);
}

// The report is done: a process that goes on (a handler of the program's own) keeps its alarm
// action.
void StopWatchdog()
{
    ::alarm(0);
    ::sigaction(SIGALRM, &S().previousAlarm, nullptr);
}

void OfferToHandlers(EXCEPTION_POINTERS& pointers)
{
    State& s = S();
    for (auto& slot : s.vectored) {
        const VectoredExceptionHandler handler = slot.load();
        if (handler != nullptr && handler(&pointers) != EXCEPTION_CONTINUE_SEARCH)
            return;
    }
    if (const TopLevelExceptionFilter filter = s.filter.load())
        filter(&pointers);
}

void OnCrashSignal(int signal, siginfo_t* info, void* ucontext)
{
    State& s = S();
    if (s.inCrashPath.exchange(true))
        DieByDefault(signal);
    StartWatchdog(signal);
    const auto* uc = static_cast<const ucontext_t*>(ucontext);
    CONTEXT context;
    FillContext(uc, context);
    EXCEPTION_RECORD record;
    const auto faultAddress = reinterpret_cast<uintptr_t>(info->si_addr);
    const bool guard = HitsStackGuard(signal, faultAddress, context.StackPointer);
    record.ExceptionCode = ExceptionCodeOf(signal, info->si_code, guard);
    record.ExceptionAddress = reinterpret_cast<const void*>(context.InstructionPointer);
    if (record.ExceptionCode == EXCEPTION_ACCESS_VIOLATION ||
        record.ExceptionCode == EXCEPTION_IN_PAGE_ERROR) {
        record.NumberParameters = 2;
        record.ExceptionInformation[0] = IsWriteFault(uc) ? 1 : 0;
        record.ExceptionInformation[1] = faultAddress;
    }
    EXCEPTION_POINTERS pointers{&record, &context};
    OfferToHandlers(pointers);
    // The process ends: the files that must not outlive it go first.
    RemoveFilesOnTermination();

    // Raise it again with the action from before: the process ends as it would have without us.
    const int index = IndexOf(signal);
    if (index < 0)
        DieByDefault(signal);
    StopWatchdog();
    ::sigaction(signal, &s.previous[index], nullptr);
    s.inCrashPath.store(false);
    if (signal == SIGABRT || info->si_code <= 0)
        ::raise(signal);  // sent, not caused by an instruction: returning would not repeat it
}

} // namespace

uint32_t ExceptionCodeOf(int signal, int signalCode, bool stackGuardHit)
{
    switch (signal) {
    case SIGSEGV: return stackGuardHit ? EXCEPTION_STACK_OVERFLOW : EXCEPTION_ACCESS_VIOLATION;
    case SIGBUS: return signalCode == BUS_ADRALN ? EXCEPTION_DATATYPE_MISALIGNMENT : EXCEPTION_IN_PAGE_ERROR;
    case SIGILL:
        return signalCode == ILL_PRVOPC || signalCode == ILL_PRVREG ? EXCEPTION_PRIV_INSTRUCTION
                                                                     : EXCEPTION_ILLEGAL_INSTRUCTION;
    case SIGFPE:
        if (signalCode == FPE_INTDIV)
            return EXCEPTION_INT_DIVIDE_BY_ZERO;
        return signalCode == FPE_INTOVF ? EXCEPTION_INT_OVERFLOW : EXCEPTION_FLT_INVALID_OPERATION;
    case SIGABRT: return STATUS_FATAL_APP_EXIT;
    }
    return 0;
}

bool InstallCrashSignals()
{
    State& s = S();
    if (s.installed)
        return true;
    stack_t stack = {};
    stack.ss_sp = g_alternateStack;
    stack.ss_size = sizeof g_alternateStack;
    s.replacedStack = ::sigaltstack(&stack, &s.previousStack) == 0;
    struct sigaction action = {};
    action.sa_sigaction = OnCrashSignal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < kCrashSignals.size(); ++i) {
        if (::sigaction(kCrashSignals[i], &action, &s.previous[i]) != 0) {
            for (std::size_t j = 0; j < i; ++j)
                ::sigaction(kCrashSignals[j], &s.previous[j], nullptr);
            return false;
        }
    }
    s.installed = true;
    return true;
}

void RestoreCrashSignals()
{
    State& s = S();
    if (!s.installed)
        return;
    for (std::size_t i = 0; i < kCrashSignals.size(); ++i)
        ::sigaction(kCrashSignals[i], &s.previous[i], nullptr);
    if (s.replacedStack)
        ::sigaltstack(&s.previousStack, nullptr);
    s.replacedStack = false;
    s.installed = false;
}

CrashSignalHandler CrashSignalHandlerFunction()
{
    return OnCrashSignal;
}

TopLevelExceptionFilter SetUnhandledExceptionFilter(TopLevelExceptionFilter filter)
{
    return S().filter.exchange(filter);
}

void* AddVectoredExceptionHandler(unsigned long first, VectoredExceptionHandler handler)
{
    State& s = S();
    if (handler == nullptr)
        return nullptr;
    for (unsigned i = 0; i < kVectoredSlots; ++i) {
        const unsigned slot = first != 0 ? i : kVectoredSlots - 1 - i;
        VectoredExceptionHandler expected = nullptr;
        if (s.vectored[slot].compare_exchange_strong(expected, handler))
            return &s.vectored[slot];
    }
    return nullptr;
}

unsigned long RemoveVectoredExceptionHandler(void* handle)
{
    State& s = S();
    for (auto& slot : s.vectored) {
        if (&slot == handle && slot.load() != nullptr) {
            slot.store(nullptr);
            return 1;
        }
    }
    return 0;
}

} // namespace platform::win
