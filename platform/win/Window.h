#pragma once
// Emulated windows, the message queue of each thread and window timers, in place of the
// window manager's services that the base library relies on: a window has a title, a window
// procedure and the thread that made it; messages posted to it wait in that thread's queue until
// the thread reads them. A timer belongs to a window: when the thread reads its queue and the
// timer is due, one WM_TIMER (wParam = the timer's id) is handed out and the timer is due again
// one interval later. Only windows of this process exist here.
#include <cstdint>
#include <string>
#include <vector>

struct HWND__;
using HWND = HWND__*;

namespace platform::win {

using WNDPROC = intptr_t (*)(HWND window, unsigned message, uintptr_t wParam, intptr_t lParam);

constexpr unsigned WM_TIMER = 0x0113;
constexpr unsigned WM_USER = 0x0400;

struct MSG {
    HWND hwnd = nullptr;
    unsigned message = 0;
    uintptr_t wParam = 0;
    intptr_t lParam = 0;
};

// A top-level window of the calling thread; null without a procedure.
HWND CreateEmulatedWindow(const std::string& title, WNDPROC procedure);
// Destroys the window and its timers; its waiting messages are dropped. False for no window.
bool DestroyEmulatedWindow(HWND window);
bool IsWindow(HWND window);
std::string GetWindowText(HWND window);
// The top-level windows in the order they were made.
std::vector<HWND> TopLevelWindows();

// Posts a message to the queue of the window's thread; false for no window.
bool PostMessage(HWND window, unsigned message, uintptr_t wParam, intptr_t lParam);
// The next message of the calling thread's queue (posted ones first, then a due timer); with
// remove false the message stays. False when there is none.
bool PeekMessage(MSG& message, bool remove);
// Calls the window procedure of the message's window; 0 when the window is gone.
intptr_t DispatchMessage(const MSG& message);

// Starts (or restarts with the new interval) the timer `id` of the window; returns id, or 0
// without a window, with id 0 or with interval 0.
uintptr_t SetTimer(HWND window, uintptr_t id, unsigned interval);
// Stops the timer; false when it was not running.
bool KillTimer(HWND window, uintptr_t id);

} // namespace platform::win
