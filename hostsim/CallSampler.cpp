/*
 * Estimates how much of the process's processor time falls inside host calls. Start installs a
 * SIGPROF handler and a one-millisecond timer; each signal adds one sample to the inside or the
 * outside counter, depending on the call depth that Enter and Leave keep. HostSeconds scales the
 * processor time since the last Reset by the inside share. Stop puts back the handler and timer
 * that Start saved. Depth and counters are static because a signal handler gets no object to work
 * on.
 */
#include "hostsim/CallSampler.h"

#include <signal.h>
#include <sys/time.h>

#include <ctime>

namespace hostsim {
namespace {

// A slice of a millisecond; the kernel checks the timer at its clock tick, so slices come at most
// once a tick, which only makes the samples fewer, not biased.
constexpr suseconds_t kSliceMicroseconds = 1000;

struct sigaction g_previousAction {};
itimerval g_previousTimer{};

double ProcessSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

} // namespace

std::atomic<int> CallSampler::s_depth{0};
std::atomic<long> CallSampler::s_inside{0};
std::atomic<long> CallSampler::s_outside{0};

CallSampler& CallSampler::Instance()
{
    static CallSampler sampler;
    return sampler;
}

void CallSampler::OnSample(int)
{
    if (s_depth.load(std::memory_order_relaxed) > 0)
        s_inside.fetch_add(1, std::memory_order_relaxed);
    else
        s_outside.fetch_add(1, std::memory_order_relaxed);
}

bool CallSampler::Start()
{
    if (m_running) {
        // Installing again would save this sampler's own handler as the previous one, and Stop
        // could no longer restore the original.
        Reset();
        return true;
    }
    struct sigaction action {};
    action.sa_handler = &CallSampler::OnSample;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    if (sigaction(SIGPROF, &action, &g_previousAction) != 0)
        return false;
    Reset();
    const itimerval timer{{0, kSliceMicroseconds}, {0, kSliceMicroseconds}};
    if (setitimer(ITIMER_PROF, &timer, &g_previousTimer) != 0) {
        sigaction(SIGPROF, &g_previousAction, nullptr);
        return false;
    }
    m_running = true;
    return true;
}

void CallSampler::Stop()
{
    if (!m_running)
        return;
    // The timer goes first: a SIGPROF that arrives after the old disposition is back could end the
    // process, which is the default action.
    setitimer(ITIMER_PROF, &g_previousTimer, nullptr);
    sigaction(SIGPROF, &g_previousAction, nullptr);
    m_cpuStop = ProcessSeconds();
    m_running = false;
}

void CallSampler::Reset()
{
    s_inside.store(0, std::memory_order_relaxed);
    s_outside.store(0, std::memory_order_relaxed);
    m_cpuStart = m_cpuStop = ProcessSeconds();
}

long CallSampler::Samples() const
{
    return s_inside.load(std::memory_order_relaxed) + s_outside.load(std::memory_order_relaxed);
}

double CallSampler::HostSeconds() const
{
    const long inside = s_inside.load(std::memory_order_relaxed);
    const long all = inside + s_outside.load(std::memory_order_relaxed);
    if (all == 0)
        return 0.0;
    // With 30 samples inside and 90 outside over 2 seconds, 30 / 120 * 2 gives 0.5 seconds.
    return static_cast<double>(inside) / static_cast<double>(all) * ((m_running ? ProcessSeconds() : m_cpuStop) - m_cpuStart);
}

} // namespace hostsim
