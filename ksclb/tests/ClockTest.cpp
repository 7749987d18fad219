// Clock functions, stopwatches and window timers.
#include "ksclb/ksclb.h"

#include "TestSupport.h"
#include "platform/text/Locale.h"
#include "platform/win/Clock.h"
#include "platform/win/Window.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

using namespace ksclb::test;
using platform::win::TestClock;

namespace {

// A POSIX time-zone string for the life of a test.
class TimeZone {
public:
    // Saves the present TZ before setting the new one, since setenv may invalidate the pointer
    // from getenv. tzset makes the C library take over the change. Objects must end in the reverse
    // order of their creation, or an older zone is put back too early.
    explicit TimeZone(const char* tz)
    {
        if (const char* old = std::getenv("TZ"))
            m_old = old;
        ::setenv("TZ", tz, 1);
        ::tzset();
    }
    ~TimeZone()
    {
        if (m_old.empty())
            ::unsetenv("TZ");
        else
            ::setenv("TZ", m_old.c_str(), 1);
        ::tzset();
    }
    // A copy would restore the old zone a second time, possibly in the middle of another test.
    TimeZone(const TimeZone&) = delete;
    TimeZone& operator=(const TimeZone&) = delete;

private:
    // Stays empty when TZ was not set, which tells the destructor to remove the variable.
    std::string m_old;
};

// POSIX counts offsets westwards, so -1 is one hour ahead of UTC. Summer time runs from the last
// Sunday in March to the last Sunday in October, 3:00. The rule is spelled out, so no time-zone
// database is needed.
constexpr const char* kCentralEurope = "CET-1CEST,M3.5.0,M10.5.0/3";
constexpr long long kMarch5th = 1362470707; // 5 March 2013, 09:05:07 in Central Europe

} // namespace

TEST(Clock, DatesAndTimes)
{
    TimeZone zone(kCentralEurope);
    EXPECT_STREQ(clock_date(kMarch5th, 0), "05.03.13");
    EXPECT_STREQ(clock_date(kMarch5th, 1), "05. Maerz 2013");
    // An unknown style falls back to style 1, here 7 and below -3 for the time.
    EXPECT_STREQ(clock_date(kMarch5th, 7), "05. Maerz 2013");
    EXPECT_STREQ(clock_time(kMarch5th, 0), "09:05");
    EXPECT_STREQ(clock_time(kMarch5th, 1), "09:05:07");
    EXPECT_STREQ(clock_time(kMarch5th, -3), "09:05:07");
    EXPECT_STREQ(clock_date(1362526200, 0), "06.03.13"); // 23:30 UTC is already the next day here

    // Styles 2 and 3 follow the current locale, hence "März" with its umlaut and a day without a
    // leading zero; styles 0 and 1 have fixed texts. The locale is set back to "C" afterwards so
    // that later tests do not inherit it.
    ASSERT_TRUE(platform::text::SetCurrentLocale("de_DE"));
    EXPECT_STREQ(clock_date(kMarch5th, 2), "05.03.13");
    EXPECT_STREQ(clock_date(kMarch5th, 3), "5. März 2013");
    EXPECT_STREQ(clock_time(kMarch5th, 2), "09:05");
    EXPECT_STREQ(clock_time(kMarch5th, 3), "09:05:07");
    platform::text::SetCurrentLocale("C");

    // 2^60 seconds are over 36 thousand million years, more than the int year of a struct tm can
    // hold.
    EXPECT_STREQ(clock_date(1LL << 60, 0), "???");

    // The test clock counts milliseconds and clock_value seconds, hence the factor.
    TestClock clock(kMarch5th * 1000);
    EXPECT_EQ(clock_value(), kMarch5th);
    EXPECT_STREQ(clock_time(0, 1), "09:05:07"); // 0 is now
}

TEST(Clock, BrokenDownTime)
{
    TimeZone zone(kCentralEurope);
    KS_TIME_RECORD record{};
    ASSERT_EQ(clock_makestruct(static_cast<long>(kMarch5th), &record), &record);
    EXPECT_EQ(record.hours, 9);
    EXPECT_EQ(record.day, 5);
    // Months count from 0 and years from 1900, as in struct tm. The day of the year also starts at
    // 0: 31 + 28 + 5 - 1 = 63.
    EXPECT_EQ(record.month, 2);
    EXPECT_EQ(record.year, 113);
    EXPECT_EQ(record.weekday, 2); // a Tuesday
    EXPECT_EQ(record.yearday, 63);

    // The weekday and day of the year go in as 0 and are filled in by the call, so the record is
    // written to as well as read.
    KS_TIME_RECORD back{7, 5, 9, 5, 2, 113, 0, 0};
    EXPECT_EQ(clock_makevalue(&back), kMarch5th);
    EXPECT_EQ(back.weekday, 2);
    EXPECT_EQ(back.yearday, 63);
    KS_TIME_RECORD far{0, 0, 0, 1, 0, 250, 0, 0}; // 2150 does not fit 32 bits
    EXPECT_EQ(clock_makevalue(&far), -1);
    EXPECT_EQ(clock_makevalue(nullptr), -1);
    EXPECT_EQ(clock_makestruct(0, nullptr), nullptr);
}

