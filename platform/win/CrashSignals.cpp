#include "platform/win/CrashSignals.h"

#include "platform/win/SignalCleanup.h"

#include <array>
#include <atomic>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace platform::win {
namespace {

constexpr std::array<int, 5> kCrashSignals = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
constexpr unsigned kVectoredSlots = 8;
// Distance from the stack pointer within which a SIGSEGV counts as a hit on the stack's guard.
constexpr uintptr_t kStackGuardReach = 64 * 1024;

// The watchdog. A report that is stuck - a lock that the crash left held, a file that blocks, an
// open that a scanner holds in the kernel - must not keep the process alive; a report that only
// waits for the processor or its turn at the disk on a loaded machine must not be cut. So the
// bound is on the reporting thread's own time, from the scheduler's counts of the thread: the
// time it spends blocked (neither running nor waiting for a processor) since its last step
// forward, at most kStuckNanoseconds, and the processor time it uses, at most kBusyNanoseconds.
// A step forward is a write of the report, or a change of the folder that the report is written
// to: while other processes create their files there, a create that waits for the folder waits
// in a queue that moves (many crashes at once), not for a call that never ends. All blocked time
// together is bounded as well (kBlockedNanoseconds). A tick on that thread measures them and
// ends the process by the crash's signal once a bound is passed. A thread that is held where no
// signal but a killing one reaches it sees no tick: kStuckNanoseconds after the last tick, the
// crash's signal goes to the process, whose other threads end it by its default action, and a
// second later SIGKILL ends it for good (a process whose only thread is held so cannot end by the
// crash's signal).
constexpr long long kNanoseconds = 1000LL * 1000 * 1000;
constexpr long long kStuckNanoseconds = 10 * kNanoseconds;
constexpr long long kBusyNanoseconds = 5 * kNanoseconds;
constexpr long long kBlockedNanoseconds = 60 * kNanoseconds;
constexpr long long kTickNanoseconds = kNanoseconds / 4;
// The mark of the watchdog's own signals.
constexpr int kWatchdogMark = 0x4B535744;
// How long a later crashing thread sleeps between looks at the first one's report.
constexpr long kWaitNanoseconds = 2 * 1000 * 1000;

// The signal of the watchdog's tick: a real-time one that the suite uses for nothing else. Its
// action is the watchdog's only while a crash is reported.
int TickSignal()
{
    return SIGRTMAX;
}

struct Watchdog {
    int timers[3] = {-1, -1, -1}; // tick, crash signal to the process, SIGKILL (kernel timer ids)
    long long start = 0;          // monotonic, ns
    long long ranBefore = 0;      // the thread's time on a processor before the crash, ns
    long long queuedBefore = 0;   // its time waiting for a processor before the crash, ns
    unsigned stepsSeen = 0;       // the steps forward at the last tick
    timespec folderChange = {};   // the report folder's last change at the last tick
    long long blockedAtStep = 0;  // the time blocked when the last step was seen, ns
    struct sigaction previousTick = {};
    struct sigaction previousFileSize = {};
};

struct State {
    bool installed = false;
    struct sigaction previous[kCrashSignals.size()] = {};
    stack_t previousStack = {};
    bool replacedStack = false;
    std::atomic<TopLevelExceptionFilter> filter{nullptr};
    std::atomic<VectoredExceptionHandler> vectored[kVectoredSlots] = {};
    // The thread that reports a crash (0: none); a later crashing thread waits for it.
    std::atomic<pid_t> reporter{0};
    // The signal being handled, for the watchdog, and the report's steps forward.
    volatile sig_atomic_t crashSignal = 0;
    std::atomic<unsigned> steps{0};
    std::atomic<int> reportFolder{-1};
    Watchdog watchdog;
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

pid_t ThisThread()
{
    return static_cast<pid_t>(::syscall(SYS_gettid));
}

void SetAction(int signal, void (*handler)(int, siginfo_t*, void*), struct sigaction* previous)
{
    struct sigaction action = {};
    action.sa_sigaction = handler;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESTART;
    sigemptyset(&action.sa_mask);
    ::sigaction(signal, &action, previous);
}

void SetSimpleAction(int signal, void (*handler)(int), struct sigaction* previous)
{
    struct sigaction action = {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    ::sigaction(signal, &action, previous);
}

// Ends the process by the signal's default action.
[[noreturn]] void DieByDefault(int signal)
{
    SetSimpleAction(signal, SIG_DFL, nullptr);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signal);
    ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    ::raise(signal);
    ::_exit(128 + signal);
}

// The watchdog's end: the files that must not outlive the process go, the process ends by the
// crash's signal. Any thread may call it; in another thread than the reporter the default action
// ends the reporter too, also where it waits in the kernel for a killing signal only.
[[noreturn]] void EndByTheCrashsSignal()
{
    RemoveFilesOnTermination();
    DieByDefault(static_cast<int>(S().crashSignal));
}

long long Now(clockid_t clock)
{
    timespec now = {};
    ::clock_gettime(clock, &now);
    return static_cast<long long>(now.tv_sec) * kNanoseconds + now.tv_nsec;
}

// The calling thread's time on a processor and its time waiting for one, in ns, from the
// scheduler's counts. Without them the time on a processor is the thread's own clock and the
// waiting is not known (0): every other moment counts as blocked.
void ThreadTimes(long long& ran, long long& queued)
{
    ran = Now(CLOCK_THREAD_CPUTIME_ID);
    queued = 0;
    char text[96];
    const int fd = ::open("/proc/thread-self/schedstat", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    const ssize_t n = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    if (n <= 0)
        return;
    long long values[2] = {0, 0};
    int field = 0;
    for (ssize_t i = 0; i < n && field < 2; ++i) {
        if (text[i] >= '0' && text[i] <= '9')
            values[field] = values[field] * 10 + (text[i] - '0');
        else if (text[i] == ' ')
            ++field;
        else
            break;
    }
    if (field < 1)
        return;
    ran = values[0];
    queued = values[1];
}

// The kernel's own timers: the C library's wrappers keep tables of their own, which a crash path
// may not touch, and a child process after fork has none of its parent's timers.
int CreateTimer(int notify, int signal, pid_t thread)
{
    struct sigevent event = {};
    event.sigev_notify = notify;
    event.sigev_signo = signal;
    event.sigev_value.sival_int = kWatchdogMark;
    event._sigev_un._tid = thread; // the thread of SIGEV_THREAD_ID
    int timer = -1;
    return ::syscall(SYS_timer_create, CLOCK_MONOTONIC, &event, &timer) == 0 ? timer : -1;
}

void SetTimer(int timer, long long first, long long interval)
{
    if (timer < 0)
        return;
    itimerspec when = {};
    when.it_value.tv_sec = static_cast<time_t>(first / kNanoseconds);
    when.it_value.tv_nsec = static_cast<long>(first % kNanoseconds);
    when.it_interval.tv_sec = static_cast<time_t>(interval / kNanoseconds);
    when.it_interval.tv_nsec = static_cast<long>(interval % kNanoseconds);
    ::syscall(SYS_timer_settime, timer, 0, &when, nullptr);
}

// From now on: the process ends unless a tick comes within the bound.
void ArmTheEnd(const Watchdog& w)
{
    SetTimer(w.timers[1], kStuckNanoseconds, 0);
    SetTimer(w.timers[2], kStuckNanoseconds + kNanoseconds, 0);
}

bool IsWatchdogSignal(const siginfo_t* info)
{
    return info != nullptr && info->si_code == SI_TIMER && info->si_value.sival_int == kWatchdogMark;
}

// Whether the report went a step forward since the last look.
bool StepForward(Watchdog& w)
{
    State& s = S();
    bool moved = false;
    if (const unsigned steps = s.steps.load(); steps != w.stepsSeen) {
        w.stepsSeen = steps;
        moved = true;
    }
    struct stat folder {};
    if (const int fd = s.reportFolder.load(); fd >= 0 && ::fstat(fd, &folder) == 0) {
        if (folder.st_mtim.tv_sec != w.folderChange.tv_sec || folder.st_mtim.tv_nsec != w.folderChange.tv_nsec)
            moved = true;
        w.folderChange = folder.st_mtim;
    }
    return moved;
}

// The tick, on the reporting thread.
void OnWatchdogTick(int, siginfo_t* info, void*)
{
    State& s = S();
    if (!IsWatchdogSignal(info) || s.reporter.load() != ThisThread())
        return;
    Watchdog& w = s.watchdog;
    long long ran = 0, queued = 0;
    ThreadTimes(ran, queued);
    ran -= w.ranBefore;
    queued -= w.queuedBefore;
    const long long blocked = Now(CLOCK_MONOTONIC) - w.start - ran - queued;
    if (StepForward(w))
        w.blockedAtStep = blocked;
    if (blocked - w.blockedAtStep > kStuckNanoseconds || blocked > kBlockedNanoseconds || ran > kBusyNanoseconds)
        EndByTheCrashsSignal();
    ArmTheEnd(w);
}

// Set first in the crash path, before anything that might block. The file size limit ends no
// process while the crash is reported: a write beyond it fails instead (the report writes what
// fits), and the process ends by the crash's signal.
void StartWatchdog(int signal)
{
    State& s = S();
    Watchdog& w = s.watchdog;
    s.crashSignal = signal;
    SetSimpleAction(SIGXFSZ, SIG_IGN, &w.previousFileSize);
    w.start = Now(CLOCK_MONOTONIC);
    ThreadTimes(w.ranBefore, w.queuedBefore);
    w.stepsSeen = s.steps.load();
    w.blockedAtStep = 0;
    s.reportFolder.store(-1);
    SetAction(TickSignal(), OnWatchdogTick, &w.previousTick);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, TickSignal());
    ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    w.timers[0] = CreateTimer(SIGEV_THREAD_ID, TickSignal(), ThisThread());
    w.timers[1] = CreateTimer(SIGEV_SIGNAL, signal, 0);
    w.timers[2] = CreateTimer(SIGEV_SIGNAL, SIGKILL, 0);
    SetTimer(w.timers[0], kTickNanoseconds, kTickNanoseconds);
    ArmTheEnd(w);
}

// The report is done and the process goes on (a handler of the program's own follows): the
// timers go, a tick still pending is dropped, and the actions are put back.
void StopWatchdog()
{
    Watchdog& w = S().watchdog;
    for (int& timer : w.timers) {
        if (timer >= 0)
            ::syscall(SYS_timer_delete, timer);
        timer = -1;
    }
    SetSimpleAction(TickSignal(), SIG_IGN, nullptr);
    ::sigaction(TickSignal(), &w.previousTick, nullptr);
    ::sigaction(SIGXFSZ, &w.previousFileSize, nullptr);
}

// Makes the calling thread the one that reports the crash. A thread that crashes while another
// reports waits until that one is done (the watchdog bounds the wait: it ends the process); a
// crash of the reporter itself, inside the crash path, ends the process at once.
void BecomeTheReporter(int signal)
{
    State& s = S();
    const pid_t self = ThisThread();
    for (;;) {
        pid_t expected = 0;
        if (s.reporter.compare_exchange_strong(expected, self))
            return;
        if (expected == self)
            DieByDefault(signal);
        const timespec pause = {0, kWaitNanoseconds};
        ::nanosleep(&pause, nullptr);
    }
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
    // The watchdog's signal to the process: the reporter is held where no tick reaches it. One
    // that comes after the report was done is late and means nothing.
    if (IsWatchdogSignal(info)) {
        if (s.reporter.load() != 0)
            EndByTheCrashsSignal();
        return;
    }
    BecomeTheReporter(signal);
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
    s.reporter.store(0);
    if (signal == SIGABRT || info->si_code <= 0)
        ::raise(signal);  // sent, not caused by an instruction: returning would not repeat it
}

} // namespace

void NoteCrashReportStep()
{
    S().steps.fetch_add(1, std::memory_order_relaxed);
}

void NoteCrashReportFolder(int folder)
{
    S().reportFolder.store(folder);
}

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
