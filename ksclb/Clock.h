#pragma once
/* Time (clock_): the current time, date and time texts, broken-down time, named stopwatches with
 * a report file; and window timers (ksTimer) with a table of up to 100 of them. */
#include "ksclb/KsApi.h"

#include <stdint.h>

struct HWND__;
typedef struct HWND__* HWND;

/* Broken-down local time: month 0-11, years since 1900, weekday 0 = Sunday. */
typedef struct KS_TIME_RECORD {
    long seconds;
    long minutes;
    long hours;
    long day;
    long month;
    long year;
    long weekday;
    long yearday;
} KS_TIME_RECORD;

typedef struct KS_STOPWATCH {
    char name[80];
    long long startSeconds;
    long long startMilliseconds;
    long long totalMilliseconds;
    long count;
} KS_STOPWATCH;

KSCLB_API long long clock_value(void);
/* Date formats: 0 "dd.mm.yy", 1 "dd. Monat yyyy" (any other), 2 and 3 the locale's short and
 * long date. Time formats: 0 "hh:mm", 1 "hh:mm:ss" (any other), 2 and 3 the locale's time
 * without and with seconds. Time 0: now. "???" when the time cannot be converted. The text lies
 * in a buffer of each function that the next call overwrites. */
KSCLB_API const char* clock_date(long long time, int format);
KSCLB_API const char* clock_time(long long time, int format);
KSCLB_API KS_TIME_RECORD* clock_makestruct(long time, KS_TIME_RECORD* record);
/* -1 when the time does not fit 32 bits. */
KSCLB_API long clock_makevalue(KS_TIME_RECORD* record);

KSCLB_API KS_STOPWATCH* clock_timeropen(const char* name);
KSCLB_API KS_STOPWATCH* clock_timerreset(KS_STOPWATCH* watch);
KSCLB_API void clock_timerstart(KS_STOPWATCH* watch);
KSCLB_API void clock_timerstop(KS_STOPWATCH* watch);
KSCLB_API long clock_timerget(KS_STOPWATCH* watch);
/* The report of all stopwatches; mode 1 appends. 0, -1 (file not opened, or the report would pass
 * the file size limit: errno EFBIG, the file as it was), EOF (write or close failed). */
KSCLB_API int clock_timertable(const char* path, int mode);

typedef void (*KS_TIMER_FUNCTION)(void* argument);
typedef HWND (*KS_HWND_FUNCTION)(void);

#ifdef __cplusplus
/* A window timer: the window's procedure receives WM_TIMER with the timer's address as id and
 * hands it to ksTimerExecute. Not copyable: two objects would stop the same timer. */
class KSCLB_CXX_API ksTimer {
public:
    ksTimer(long timeOut, KS_TIMER_FUNCTION function, void* argument);
    ksTimer(HWND window, long timeOut, KS_TIMER_FUNCTION function, void* argument);
    ksTimer(KS_HWND_FUNCTION hwndFunction, long timeOut, KS_TIMER_FUNCTION function, void* argument);
    ~ksTimer();
    ksTimer(const ksTimer&) = delete;
    ksTimer& operator=(const ksTimer&) = delete;

    void InitTimer(HWND window);
    HWND GetHwnd();
    void UpdateHwndFunction();
    void SetHwndFunction(KS_HWND_FUNCTION function);
    void ExecuteFunction();
    void ChangeTimeOut(long timeOut);
    long Executions() const { return m_executions; }

private:
    uintptr_t m_id = 0;
    long m_timeOut = 0;
    KS_TIMER_FUNCTION m_function = nullptr;
    void* m_argument = nullptr;
    long m_executions = 0;
    HWND m_window = nullptr;
    KS_HWND_FUNCTION m_hwndFunction = nullptr;
};
#else
typedef struct ksTimer ksTimer;
#endif

/* The timer table (slots 0-99). */
KSCLB_API int ksTimerSetWithoutHwnd(long timeOut, KS_TIMER_FUNCTION function, void* argument);
KSCLB_API int ksTimerSet(KS_HWND_FUNCTION hwndFunction, long timeOut, KS_TIMER_FUNCTION function,
                         void* argument);
KSCLB_API int ksTimerDel(int slot);
/* Runs the timer when it still exists: 1, else 0. */
KSCLB_API int ksTimerExecute(ksTimer* timer);
KSCLB_API void ksTimerUpdateHwnd(void);
KSCLB_API void ksTimerSetHwndFunction(KS_HWND_FUNCTION function);
KSCLB_API void ksTimerChangeTimeOut(int slot, long timeOut);
