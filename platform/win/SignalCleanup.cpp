#include "platform/win/SignalCleanup.h"

#include "platform/file/PathWalk.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <pthread.h>
#include <unistd.h>

namespace platform::win {
namespace {

// The signals that end a process and that a program may also catch to end itself in order: the
// files are removed before the program's own handler runs.
constexpr int kTerminationSignals[] = {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGPIPE};
// The other signals whose default action ends a process, crashes among them. A program that
// handles one of them itself does so for a reason of its own (a timer, a notice, its own crash
// report), so they are taken only while they have their default action.
constexpr int kDefaultEndingSignals[] = {SIGALRM, SIGUSR1, SIGUSR2, SIGVTALRM, SIGPROF, SIGXCPU,
                                         SIGXFSZ, SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGSYS};
constexpr int kTerminationCount = sizeof kTerminationSignals / sizeof kTerminationSignals[0];
constexpr int kSignalCount = kTerminationCount + sizeof kDefaultEndingSignals / sizeof kDefaultEndingSignals[0];

int SignalAt(int index)
{
    return index < kTerminationCount ? kTerminationSignals[index] : kDefaultEndingSignals[index - kTerminationCount];
}

bool IsCrash(int signal)
{
    return signal == SIGSEGV || signal == SIGBUS || signal == SIGILL || signal == SIGFPE ||
           signal == SIGABRT || signal == SIGSYS;
}

// A crash caused by an instruction comes back when the instruction runs again; any other signal
// has to be raised again.
bool RepeatsByItself(int signal, const siginfo_t* info)
{
    return (signal == SIGSEGV || signal == SIGBUS || signal == SIGILL || signal == SIGFPE) &&
           info != nullptr && info->si_code > 0;
}

constexpr int kSlots = 32;
constexpr std::size_t kPathRoom = 4096;

enum SlotState : int { kFree, kFilling, kUsed };

struct Slot {
    std::atomic<int> state{kFree};
    int folder = AT_FDCWD; // what a relative path is relative to
    char path[kPathRoom];
};

Slot g_slots[kSlots];
struct sigaction g_previous[kSignalCount];
std::mutex g_installMutex;

int SignalIndex(int signal)
{
    for (int index = 0; index < kSignalCount; ++index) {
        if (SignalAt(index) == signal)
            return index;
    }
    return 0;
}

// Runs in the signal handler: only async-signal-safe calls.
void OnTermination(int signal, siginfo_t* info, void*)
{
    const int savedErrno = errno;
    RemoveFilesOnTermination();
    const int index = SignalIndex(signal);
    ::sigaction(signal, &g_previous[index], nullptr);
    // The signal is blocked while its handler runs: raised again, it reaches the previous action
    // as soon as this handler returns.
    if (!RepeatsByItself(signal, info))
        ::raise(signal);
    errno = savedErrno;
}

void InstallHandlers()
{
    std::lock_guard<std::mutex> lock(g_installMutex);
    for (int index = 0; index < kSignalCount; ++index) {
        const int signal = SignalAt(index);
        struct sigaction current {};
        if (::sigaction(signal, nullptr, &current) != 0)
            continue;
        const bool own = (current.sa_flags & SA_SIGINFO) != 0;
        // Installed already - unless the program put an action of its own in its place since.
        if (own && current.sa_sigaction == &OnTermination)
            continue;
        if (!own && current.sa_handler == SIG_IGN)
            continue; // an ignored signal ends nothing
        if (index >= kTerminationCount && (own || current.sa_handler != SIG_DFL))
            continue;
        g_previous[index] = current;
        struct sigaction ours {};
        ours.sa_sigaction = &OnTermination;
        sigemptyset(&ours.sa_mask);
        for (const int other : kTerminationSignals)
            sigaddset(&ours.sa_mask, other);
        ours.sa_flags = SA_SIGINFO | SA_RESTART | SA_ONSTACK;
        ::sigaction(signal, &ours, nullptr);
    }
}

} // namespace

// The path is walked now, by the writers' link rule: the handler removes the name in the folder
// that was found, never whatever the path leads to when the signal comes.
CRemoveOnTermination::CRemoveOnTermination(const std::string& path)
{
    platform::file::HeldName held;
    if (platform::file::WalkToName(path, held) == 0)
        Register(held.folder.Get(), held.name);
}

CRemoveOnTermination::CRemoveOnTermination(int folder, const std::string& name)
{
    Register(folder, name);
}

void CRemoveOnTermination::Register(int folder, const std::string& name)
{
    if (name.empty() || name.size() >= kPathRoom || name.find('/') != std::string::npos)
        return;
    const int held = folder == AT_FDCWD ? AT_FDCWD : ::fcntl(folder, F_DUPFD_CLOEXEC, 0);
    if (held == -1)
        return;
    InstallHandlers();
    for (int i = 0; i < kSlots; ++i) {
        int expected = kFree;
        if (!g_slots[i].state.compare_exchange_strong(expected, kFilling))
            continue;
        g_slots[i].folder = held;
        std::memcpy(g_slots[i].path, name.c_str(), name.size() + 1);
        g_slots[i].state.store(kUsed);
        m_slot = i;
        return;
    }
    if (held != AT_FDCWD)
        ::close(held);
}

CRemoveOnTermination::~CRemoveOnTermination()
{
    if (m_slot < 0)
        return;
    Slot& slot = g_slots[m_slot];
    slot.state.store(kFilling);
    if (slot.folder != AT_FDCWD)
        ::close(slot.folder);
    slot.folder = AT_FDCWD;
    slot.state.store(kFree);
}

void RemoveFilesOnTermination() noexcept
{
    for (Slot& slot : g_slots) {
        if (slot.state.load() == kUsed)
            ::unlinkat(slot.folder, slot.path, 0);
    }
}

CHoldTerminationSignals::CHoldTerminationSignals()
{
    sigset_t held;
    sigemptyset(&held);
    for (int index = 0; index < kSignalCount; ++index) {
        if (!IsCrash(SignalAt(index)))
            sigaddset(&held, SignalAt(index));
    }
    pthread_sigmask(SIG_BLOCK, &held, &m_previous);
}

CHoldTerminationSignals::~CHoldTerminationSignals()
{
    pthread_sigmask(SIG_SETMASK, &m_previous, nullptr);
}

} // namespace platform::win
