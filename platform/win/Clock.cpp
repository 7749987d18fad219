/*
 * Reads the system clocks until a TestClock sets the shared flag, then answers from two stored
 * values that its methods change.
 */
#include "platform/win/Clock.h"

#include <atomic>
#include <chrono>

namespace platform::win {
namespace {

std::atomic<bool> g_fixed{false};
std::atomic<int64_t> g_wall{0};
std::atomic<int64_t> g_monotonic{0};

} // namespace

int64_t WallClockMilliseconds()
{
    if (g_fixed)
        return g_wall;
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

int64_t MonotonicMilliseconds()
{
    if (g_fixed)
        return g_monotonic;
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

TestClock::TestClock(int64_t wallMilliseconds, int64_t monotonicMilliseconds)
{
    g_wall = wallMilliseconds;
    g_monotonic = monotonicMilliseconds;
    // Set last, so that a thread which sees the flag also sees both start values.
    g_fixed = true;
}

TestClock::~TestClock()
{
    g_fixed = false;
}

void TestClock::Advance(int64_t milliseconds)
{
    g_wall += milliseconds;
    g_monotonic += milliseconds;
}

void TestClock::SetWall(int64_t wallMilliseconds)
{
    // Monotonic time stays where it is, as when the system's date is changed.
    g_wall = wallMilliseconds;
}

} // namespace platform::win
