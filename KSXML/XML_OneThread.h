#pragma once
// The guard of every operation of this library on a document (see XML_Limits.h).
#include <atomic>
#include <thread>

namespace XML_Guard {

// Which thread uses one document now. A document serves one thread at a time: every operation
// on it, through any interface (handles, lists, the utilities object, the flat interface), holds
// its mark while it runs, and a second thread that enters while the first is inside ends the
// process with a report, before it can touch what the first one uses. One thread may enter again
// while it is inside (an operation that calls another). Documents on different threads do not
// meet here.
class UseMark {
public:
    void enter()
    {
        const std::thread::id self = std::this_thread::get_id();
        if (m_user.load(std::memory_order_relaxed) != self)
            take(self);
        ++m_entries;
    }
    void leave()
    {
        if (--m_entries == 0)
            m_user.store(std::thread::id{}, std::memory_order_release);
    }

private:
    void take(std::thread::id self);

    std::atomic<std::thread::id> m_user{};
    unsigned m_entries = 0; // changed by the user only
};

// Holds a document's mark for the time of one operation (nothing without a mark).
class OneThread {
public:
    explicit OneThread(UseMark* mark) : m_mark(mark)
    {
        if (m_mark)
            m_mark->enter();
    }
    ~OneThread()
    {
        if (m_mark)
            m_mark->leave();
    }
    OneThread(const OneThread&) = delete;
    OneThread& operator=(const OneThread&) = delete;

private:
    UseMark* m_mark;
};

// Ends the process with the report of two threads on one document.
[[noreturn]] void TwoThreads();

} // namespace XML_Guard
