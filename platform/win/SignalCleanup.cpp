#include "platform/win/SignalCleanup.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <pthread.h>
#include <unistd.h>

namespace platform::win {
namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGPIPE};
constexpr int kSignalCount = sizeof kSignals / sizeof kSignals[0];
constexpr int kSlots = 32;
constexpr std::size_t kPathRoom = 4096;

enum SlotState : int { kFree, kFilling, kUsed };

struct Slot {
    std::atomic<int> state{kFree};
    char path[kPathRoom];
};

Slot g_slots[kSlots];
struct sigaction g_previous[kSignalCount];
std::mutex g_installMutex;

int SignalIndex(int signal)
{
    for (int index = 0; index < kSignalCount; ++index) {
        if (kSignals[index] == signal)
            return index;
    }
    return 0;
}

// Runs in the signal handler: only async-signal-safe calls.
void OnTermination(int signal)
{
    const int savedErrno = errno;
    for (Slot& slot : g_slots) {
        if (slot.state.load() == kUsed)
            ::unlink(slot.path);
    }
    const int index = SignalIndex(signal);
    ::sigaction(signal, &g_previous[index], nullptr);
    // The signal is blocked while its handler runs: raised again, it reaches the previous action
    // as soon as this handler returns.
    ::raise(signal);
    errno = savedErrno;
}

void InstallHandlers()
{
    std::lock_guard<std::mutex> lock(g_installMutex);
    for (int index = 0; index < kSignalCount; ++index) {
        const int signal = kSignals[index];
        struct sigaction current {};
        if (::sigaction(signal, nullptr, &current) != 0)
            continue;
        const bool simple = (current.sa_flags & SA_SIGINFO) == 0;
        // Installed already - unless the program put an action of its own in its place since.
        if (simple && current.sa_handler == &OnTermination)
            continue;
        if (simple && current.sa_handler == SIG_IGN)
            continue; // an ignored signal ends nothing
        g_previous[index] = current;
        struct sigaction ours {};
        ours.sa_handler = &OnTermination;
        sigemptyset(&ours.sa_mask);
        for (const int other : kSignals)
            sigaddset(&ours.sa_mask, other);
        ours.sa_flags = SA_RESTART;
        ::sigaction(signal, &ours, nullptr);
    }
}

} // namespace

CRemoveOnTermination::CRemoveOnTermination(const std::string& path)
{
    if (path.empty() || path.size() >= kPathRoom)
        return;
    InstallHandlers();
    for (int i = 0; i < kSlots; ++i) {
        int expected = kFree;
        if (!g_slots[i].state.compare_exchange_strong(expected, kFilling))
            continue;
        std::memcpy(g_slots[i].path, path.c_str(), path.size() + 1);
        g_slots[i].state.store(kUsed);
        m_slot = i;
        return;
    }
}

CRemoveOnTermination::~CRemoveOnTermination()
{
    if (m_slot >= 0)
        g_slots[m_slot].state.store(kFree);
}

CHoldTerminationSignals::CHoldTerminationSignals()
{
    sigset_t held;
    sigemptyset(&held);
    for (const int signal : kSignals)
        sigaddset(&held, signal);
    pthread_sigmask(SIG_BLOCK, &held, &m_previous);
}

CHoldTerminationSignals::~CHoldTerminationSignals()
{
    pthread_sigmask(SIG_SETMASK, &m_previous, nullptr);
}

} // namespace platform::win