TEST(Clock, Stopwatches)
{
    // The stopwatch table belongs to the process, and this test needs it empty at first and full
    // at the end. It therefore runs itself again in a child, which gets the folder and time zone
    // through its environment; the parent only checks the outcome.
    if (!InChild()) {
        TempDir dir;
        const ChildResult child = RunThisTestInChild({{"KSCLB_TEST_DIR", dir.Path()}, {"TZ", kCentralEurope}});
        EXPECT_TRUE(child.Passed()) << child.output;
        return;
    }
    const std::string folder = std::getenv("KSCLB_TEST_DIR");
    TestClock clock(kMarch5th * 1000);
    // A fresh process has no stopwatch yet.
    ASSERT_EQ(clock_timertable((folder + "/empty.txt").c_str(), 0), 0);
    EXPECT_EQ(ReadFile(folder + "/empty.txt"), "   Zeitmessung vom 05.03.13, 09:05:07\n\nkeine Timer vorhanden.");

    KS_STOPWATCH* watch = clock_timeropen("Laden");
    ASSERT_NE(watch, nullptr);
    // The two wall times are 1200 ms apart, which the report shows as 1.200 seconds.
    clock.SetWall(10900);
    clock_timerstart(watch);
    clock.SetWall(12100);
    clock_timerstop(watch);
    EXPECT_EQ(clock_timerget(watch), 1200);
    EXPECT_EQ(watch->count, 1);
    // The report's heading prints the current time, so the clock goes back to the known date
    // first.
    clock.SetWall(kMarch5th * 1000);
    ASSERT_EQ(clock_timertable((folder + "/report.txt").c_str(), 0), 0);
    const std::string rule = "   -----------------|---------|----------\n";
    const std::string report = "   Zeitmessung vom 05.03.13, 09:05:07\n\n"
                               "          Timername |  Starts |  Sekunden\n" +
                               rule + "              Laden |       1 |     1.200\n" + rule;
    EXPECT_EQ(ReadFile(folder + "/report.txt"), report);
    // The last argument 1 appends, so the file now holds the report twice; 0 above replaced the
    // content.
    ASSERT_EQ(clock_timertable((folder + "/report.txt").c_str(), 1), 0);
    EXPECT_EQ(ReadFile(folder + "/report.txt"), report + report);
    EXPECT_EQ(clock_timertable((folder + "/missing/x.txt").c_str(), 0), -1);
    EXPECT_EQ(clock_timerreset(watch), watch);
    EXPECT_EQ(clock_timerget(watch), 0);
    EXPECT_EQ(clock_timerget(nullptr), 0);
    clock_timerstart(nullptr);
    clock_timerstop(nullptr);

    // "Laden" holds the first of 100 places and these 99 take the rest. Equal names are no
    // obstacle: each call gets a stopwatch of its own.
    for (int i = 1; i < 100; ++i)
        ASSERT_NE(clock_timeropen("w"), nullptr) << i;
    EXPECT_EQ(clock_timeropen("the 101st"), nullptr);
}

namespace {

// A WM_TIMER message carries the timer's address in wParam; handing it to ksTimerExecute is what
// finally runs the callback.
intptr_t TimerWindowProc(HWND, unsigned message, uintptr_t wParam, intptr_t)
{
    if (message == platform::win::WM_TIMER)
        return ksTimerExecute(reinterpret_cast<ksTimer*>(wParam));
    return 0;
}

// Timers are given a function instead of a handle, so a test can move them to another window by
// changing this variable.
HWND g_window = nullptr;
HWND CurrentWindow() { return g_window; }

struct Fired {
    int count = 0;
    int slot = -1; // deleted in the callback when set
};

// Deleting the timer from within its own callback is the hard case: ksTimerExecute is still at
// work on that timer when it goes.
void CountFire(void* argument)
{
    auto* fired = static_cast<Fired*>(argument);
    ++fired->count;
    if (fired->slot >= 0) {
        EXPECT_EQ(ksTimerDel(fired->slot), 1);
    }
}

} // namespace

