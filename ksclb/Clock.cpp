// The clock_ functions and the window timers ksTimer.
#include "ksclb/Clock.h"

#include "ksclb/KsInternal.h"
#include "platform/win/Clock.h"
#include "platform/win/DateFormat.h"
#include "platform/win/Window.h"

#include "platform/file/FileReplace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <vector>

namespace {

constexpr const char* kMonths[] = {"Januar", "Februar", "Maerz",     "April",   "Mai",      "Juni",
                                   "Juli",   "August",  "September", "Oktober", "November", "Dezember"};

bool LocalTime(long long time, std::tm& out)
{
    // Zero stands for the current time, so the first second of 1970 (UTC) cannot be asked for.
    if (time == 0)
        time = clock_value();
    const std::time_t t = static_cast<std::time_t>(time);
    return ::localtime_r(&t, &out) != nullptr;
}

// Taking the array by reference keeps its size known, so sizeof is 80 here and not that of a
// pointer.
const char* Store(char (&buffer)[80], const std::string& text)
{
    ksclb::CopyCut(buffer, sizeof buffer, text);
    return buffer;
}

// The text of a time in a format: 0 the short fixed form, 2 and 3 the locale's forms, any other
// the long fixed form; "???" when the time has no local form.
template <class FromLocale, class Fixed>
const char* Render(char (&buffer)[80], long long time, int format, FromLocale fromLocale, Fixed fixed)
{
    std::tm t{};
    if (!LocalTime(time, t))
        return Store(buffer, "???");
    if (format == 2 || format == 3) {
        const std::optional<std::string> text = fromLocale(t, format == 3);
        return Store(buffer, text ? *text : "???");
    }
    return Store(buffer, fixed(t, format == 0));
}

std::vector<KS_STOPWATCH*>& Stopwatches()
{
    static auto* watches = new std::vector<KS_STOPWATCH*>(); // they live until the process ends
    return *watches;
}

void NowSplit(long long& seconds, long long& milliseconds)
{
    const int64_t now = platform::win::WallClockMilliseconds();
    // 1234567 ms becomes 1234 s and 567 ms.
    seconds = now / 1000;
    milliseconds = now % 1000;
}

// ---------------------------------------------------------------------------------------------
// Timers

struct TimerRegistry {
    // Recursive because Enter holds it while ksTimerUpdateHwnd, and below that UpdateHwndFunction,
    // lock it again.
    std::recursive_mutex lock;
    // Holds every existing ksTimer, in the table or not, so that ksTimerExecute can check a
    // pointer without dereferencing it.
    std::set<const ksTimer*> live;
    // Owns the timers; the index is the slot number handed to callers. As it is declared after
    // lock and live it is destroyed before them, and the timers' destructors still use both.
    std::array<std::unique_ptr<ksTimer>, 100> table;
    KS_HWND_FUNCTION hwndFunction = nullptr;
};

TimerRegistry& Registry()
{
    static TimerRegistry registry; // destroyed with the library: the timers left are destroyed too
    return registry;
}

// The object's address serves as the window timer's id, so two existing timers cannot share one.
uintptr_t IdOf(const ksTimer* timer) { return reinterpret_cast<uintptr_t>(timer); }

int Enter(std::unique_ptr<ksTimer> timer)
{
    if (!timer)
        return -1;
    TimerRegistry& registry = Registry();
    const std::lock_guard<std::recursive_mutex> guard(registry.lock);
    int slot = -1;
    // The lowest free slot is taken, so numbers of deleted timers are used again.
    for (size_t i = 0; i < registry.table.size() && slot < 0; ++i) {
        if (!registry.table[i]) {
            registry.table[i] = std::move(timer);
            slot = static_cast<int>(i);
        }
    }
    if (slot < 0)
        return -1; // the timer that found no slot goes
    // Has the timers in the table ask for their window again, the new one included.
    ksTimerUpdateHwnd();
    return slot;
}

// Takes no lock itself: callers hold the registry's lock while they use the slot.
ksTimer* InSlot(int slot)
{
    if (slot < 0 || slot >= 100)
        return nullptr;
    return Registry().table[static_cast<size_t>(slot)].get();
}

} // namespace

long long clock_value(void)
{
    return platform::win::WallClockMilliseconds() / 1000;
}

