#include "hostsim/CallSampler.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/time.h>

#include <ctime>

using hostsim::CallSampler;
using hostsim::CallScope;

namespace {

double ProcessSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// Keeps the processor busy for the given processor time.
void Spin(double seconds)
{
    const double end = ProcessSeconds() + seconds;
    volatile unsigned long sink = 0;
    while (ProcessSeconds() < end)
        for (int i = 0; i < 10000; ++i)
            sink = sink + static_cast<unsigned long>(i);
}

} // namespace

// Processor time spent inside a call counts for the host, time outside does not; after the stop
// the figure stays and SIGPROF is the process's own again.
TEST(CallSampler, CountsTheProcessorTimeInsideCalls)
{
    CallSampler& sampler = CallSampler::Instance();
    ASSERT_TRUE(sampler.Start());
    Spin(0.3);
    EXPECT_LT(sampler.HostSeconds(), 0.03) << "outside every call";
    {
        const CallScope call;
        const CallScope nested;
        Spin(0.3);
    }
    Spin(0.1);
    const double host = sampler.HostSeconds();
    EXPECT_GT(host, 0.2);
    EXPECT_LT(host, 0.4);
    sampler.Stop();
    EXPECT_GT(sampler.Samples(), 20);
    const double stopped = sampler.HostSeconds();
    Spin(0.05);
    EXPECT_EQ(sampler.HostSeconds(), stopped);

    struct sigaction now {};
    ASSERT_EQ(sigaction(SIGPROF, nullptr, &now), 0);
    EXPECT_EQ(now.sa_handler, SIG_DFL);
    itimerval timer{};
    ASSERT_EQ(getitimer(ITIMER_PROF, &timer), 0);
    EXPECT_EQ(timer.it_value.tv_sec, 0);
    EXPECT_EQ(timer.it_value.tv_usec, 0);
}
