#pragma once
// The processor time that the host's calls take, told apart from their caller's in the same
// process. Reading a thread's processor clock is a system call, and two of them around every call
// would cost more than most calls themselves (and be counted as the caller's time). Instead a
// profiling timer (ITIMER_PROF) interrupts the process after each slice of its processor time; a
// sample taken while a call is inside the host counts for the host. The host's share is the share
// of its samples times the processor time of the process since the counting started.
//
// While it runs, the sampler takes SIGPROF for the process (restarting interrupted system calls);
// the disposition and timer before it come back when it stops. Only the benchmarks turn it on.
#include <atomic>

namespace hostsim {

class CallSampler {
public:
    static CallSampler& Instance();

    // Sampling on, counting from zero; false (and off) when the timer cannot be set.
    bool Start();
    void Stop();
    bool Running() const { return m_running; }
    // Counts from zero, from now.
    void Reset();
    // The processor time (seconds) of the process inside the host's calls from the start of the
    // counting to now (or to the stop), as far as the samples tell; 0 without samples.
    double HostSeconds() const;
    long Samples() const;

    // A call enters and leaves the host; calls nest. Plain stores: the signal that reads the
    // depth comes on the thread that runs the calls (the host is used from one thread).
    static void Enter() noexcept { s_depth.store(s_depth.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed); }
    static void Leave() noexcept { s_depth.store(s_depth.load(std::memory_order_relaxed) - 1, std::memory_order_relaxed); }

private:
    CallSampler() = default;
    static void OnSample(int);

    static std::atomic<int> s_depth;
    static std::atomic<long> s_inside;
    static std::atomic<long> s_outside;
    bool m_running = false;
    double m_cpuStart = 0.0;
    double m_cpuStop = 0.0;
};

// Enter and Leave for the span of a call.
class CallScope {
public:
    CallScope() noexcept { CallSampler::Enter(); }
    ~CallScope() { CallSampler::Leave(); }
    CallScope(const CallScope&) = delete;
    CallScope& operator=(const CallScope&) = delete;
};

} // namespace hostsim
