#pragma once
// The clocks of the suite: wall time (milliseconds since 1970, UTC) and a monotonic time
// (milliseconds since some start). Tests set both with a TestClock, which stands until it goes.
#include <cstdint>

namespace platform::win {

int64_t WallClockMilliseconds();
int64_t MonotonicMilliseconds();

// While it lives, both clocks stand at the given times and move only by Advance.
class TestClock {
public:
    TestClock(int64_t wallMilliseconds, int64_t monotonicMilliseconds = 0);
    ~TestClock();
    TestClock(const TestClock&) = delete;
    TestClock& operator=(const TestClock&) = delete;

    void Advance(int64_t milliseconds);
    void SetWall(int64_t wallMilliseconds);
};

} // namespace platform::win
