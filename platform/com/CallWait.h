#pragma once
// The caller's message loop while a server works on its call. A caller of an out-of-process
// server waits in a loop that keeps its windows painted until the answer comes. A server in this
// process works on the caller's own thread, so during long work (a large project being loaded)
// it gives the caller's loop a turn now and then by calling ServerWorking().
//
// The handler belongs to the thread that set it: a server working on another thread does not
// run it.
#include <chrono>
#include <functional>

namespace platform::com {

// The least time between two turns of the caller's loop.
constexpr std::chrono::milliseconds kCallWaitInterval{20};

// What the caller does on a turn (repaint its windows, show that it waits); empty: nothing.
using CallWaitHandler = std::function<void()>;

// Sets this thread's handler and gives the one it replaces.
CallWaitHandler SetCallWaitHandler(CallWaitHandler handler);

// Called by a server during long work: runs this thread's handler when kCallWaitInterval has
// passed since its last turn (or since the handler was set). Costs a clock reading; a call
// from inside the handler does nothing, and what the handler throws stays with the caller's
// loop (the server's work goes on).
void ServerWorking() noexcept;

// A handler for the lifetime of the scope; the one before it comes back at its end.
class CallWaitScope {
public:
    explicit CallWaitScope(CallWaitHandler handler) : m_previous(SetCallWaitHandler(std::move(handler))) {}
    ~CallWaitScope() { SetCallWaitHandler(std::move(m_previous)); }
    CallWaitScope(const CallWaitScope&) = delete;
    CallWaitScope& operator=(const CallWaitScope&) = delete;

private:
    CallWaitHandler m_previous;
};

} // namespace platform::com
