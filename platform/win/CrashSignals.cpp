#include "platform/win/CrashSignals.h"

#include "platform/win/DebugOutput.h"
#include "platform/win/SignalCleanup.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <linux/futex.h>
#include <pthread.h>
#include <sched.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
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
// The ids asked for the watchdog's timers where the process restores timer ids (a process being
// restored from a checkpoint creates its timers under the ids it had): elsewhere the kernel
// chooses, and ignores these.
constexpr int kTimerIdBase = 0x4B530000;
// The program's own signals of the tick's number that came while a crash was reported: kept,
// and queued again when the crash path stands down.
constexpr unsigned kKeptRoom = 32;

// The signal of the watchdog's tick: a real-time one that the suite uses for nothing else. Its
// action is the watchdog's only while a crash is reported.
int TickSignal()
{
    return SIGRTMAX;
}

struct Watchdog {
    int timers[3] = {-1, -1, -1}; // tick, crash signal to the process, SIGKILL (kernel timer ids)
    // Where the process is the first of a PID namespace, the kernel drops the signals the process
    // sends itself, SIGKILL included: a thread of the watchdog's own ends it at this time
    // (monotonic, ns) by exit_group.
    std::atomic<long long> endAt{0};
    long long start = 0;          // monotonic, ns
    long long ranBefore = 0;      // the thread's time on a processor before the crash, ns
    long long queuedBefore = 0;   // its time waiting for a processor before the crash, ns
    unsigned stepsSeen = 0;       // the steps forward at the last tick
    timespec folderChange = {};   // the report folder's last change at the last tick
    long long blockedAtStep = 0;  // the time blocked when the last step was seen, ns
    struct sigaction previousTick = {};
    struct sigaction previousFileSize = {};
};

struct KeptSignal {
    siginfo_t info;
    pid_t thread; // the thread that had it
};

