/*
 * Keeps the windows, message queues and timers of the process in one State behind one mutex.
 * PostMessage appends to the queue of the thread that made the window; PeekMessage, called on that
 * thread, takes from the front, and DispatchMessage hands the message to the window procedure.
 * Timers put nothing in a queue: PeekMessage makes their message on the spot when nothing posted
 * waits. A HWND is the address of an HWND__ that State owns, and a handle passed in is looked up
 * in the list before it is dereferenced.
 */
#include "platform/win/Window.h"

#include "platform/win/Clock.h"

#include <algorithm>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

struct HWND__ {
    std::string title;
    platform::win::WNDPROC procedure = nullptr;
    std::thread::id thread;
};

namespace platform::win {
namespace {

// `interval` and `due` are in milliseconds, `due` being a point on the MonotonicMilliseconds
// clock.
struct Timer {
    HWND window = nullptr;
    uintptr_t id = 0;
    int64_t interval = 0;
    int64_t due = 0;
};

struct State {
    std::mutex lock;
    std::vector<std::unique_ptr<HWND__>> windows; // in the order they were made
    std::map<std::thread::id, std::deque<MSG>> queues;
    std::vector<Timer> timers;

    // Compares addresses and never reads through `window`, so the handle of a destroyed window may
    // be passed. The caller holds `lock`.
    bool Exists(HWND window) const
    {
        return std::any_of(windows.begin(), windows.end(),
                           [window](const std::unique_ptr<HWND__>& w) { return w.get() == window; });
    }
};

State& GetState()
{
    static State* state = new State; // lives as long as the process: windows outlive static destruction
    return *state;
}

// The first due timer of the calling thread's windows, rescheduled; false when none is due.
bool TakeDueTimer(State& state, MSG& message, bool remove)
{
    const int64_t now = MonotonicMilliseconds();
    const std::thread::id self = std::this_thread::get_id();
    for (Timer& timer : state.timers) {
        // Reading the window's thread needs no Exists check: DestroyEmulatedWindow drops a
        // window's timers under the same lock before it frees the window.
        if (timer.window->thread != self || timer.due > now)
            continue;
        message = MSG{timer.window, WM_TIMER, timer.id, 0};
        // Counted from now and not from the old due time, so missed intervals are not made up:
        // with interval 100, due at 1000 and read at 1350, one message comes out and the next is
        // due at 1450. Without `remove` the timer stays due, and the next call finds it again.
        if (remove)
            timer.due = now + timer.interval;
        return true;
    }
    return false;
}

} // namespace

HWND CreateEmulatedWindow(const std::string& title, WNDPROC procedure)
{
    if (procedure == nullptr)
        return nullptr;
    State& state = GetState();
    const std::lock_guard<std::mutex> guard(state.lock);
    auto window = std::make_unique<HWND__>();
    window->title = title;
    window->procedure = procedure;
    window->thread = std::this_thread::get_id();
    state.windows.push_back(std::move(window));
    return state.windows.back().get();
}

bool DestroyEmulatedWindow(HWND window)
{
    State& state = GetState();
    const std::lock_guard<std::mutex> guard(state.lock);
    auto it = std::find_if(state.windows.begin(), state.windows.end(),
                           [window](const std::unique_ptr<HWND__>& w) { return w.get() == window; });
    if (it == state.windows.end())
        return false;
    // Timers and waiting messages hold the bare pointer, so they have to go before the window is
    // freed.
    std::erase_if(state.timers, [window](const Timer& t) { return t.window == window; });
    for (auto& [thread, queue] : state.queues)
        std::erase_if(queue, [window](const MSG& m) { return m.hwnd == window; });
    state.windows.erase(it);
    return true;
}

bool IsWindow(HWND window)
{
    State& state = GetState();
    const std::lock_guard<std::mutex> guard(state.lock);
    return window != nullptr && state.Exists(window);
}

std::string GetWindowText(HWND window)
{
    State& state = GetState();
    const std::lock_guard<std::mutex> guard(state.lock);
    return window != nullptr && state.Exists(window) ? window->title : std::string();
}

std::vector<HWND> TopLevelWindows()
{
    State& state = GetState();
    const std::lock_guard<std::mutex> guard(state.lock);
    std::vector<HWND> result;
    for (const auto& window : state.windows)
        result.push_back(window.get());
    return result;
}

bool PostMessage(HWND window, unsigned message, uintptr_t wParam, intptr_t lParam)
{
    State& state = GetState();
    const std::lock_guard<std::mutex> guard(state.lock);
    if (window == nullptr || !state.Exists(window))
        return false;
    // The first message posted to a thread creates its queue here.
    state.queues[window->thread].push_back(MSG{window, message, wParam, lParam});
    return true;
}

bool PeekMessage(MSG& message, bool remove)
{
    State& state = GetState();
    const std::lock_guard<std::mutex> guard(state.lock);
    auto queue = state.queues.find(std::this_thread::get_id());
    if (queue != state.queues.end() && !queue->second.empty()) {
        message = queue->second.front();
        if (remove)
            queue->second.pop_front();
        return true;
    }
    return TakeDueTimer(state, message, remove);
}

intptr_t DispatchMessage(const MSG& message)
{
    WNDPROC procedure = nullptr;
    {
        State& state = GetState();
        const std::lock_guard<std::mutex> guard(state.lock);
        if (message.hwnd == nullptr || !state.Exists(message.hwnd))
            return 0;
        procedure = message.hwnd->procedure;
    }
    // Called with the lock released: the mutex is not recursive, and a procedure that posts a
    // message or sets a timer takes it again.
    return procedure(message.hwnd, message.message, message.wParam, message.lParam);
}

uintptr_t SetTimer(HWND window, uintptr_t id, unsigned interval)
{
    State& state = GetState();
    const std::lock_guard<std::mutex> guard(state.lock);
    if (window == nullptr || id == 0 || interval == 0 || !state.Exists(window))
        return 0;
    const int64_t due = MonotonicMilliseconds() + interval;
    // Window and id together name a timer. A second call with the same pair restarts it instead of
    // adding another, so KillTimer has at most one to erase.
    for (Timer& timer : state.timers) {
        if (timer.window == window && timer.id == id) {
            timer.interval = interval;
            timer.due = due;
            return id;
        }
    }
    state.timers.push_back(Timer{window, id, interval, due});
    return id;
}

bool KillTimer(HWND window, uintptr_t id)
{
    State& state = GetState();
    const std::lock_guard<std::mutex> guard(state.lock);
    return std::erase_if(state.timers, [&](const Timer& t) { return t.window == window && t.id == id; }) > 0;
}

} // namespace platform::win