const char* clock_date(long long time, int format)
{
    // The text stays valid until the next clock_date call. clock_time has a buffer of its own, so
    // one result of each can be used together.
    static char buffer[80];
    return Render(buffer, time, format, platform::win::FormatLocalDate, [](const std::tm& t, bool shortForm) {
        // For 5 March 2024 the short form is "05.03.24" and the long one "05. Maerz 2024"; tm_mon
        // counts from 0 and so indexes kMonths directly.
        if (shortForm)
            return ksclb::Format("%02d.%02d.%02d", t.tm_mday, t.tm_mon + 1, (t.tm_year + 1900) % 100);
        return ksclb::Format("%02d. %s %4d", t.tm_mday, kMonths[t.tm_mon], t.tm_year + 1900);
    });
}

const char* clock_time(long long time, int format)
{
    static char buffer[80];
    return Render(buffer, time, format, platform::win::FormatLocalTime, [](const std::tm& t, bool shortForm) {
        if (shortForm)
            return ksclb::Format("%02d:%02d", t.tm_hour, t.tm_min);
        return ksclb::Format("%02d:%02d:%02d", t.tm_hour, t.tm_min, t.tm_sec);
    });
}

KS_TIME_RECORD* clock_makestruct(long time, KS_TIME_RECORD* record)
{
    if (record == nullptr)
        return nullptr;
    std::tm t{};
    // A time without a local form gives a record of zeros, not a null pointer.
    if (!LocalTime(time, t)) {
        *record = KS_TIME_RECORD{};
        return record;
    }
    *record = KS_TIME_RECORD{t.tm_sec, t.tm_min, t.tm_hour, t.tm_mday, t.tm_mon, t.tm_year, t.tm_wday, t.tm_yday};
    return record;
}

// Reads the record as local time. Only weekday and yearday are written back; other fields outside
// their usual range count towards the result but stay as the caller set them.
long clock_makevalue(KS_TIME_RECORD* record)
{
    if (record == nullptr)
        return -1;
    // Limits each field to the range of int, so that a wide long does not wrap into some other
    // valid value.
    const auto field = [](long v) { return static_cast<int>(std::clamp<long>(v, INT_MIN, INT_MAX)); };
    std::tm t{};
    t.tm_sec = field(record->seconds);
    t.tm_min = field(record->minutes);
    t.tm_hour = field(record->hours);
    t.tm_mday = field(record->day);
    t.tm_mon = field(record->month);
    t.tm_year = field(record->year);
    // Lets mktime find out whether daylight saving time applies at that date.
    t.tm_isdst = -1;
    // mktime returns -1 for an error but also for the last second before 1970 (UTC). Clearing
    // errno first tells them apart, so weekday and yearday are still filled in for that second.
    errno = 0;
    const std::time_t value = std::mktime(&t);
    if ((value == static_cast<std::time_t>(-1) && errno != 0) || value < INT32_MIN || value > INT32_MAX)
        return -1;
    record->weekday = t.tm_wday;
    record->yearday = t.tm_yday;
    return static_cast<long>(value);
}

KS_STOPWATCH* clock_timeropen(const char* name)
{
    std::vector<KS_STOPWATCH*>& watches = Stopwatches();
    // Stopwatches are not removed from the list, so their pointers stay valid, but after 100 of
    // them the answer is null.
    if (watches.size() >= 100)
        return nullptr;
    auto watch = std::make_unique<KS_STOPWATCH>();
    *watch = KS_STOPWATCH{};
    ksclb::CopyCut(watch->name, sizeof watch->name, name != nullptr ? name : "");
    watches.push_back(watch.release());
    return watches.back();
}

// Clears the times and the count; the name and the place in the table remain.
KS_STOPWATCH* clock_timerreset(KS_STOPWATCH* watch)
{
    if (watch != nullptr) {
        watch->startSeconds = watch->startMilliseconds = watch->totalMilliseconds = 0;
        watch->count = 0;
    }
    return watch;
}

void clock_timerstart(KS_STOPWATCH* watch)
{
    if (watch != nullptr)
        NowSplit(watch->startSeconds, watch->startMilliseconds);
}

void clock_timerstop(KS_STOPWATCH* watch)
{
    if (watch == nullptr)
        return;
    long long seconds = 0, milliseconds = 0;
    NowSplit(seconds, milliseconds);
    // Started at 10 s 900 ms and stopped at 12 s 100 ms: 2000 - 800 adds 1200 ms. Spans add up
    // over repeated starts, and each stop needs a start before it.
    watch->totalMilliseconds += (seconds - watch->startSeconds) * 1000 + (milliseconds - watch->startMilliseconds);
    ++watch->count;
}

// Milliseconds of the completed spans only; one that is still running is not included.
long clock_timerget(KS_STOPWATCH* watch)
{
    return watch != nullptr ? static_cast<long>(watch->totalMilliseconds) : 0;
}