struct State {
    bool installed = false;
    struct sigaction previous[kCrashSignals.size()] = {};
    stack_t previousStack = {};
    bool replacedStack = false;
    std::atomic<TopLevelExceptionFilter> filter{nullptr};
    std::atomic<VectoredExceptionHandler> vectored[kVectoredSlots] = {};
    // The process and thread that report a crash (0: none; ReporterOf); a later crashing thread
    // of the same process waits for it. A reporter of another process is no reporter here: the
    // state came with a fork or a clone, or is shared with a parent after vfork.
    std::atomic<uint64_t> reporter{0};
    // The signal being handled, for the watchdog, and the report's steps forward.
    volatile sig_atomic_t crashSignal = 0;
    std::atomic<unsigned> steps{0};
    std::atomic<int> reportFolder{-1};
    Watchdog watchdog;
    // Whether the tick's and SIGXFSZ's actions are the watchdog's.
    std::atomic<bool> watchdogArmed{false};
    // A reported crash that ends the process: its process and signal (ReporterOf); 0: none.
    std::atomic<uint64_t> ending{0};
    KeptSignal kept[kKeptRoom] = {};
    std::atomic<unsigned> keptCount{0};
    bool forkHandler = false;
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

pid_t ThisProcess()
{
    return static_cast<pid_t>(::syscall(SYS_getpid));
}

uint64_t ReporterOf(pid_t process, pid_t thread)
{
    return static_cast<uint64_t>(static_cast<uint32_t>(process)) << 32 | static_cast<uint32_t>(thread);
}

uint64_t Me()
{
    return ReporterOf(ThisProcess(), ThisThread());
}

pid_t ProcessOf(uint64_t reporter)
{
    return static_cast<pid_t>(reporter >> 32);
}

// Whether a thread of this process other than the calling one reports a crash.
bool AnotherThreadReports()
{
    const uint64_t reporter = S().reporter.load();
    return reporter != 0 && ProcessOf(reporter) == ThisProcess() && reporter != Me();
}

void SetSimpleAction(int signal, void (*handler)(int), struct sigaction* previous)
{
    struct sigaction action = {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    ::sigaction(signal, &action, previous);
}

// Ends the process by the signal's default action. The first process of a PID namespace ignores
// the signals it sends itself: it ends with the status a shell gives a process ended by the
// signal (exit_group, which ends every thread, also one held in the kernel).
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
// may not touch, and a child process after fork has none of its parent's timers. `index` picks
// the id asked for where the process restores timer ids.
int CreateTimer(int notify, int signal, pid_t thread, int index)
{
    struct sigevent event = {};
    event.sigev_notify = notify;
    event.sigev_signo = signal;
    event.sigev_value.sival_int = kWatchdogMark;
    event._sigev_un._tid = thread; // the thread of SIGEV_THREAD_ID
    int timer = kTimerIdBase + index;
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

void DeleteTimers(Watchdog& w)
{
    for (int& timer : w.timers) {
        if (timer >= 0)
            ::syscall(SYS_timer_delete, timer);
        timer = -1;
    }
}

// Whether the process runs under a seccomp filter, which may end it on any system call; true
// where that cannot be read.
bool UnderSeccompFilter()
{
    char status[8192];
    std::size_t size = 0;
    const int fd = ::open("/proc/self/status", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return true;
    for (ssize_t n; size + 1 < sizeof status && ((n = ::read(fd, status + size, sizeof status - 1 - size)) > 0 || (n < 0 && errno == EINTR));)
        size += n > 0 ? static_cast<std::size_t>(n) : 0;
    ::close(fd);
    status[size] = '\0';
    const char* const key = "\nSeccomp:";
    const char* at = std::strstr(status, key);
    if (at == nullptr)
        return true;
    at += std::strlen(key);
    while (*at == ' ' || *at == '\t')
        ++at;
    return *at != '0';
}

// A child that shares the memory of the crashing process (and stops it until the child ends)
// tries timer_create: where a filter ends a process for it, the child ends so, not the crash.
alignas(16) char g_probeStack[16 * 1024];

int TryATimer(void*)
{
    struct sigevent event = {};
    event.sigev_notify = SIGEV_NONE;
    int timer = kTimerIdBase;
    ::syscall(SYS_timer_create, CLOCK_MONOTONIC, &event, &timer);
    return 0;
}

bool TimerCreateSurvives()
{
    sigset_t all, before;
    sigfillset(&all);
    ::pthread_sigmask(SIG_SETMASK, &all, &before);
    // No signal at its end (exit signal 0): the program's own SIGCHLD handling sees nothing.
    const pid_t child = ::clone(TryATimer, g_probeStack + sizeof g_probeStack, CLONE_VM | CLONE_VFORK, nullptr);
    ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
    if (child < 0)
        return false;
    int status = 0;
    while (::waitpid(child, &status, __WALL) < 0) {
        if (errno != EINTR)
            return false;
    }
    return WIFEXITED(status);
}

// The first process of a PID namespace cannot end itself by a signal, and its only thread may be
// held in the kernel where no tick reaches it: a thread of the watchdog's own ends it by
// exit_group once the time of the end has come. The thread is made with clone alone (the C
// library's threads allocate) on a stack set aside for it, makes only system calls, and takes no
// signal.
alignas(16) char g_enderStack[16 * 1024];
pid_t g_enderThread = 0; // cleared by the kernel when the thread ends
std::atomic<bool> g_enderStops{false};

int EndWhenDue(void*)
{
    for (;;) {
        if (g_enderStops.load())
            return 0;
        const long long endAt = S().watchdog.endAt.load();
        if (endAt != 0 && Now(CLOCK_MONOTONIC) >= endAt) {
            RemoveFilesOnTermination();
            ::syscall(SYS_exit_group, 128 + static_cast<int>(S().crashSignal));
        }
        const timespec pause = {0, kTickNanoseconds};
        ::syscall(SYS_nanosleep, &pause, nullptr);
    }
}

void StartEnder()
{
    if (ThisProcess() != 1 || __atomic_load_n(&g_enderThread, __ATOMIC_SEQ_CST) != 0)
        return;
    g_enderStops.store(false);
    sigset_t all, before;
    sigfillset(&all);
    ::pthread_sigmask(SIG_SETMASK, &all, &before);
    constexpr int flags = CLONE_VM | CLONE_FS | CLONE_FILES | CLONE_SIGHAND | CLONE_THREAD | CLONE_SYSVSEM |
                          CLONE_PARENT_SETTID | CLONE_CHILD_CLEARTID;
    if (::clone(EndWhenDue, g_enderStack + sizeof g_enderStack, flags, nullptr, &g_enderThread, nullptr, &g_enderThread) < 0)
        __atomic_store_n(&g_enderThread, 0, __ATOMIC_SEQ_CST);
    ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

void StopEnder()
{
    g_enderStops.store(true);
    for (pid_t thread; (thread = __atomic_load_n(&g_enderThread, __ATOMIC_SEQ_CST)) != 0;)
        ::syscall(SYS_futex, &g_enderThread, FUTEX_WAIT, thread, nullptr, nullptr, 0);
}

// From now on: the process ends unless a tick comes within the bound.
void ArmTheEnd(Watchdog& w)
{
    w.endAt.store(Now(CLOCK_MONOTONIC) + kStuckNanoseconds + kNanoseconds);
    SetTimer(w.timers[1], kStuckNanoseconds, 0);
    SetTimer(w.timers[2], kStuckNanoseconds + kNanoseconds, 0);
}

bool IsWatchdogSignal(const siginfo_t* info)
{
    return info != nullptr && info->si_code == SI_TIMER && info->si_value.sival_int == kWatchdogMark;
}

// A signal of the program's with the tick's number, which came while the tick's action was the
// watchdog's: kept, to be queued again when the crash path stands down.
void KeepProgramSignal(const siginfo_t* info)
{
    State& s = S();
    if (info == nullptr)
        return;
    const unsigned slot = s.keptCount.fetch_add(1);
    if (slot < kKeptRoom) {
        s.kept[slot].info = *info;
        s.kept[slot].thread = ThisThread();
    }
}

// Queues the kept signals again, as they were sent: to the thread that had them when they were
// sent to a thread, else to the process.
void QueueKeptSignalsAgain()
{
    State& s = S();
    const unsigned count = std::min(s.keptCount.load(), kKeptRoom);
    for (unsigned i = 0; i < count; ++i) {
        siginfo_t& info = s.kept[i].info;
        if (info.si_code == SI_TKILL)
            ::syscall(SYS_rt_tgsigqueueinfo, ThisProcess(), s.kept[i].thread, info.si_signo, &info);
        else
            ::syscall(SYS_rt_sigqueueinfo, ThisProcess(), info.si_signo, &info);
    }
    s.keptCount.store(0);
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
    if (!IsWatchdogSignal(info)) {
        KeepProgramSignal(info);
        return;
    }
    if (s.reporter.load() != Me())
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

// While a crash is reported, a write beyond the file size limit fails instead of ending the
// process. A handler that does nothing, not SIG_IGN: a program that a child of this process
// executes starts with the default action, not with the signal ignored.
void FileSizeExceeded(int) {}

// Replaces the action and keeps the one replaced, unless that is the watchdog's own already (a
// child made by vfork shares this memory with a parent whose report is under way).
void SetOwnAction(int signal, const struct sigaction& action, struct sigaction& kept)
{
    struct sigaction replaced = {};
    ::sigaction(signal, &action, &replaced);
    if (replaced.sa_handler != FileSizeExceeded && replaced.sa_sigaction != OnWatchdogTick)
        kept = replaced;
}

// Set first in the crash path, before anything that might block. False when no bound can be
// armed: a timer cannot be made (no room for its signals, a filter refuses it), or making one
// might end the process (a filter that kills on it, which a child tries first): the crash is
// then not reported.
bool StartWatchdog()
{
    State& s = S();
    Watchdog& w = s.watchdog;
    const int signal = static_cast<int>(s.crashSignal);
    if (UnderSeccompFilter() && !TimerCreateSurvives())
        return false;
    w.timers[0] = CreateTimer(SIGEV_THREAD_ID, TickSignal(), ThisThread(), 0);
    w.timers[1] = CreateTimer(SIGEV_SIGNAL, signal, 0, 1);
    w.timers[2] = CreateTimer(SIGEV_SIGNAL, SIGKILL, 0, 2);
    if (w.timers[0] < 0 || w.timers[1] < 0 || w.timers[2] < 0) {
        DeleteTimers(w);
        return false;
    }
    struct sigaction fileSize = {};
    fileSize.sa_handler = FileSizeExceeded;
    sigemptyset(&fileSize.sa_mask);
    SetOwnAction(SIGXFSZ, fileSize, w.previousFileSize);
    w.start = Now(CLOCK_MONOTONIC);
    ThreadTimes(w.ranBefore, w.queuedBefore);
    w.stepsSeen = s.steps.load();
    w.blockedAtStep = 0;
    s.reportFolder.store(-1);
    struct sigaction tick = {};
    tick.sa_sigaction = OnWatchdogTick;
    tick.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESTART;
    sigemptyset(&tick.sa_mask);
    SetOwnAction(TickSignal(), tick, w.previousTick);
    s.watchdogArmed.store(true);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, TickSignal());
    ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    ArmTheEnd(w);
    StartEnder();
    SetTimer(w.timers[0], kTickNanoseconds, kTickNanoseconds);
    return true;
}

// The report is done and the process goes on (a handler of the program's own follows): the
// timers go, and the actions are put back. The tick's signal is held back first: a tick still
// pending is dropped, and what the program was sent of that signal meanwhile is queued again,
// to come when the program's mask lets it (the mask from before the crash comes back when the
// handler returns).
void StopWatchdog()
{
    State& s = S();
    Watchdog& w = s.watchdog;
    sigset_t tick;
    sigemptyset(&tick);
    sigaddset(&tick, TickSignal());
    ::pthread_sigmask(SIG_BLOCK, &tick, nullptr);
    DeleteTimers(w);
    w.endAt.store(0);
    StopEnder();
    ::sigaction(TickSignal(), &w.previousTick, nullptr);
    ::sigaction(SIGXFSZ, &w.previousFileSize, nullptr);
    s.watchdogArmed.store(false);
    siginfo_t info = {};
    const timespec none = {0, 0};
    while (::syscall(SYS_rt_sigtimedwait, &tick, &info, &none, _NSIG / 8) == TickSignal()) {
        if (!IsWatchdogSignal(&info))
            KeepProgramSignal(&info);
    }
    QueueKeptSignalsAgain();
}

// Makes the calling thread the one that reports the crash. A thread that crashes while another
// of its process reports waits until that one is done (the watchdog bounds the wait: it ends the
// process); a crash of the reporter itself, inside the crash path, ends the process at once. A
// reporter of another process is not waited for: this process is a child that came with its
// parent's state, or shares its parent's memory after vfork, and reports its own crash.
void BecomeTheReporter(int signal)
{
    State& s = S();
    const uint64_t me = Me();
    for (;;) {
        uint64_t current = s.reporter.load();
        if (current == me)
            DieByDefault(signal);
        if (current == 0 || ProcessOf(current) != ThisProcess()) {
            if (s.reporter.compare_exchange_strong(current, me))
                break;
            continue;
        }
        const timespec pause = {0, kWaitNanoseconds};
        ::nanosleep(&pause, nullptr);
    }
    s.crashSignal = signal;
}

// A child after fork: a report of its parent's that was under way is not the child's. Its
// signal actions are put back to the program's (timers, the watchdog's thread and kept signals
// are not inherited, or not the child's).
void AfterForkInChild()
{
    State& s = S();
    s.keptCount.store(0);
    __atomic_store_n(&g_enderThread, 0, __ATOMIC_SEQ_CST);
    if (s.watchdogArmed.load()) {
        ::sigaction(TickSignal(), &s.watchdog.previousTick, nullptr);
        ::sigaction(SIGXFSZ, &s.watchdog.previousFileSize, nullptr);
        s.watchdogArmed.store(false);
    }
    for (int& timer : s.watchdog.timers)
        timer = -1;
    s.watchdog.endAt.store(0);
    s.reporter.store(0);
    s.ending.store(0);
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

void Report(int signal, const siginfo_t* info, const void* ucontext)
{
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
    const bool bounded = StartWatchdog();
    if (bounded)
        Report(signal, info, ucontext);
    else
        OutputDebugStringSignalSafe("Crash not reported: no timer can bound the report\r\n");
    // The process ends: the files that must not outlive it go first.
    RemoveFilesOnTermination();

    // Raise it again with the action from before: the process ends as it would have without us.
    const int index = IndexOf(signal);
    if (index < 0)
        DieByDefault(signal);
    if (bounded)
        StopWatchdog();
    ::sigaction(signal, &s.previous[index], nullptr);
    const bool ends = s.previous[index].sa_handler == SIG_DFL;
    if (ends) // an exit of another thread meanwhile ends the process by this signal as well
        s.ending.store(ReporterOf(ThisProcess(), signal));
    s.reporter.store(0);
    if (signal == SIGABRT || info->si_code <= 0) {
        ::raise(signal);  // sent, not caused by an instruction: returning would not repeat it
        if (ends)
            DieByDefault(signal); // the first process of a PID namespace ignored it
    }
}

// A report under way in another thread of this process is waited for (the watchdog bounds it;
// this bound is only a backstop); a crash that ends the process then ends it from here as well.
void AwaitTheCrashReport()
{
    State& s = S();
    const long long until = Now(CLOCK_MONOTONIC) + kBlockedNanoseconds + kStuckNanoseconds + 2 * kNanoseconds;
    while (AnotherThreadReports() && Now(CLOCK_MONOTONIC) < until) {
        const timespec pause = {0, kWaitNanoseconds};
        ::nanosleep(&pause, nullptr);
    }
    const uint64_t ending = s.ending.load();
    if (ending != 0 && ProcessOf(ending) == ThisProcess())
        DieByDefault(static_cast<int>(ending & 0xFFFFFFFF));
    if (AnotherThreadReports())
        DieByDefault(static_cast<int>(s.crashSignal));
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
    if (!s.forkHandler)
        s.forkHandler = ::pthread_atfork(nullptr, nullptr, AfterForkInChild) == 0;
    s.installed = true;
    return true;
}

void RestoreCrashSignals()
{
    State& s = S();
    if (!s.installed)
        return;
    AwaitTheCrashReport();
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