TEST(Timer, FiresOncePerDueIntervalAndFollowsItsWindow)
{
    TestClock clock(0, 1000);
    HWND first = platform::win::CreateEmulatedWindow("first", TimerWindowProc);
    HWND second = platform::win::CreateEmulatedWindow("second", TimerWindowProc);
    g_window = first;
    Fired fired;
    const int slot = ksTimerSet(CurrentWindow, 100, CountFire, &fired);
    ASSERT_GE(slot, 0);

    Yield_and_PeekMessage();
    EXPECT_EQ(fired.count, 0);
    clock.Advance(100);
    Yield_and_PeekMessage();
    EXPECT_EQ(fired.count, 1);
    Yield_and_PeekMessage();
    EXPECT_EQ(fired.count, 1); // due again only one interval later
    // 350 ms cover three intervals of 100, yet the count rises by one only.
    clock.Advance(350);
    Yield_and_PeekMessage();
    EXPECT_EQ(fired.count, 2); // one message however long it was due

    // The window function names another window: the timer moves there.
    g_window = second;
    // The move comes before the first window is destroyed, so the timer no longer depends on that
    // window when it goes.
    ksTimerUpdateHwnd();
    EXPECT_TRUE(platform::win::DestroyEmulatedWindow(first));
    clock.Advance(100);
    Yield_and_PeekMessage();
    EXPECT_EQ(fired.count, 3);

    // The new interval counts from here: 100 ms are not enough, 100 + 400 are.
    ksTimerChangeTimeOut(slot, 500);
    clock.Advance(100);
    Yield_and_PeekMessage();
    EXPECT_EQ(fired.count, 3);
    clock.Advance(400);
    Yield_and_PeekMessage();
    EXPECT_EQ(fired.count, 4);

    // Deleted in its own callback: the timer is gone and nothing touches it after.
    fired.slot = slot;
    clock.Advance(500);
    Yield_and_PeekMessage();
    EXPECT_EQ(fired.count, 5);
    // The callback has already freed the slot, so a second delete finds nothing.
    EXPECT_EQ(ksTimerDel(slot), -1);
    clock.Advance(500);
    Yield_and_PeekMessage();
    EXPECT_EQ(fired.count, 5);
    platform::win::DestroyEmulatedWindow(second);
    g_window = nullptr;
}

TEST(Timer, TableAndSwitches)
{
    // Slots run from 0 to 99: 100 and -1 are out of range, 99 is in range but empty.
    EXPECT_EQ(ksTimerDel(100), -1);
    EXPECT_EQ(ksTimerDel(-1), -1);
    EXPECT_EQ(ksTimerDel(99), -1);
    EXPECT_EQ(ksTimerExecute(nullptr), 0);
    int dummy = 0;
    EXPECT_EQ(ksTimerExecute(reinterpret_cast<ksTimer*>(&dummy)), 0); // not a live timer
    ksTimerChangeTimeOut(100, 5);

    // A timer without a window does not run.
    Fired fired;
    const int slot = ksTimerSetWithoutHwnd(10, CountFire, &fired);
    ASSERT_GE(slot, 0);
    // All slots taken: the timer that finds none is destroyed.
    std::vector<int> slots;
    for (int i = 0; i < 100; ++i) {
        const int s = ksTimerSetWithoutHwnd(10, CountFire, &fired);
        if (s < 0)
            break;
        slots.push_back(s);
    }
    // The timer in slot already holds one of the 100 places, which leaves 99 for the loop. Only
    // those are deleted below; slot is used to the end of the test.
    EXPECT_EQ(slots.size(), 99u);
    EXPECT_EQ(ksTimerSetWithoutHwnd(10, CountFire, &fired), -1);
    for (int s : slots)
        EXPECT_EQ(ksTimerDel(s), 1);

    // The process-wide window function serves timers that have none of their own.
    TestClock clock(0, 0);
    HWND window = platform::win::CreateEmulatedWindow("w", TimerWindowProc);
    g_window = window;
    ksTimerSetHwndFunction(CurrentWindow);
    // The timer had no window when it was created; with the window function in place, setting its
    // interval gets it going.
    ksTimerChangeTimeOut(slot, 10);
    clock.Advance(10);
    Yield_and_PeekMessage();
    EXPECT_EQ(fired.count, 1);
    // Taking the function away does not stop the timer: it fires once more below, on the window it
    // already has.
    ksTimerSetHwndFunction(nullptr);

    // With the pump switched off the messages wait; the yield callback is still called.
    static int yields = 0;
    // The lambda must convert to a plain function pointer and so cannot capture; that is why the
    // counter is static.
    EXPECT_EQ(SetYieldCallback([] { ++yields; }) != nullptr, true);
    EXPECT_EQ(switch_Yield_and_PeekMessage(0), 0);
    // The result is the state after the call. A value other than 0 and 1 changes nothing: 5
    // reports that the pump is still off.
    EXPECT_EQ(switch_Yield_and_PeekMessage(5), 0);
    clock.Advance(10);
    Yield_and_PeekMessage();
    EXPECT_EQ(fired.count, 1);
    EXPECT_EQ(yields, 1);
    EXPECT_EQ(switch_Yield_and_PeekMessage(1), 1);
    // The clock has not moved since the last call, so this is the message that waited while the
    // pump was off.
    Yield_and_PeekMessage();
    EXPECT_EQ(fired.count, 2);
    SetYieldCallback(nullptr);
    EXPECT_EQ(ksTimerDel(slot), 1);
    platform::win::DestroyEmulatedWindow(window);
    g_window = nullptr;
}
