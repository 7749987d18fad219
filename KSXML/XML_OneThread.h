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
//
// The mark stays with the thread that used the document last, so that the same thread enters
// again without an atomic instruction (a loop over a list enters once per item): it notes its
// entry and then checks that the mark is still its own. A thread that takes the mark over
// makes it its own first and then, past a barrier that every thread of the process passes
// (membarrier), checks that the last user is not inside: of two threads that enter at once,
// one always sees the other.
class UseMark {
public:
    void enter()
    {
        const std::thread::id self = std::this_thread::get_id();
        if (m_user.load(std::memory_order_relaxed) != self) {
            take(self);
            return;
        }
        m_entries.store(m_entries.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
        confirm(self);
    }
    void leave() { m_entries.store(m_entries.load(std::memory_order_relaxed) - 1, std::memory_order_release); }

private:
    // Takes the mark from the thread that had it (or from none), entering once.
    void take(std::thread::id self);
    // After an entry of the mark's own thread: the mark must still be its own.
    void confirm(std::thread::id self)
    {
        FenceOfTheUser();
        if (m_user.load(std::memory_order_relaxed) != self)
            lost();
    }
    [[noreturn]] static void lost();
    // The barrier of the mark's own thread between noting its entry and checking the mark: none
    // but the compiler's where the taker's barrier reaches every thread, else a full one.
    static void FenceOfTheUser()
    {
        if (s_takerReachesAll.load(std::memory_order_relaxed))
            std::atomic_signal_fence(std::memory_order_seq_cst);
        else
            std::atomic_thread_fence(std::memory_order_seq_cst);
    }

    static constinit inline std::atomic<bool> s_takerReachesAll{false};
    std::atomic<std::thread::id> m_user{};
    std::atomic<unsigned> m_entries{0}; // changed by the mark's thread only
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