namespace {

// The table of the stopwatches, as clock_timertable writes it.
std::string TimerReport()
{
    std::string report = ksclb::Format("   Zeitmessung vom %s, ", clock_date(0, 0));
    report += ksclb::Format("%s\n\n", clock_time(0, 1));
    const std::vector<KS_STOPWATCH*>& watches = Stopwatches();
    const std::string rule = ksclb::Format("   -%15s-|-%7s-|-%9s\n", "---------------", "-------", "---------");
    if (watches.empty()) {
        report += "keine Timer vorhanden.";
    } else {
        report += ksclb::Format("    %15s | %7s | %9s\n", "   Timername", " Starts", " Sekunden");
        report += rule;
        for (const KS_STOPWATCH* watch : watches) {
            // The total is kept in milliseconds and shown in seconds: 1200 appears as 1.200.
            report += ksclb::Format("    %15s | %7ld | %9.3lf\n", watch->name, watch->count,
                                    static_cast<double>(watch->totalMilliseconds) / 1000.0);
            report += rule;
        }
    }
    return report;
}

} // namespace

int clock_timertable(const char* path, int mode)
{
    if (path == nullptr)
        return -1;
    const std::string report = TimerReport();
    // Opened as every writer opens a file: the path walked once, another user's link refused,
    // only a regular file. The table is appended or written anew only where the file may hold it
    // within the file size limit (`ulimit -f`): EFBIG otherwise, the file as it was, never
    // SIGXFSZ halfway. What no file of any size can hold is refused before the file is opened,
    // so that no file is made where there was none.
    if (const int error = platform::file::CheckFileSizeLimit(report.size())) {
        errno = error;
        return -1;
    }
    // O_TRUNC is left out on purpose: the old contents may go only after the size check below has
    // passed.
    const int flags = O_WRONLY | O_CREAT | (mode == 1 ? O_APPEND : 0);
    platform::file::FileDescriptor fd;
    if (platform::file::OpenFileForWriting(path, flags, fd) != 0)
        return -1;
    struct stat info {};
    if (::fstat(fd.Get(), &info) != 0)
        return -1;
    // When appending, the limit applies to the old contents plus the report; otherwise to the
    // report alone.
    const std::uint64_t size = (mode == 1 ? static_cast<std::uint64_t>(info.st_size) : 0) + report.size();
    if (const int error = platform::file::CheckFileSizeLimit(size)) {
        errno = error;
        return -1;
    }
    if (mode != 1 && ::ftruncate(fd.Get(), 0) != 0)
        return -1;
    // Closing counts as part of the writing, since some errors are reported only then.
    return platform::file::WriteAll(fd.Get(), report) == 0 && fd.Close() == 0 ? 0 : EOF;
}

// ---------------------------------------------------------------------------------------------
// ksTimer

ksTimer::ksTimer(long timeOut, KS_TIMER_FUNCTION function, void* argument)
    : m_timeOut(timeOut), m_function(function), m_argument(argument)
{
    {
        // Entered before the window timer starts, so that ksTimerExecute already knows the object
        // at the first tick.
        const std::lock_guard<std::recursive_mutex> guard(Registry().lock);
        Registry().live.insert(this);
    }
    // With no window and no function of its own, the timer depends on the global function. Without
    // that one either, InitTimer gets a null window and starts nothing.
    UpdateHwndFunction();
    InitTimer(GetHwnd());
}

ksTimer::ksTimer(HWND window, long timeOut, KS_TIMER_FUNCTION function, void* argument)
    : m_timeOut(timeOut), m_function(function), m_argument(argument), m_window(window)
{
    {
        const std::lock_guard<std::recursive_mutex> guard(Registry().lock);
        Registry().live.insert(this);
    }
    // Starts on the given window, but if a global window function is set, a later
    // UpdateHwndFunction replaces that window with its answer.
    InitTimer(window);
}

ksTimer::ksTimer(KS_HWND_FUNCTION hwndFunction, long timeOut, KS_TIMER_FUNCTION function, void* argument)
    : m_timeOut(timeOut), m_function(function), m_argument(argument), m_hwndFunction(hwndFunction)
{
    {
        const std::lock_guard<std::recursive_mutex> guard(Registry().lock);
        Registry().live.insert(this);
    }
    UpdateHwndFunction();
    InitTimer(GetHwnd());
}

ksTimer::~ksTimer()
{
    {
        const std::lock_guard<std::recursive_mutex> guard(Registry().lock);
        // Taken out of the live set first, so that a late ksTimerExecute with this pointer is
        // turned away.
        Registry().live.erase(this);
    }
    if (m_window != nullptr && m_id != 0)
        platform::win::KillTimer(m_window, m_id);
}

void ksTimer::InitTimer(HWND window)
{
    // An id of 0 means that no window timer runs; a time-out of zero or less is thus a way to keep
    // the timer stopped.
    if (window == nullptr || m_timeOut <= 0) {
        m_id = 0;
        return;
    }
    // The time-out is limited before it is narrowed to unsigned, so a very large one does not wrap
    // into a short one.
    m_id = platform::win::SetTimer(window, IdOf(this), static_cast<unsigned>(std::min<long>(m_timeOut, INT32_MAX)));
}

// More than a getter: with a callback set it asks for the window again, which may move a running
// timer to another window.
HWND ksTimer::GetHwnd()
{
    if (m_function != nullptr)
        UpdateHwndFunction();
    return m_window;
}

void ksTimer::UpdateHwndFunction()
{
    const HWND previous = m_window;
    KS_HWND_FUNCTION global = nullptr;
    {
        const std::lock_guard<std::recursive_mutex> guard(Registry().lock);
        global = Registry().hwndFunction;
    }
    // The timer's own function goes before the global one; with neither, the window stays as it
    // is.
    if (m_hwndFunction != nullptr)
        m_window = m_hwndFunction();
    else if (global != nullptr)
        m_window = global();
    // A window timer belongs to its window, so a change of window means ending it on the old one
    // and starting it on the new one.
    if (previous != nullptr && m_window != nullptr && previous != m_window) {
        platform::win::KillTimer(previous, IdOf(this));
        InitTimer(m_window);
    }
}

void ksTimer::SetHwndFunction(KS_HWND_FUNCTION function)
{
    // Takes effect only while the timer has neither a window nor a function, so an existing choice
    // is not overridden.
    if (m_window == nullptr && m_hwndFunction == nullptr)
        m_hwndFunction = function;
}

void ksTimer::ExecuteFunction()
{
    ++m_executions; // counted first: the callback may destroy the timer
    if (m_function != nullptr)
        m_function(m_argument);
}

void ksTimer::ChangeTimeOut(long timeOut)
{
    // Asked for first, because this may itself move the timer. Whatever runs afterwards is ended
    // and started again with the new time-out; zero or less leaves it stopped.
    const HWND window = GetHwnd();
    m_timeOut = timeOut;
    if (window != nullptr && m_id != 0)
        platform::win::KillTimer(window, m_id);
    InitTimer(window);
}

int ksTimerSetWithoutHwnd(long timeOut, KS_TIMER_FUNCTION function, void* argument)
{
    return Enter(std::make_unique<ksTimer>(timeOut, function, argument));
}

int ksTimerSet(KS_HWND_FUNCTION hwndFunction, long timeOut, KS_TIMER_FUNCTION function, void* argument)
{
    return Enter(std::make_unique<ksTimer>(hwndFunction, timeOut, function, argument));
}

int ksTimerDel(int slot)
{
    TimerRegistry& registry = Registry();
    std::unique_ptr<ksTimer> gone;
    {
        const std::lock_guard<std::recursive_mutex> guard(registry.lock);
        // An empty slot and a number outside the table both give -1, so deleting twice does no
        // harm unless the slot was filled again in between.
        if (InSlot(slot) == nullptr)
            return -1;
        gone = std::move(registry.table[static_cast<size_t>(slot)]);
    }
    return 1; // destroyed here, outside the lock
}

int ksTimerExecute(ksTimer* timer)
{
    {
        const std::lock_guard<std::recursive_mutex> guard(Registry().lock);
        if (timer == nullptr || Registry().live.count(timer) == 0)
            return 0;
    }
    // The lock is released by now, so a long callback does not hold up the other timer functions.
    timer->ExecuteFunction();
    return 1;
}

void ksTimerUpdateHwnd(void)
{
    TimerRegistry& registry = Registry();
    // Held during the whole pass, so no timer can leave the table while its window is updated.
    const std::lock_guard<std::recursive_mutex> guard(registry.lock);
    for (const std::unique_ptr<ksTimer>& timer : registry.table) {
        if (timer)
            timer->UpdateHwndFunction();
    }
}

void ksTimerSetHwndFunction(KS_HWND_FUNCTION function)
{
    const std::lock_guard<std::recursive_mutex> guard(Registry().lock);
    // Only stores the function; timers use it the next time they update their window, for instance
    // through ksTimerUpdateHwnd.
    Registry().hwndFunction = function;
}

void ksTimerChangeTimeOut(int slot, long timeOut)
{
    const std::lock_guard<std::recursive_mutex> guard(Registry().lock);
    // An empty or invalid slot is ignored without notice.
    if (ksTimer* timer = InSlot(slot))
        timer->ChangeTimeOut(timeOut);
}
