#pragma once
// Files that must not outlive their process, such as the temporary sibling that is to replace a
// file. When a signal that ends the process arrives - SIGTERM, SIGINT (Ctrl+C), SIGHUP (the
// terminal went away), SIGQUIT, SIGPIPE (its output was closed) - a handler removes every file
// registered here and then lets the signal take its course: the action the process had before
// (ending it, or a handler of the program's own) follows. A signal that the process ignores stays
// ignored. The other signals whose default action ends a process (SIGALRM, SIGUSR1, SIGUSR2,
// SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ and the crashes SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT,
// SIGSYS) remove the files as well while they have that default action; the crash handlers of
// CrashSignals remove them before they end the process. SIGKILL cannot be caught: a file that it
// leaves behind is for a later run to remove.
#include <csignal>
#include <string>

namespace platform::win {

class CRemoveOnTermination {
public:
    // Registers the path: it is walked now (platform/file/PathWalk.h, a link of another user
    // refused) and its last name registered in the folder found, as below. The table is fixed
    // (the handler may not allocate): a name beyond its room or length, or a path that cannot
    // be walked, is not registered, and Registered() says so.
    explicit CRemoveOnTermination(const std::string& path);
    // Registers the name (no "/" in it) in the folder that the descriptor holds (a descriptor of
    // its own is kept; AT_FDCWD: the current folder when the signal comes): the file is removed
    // there, wherever the folder's path leads meanwhile.
    CRemoveOnTermination(int folder, const std::string& name);
    // Unregisters the path; the file itself stays.
    ~CRemoveOnTermination();
    CRemoveOnTermination(const CRemoveOnTermination&) = delete;
    CRemoveOnTermination& operator=(const CRemoveOnTermination&) = delete;

    bool Registered() const { return m_slot >= 0; }

private:
    void Register(int folder, const std::string& name);

    int m_slot = -1;
};

// Removes every registered file now. Async-signal-safe: for handlers that end the process.
void RemoveFilesOnTermination() noexcept;

// Holds the signals above but the crashes back from the calling thread while it lives; a signal
// that came meanwhile is delivered when it ends. Only for short steps that cannot block (making a
// file and registering it): a signal must never wait for a read or a write that may not end.
class CHoldTerminationSignals {
public:
    CHoldTerminationSignals();
    ~CHoldTerminationSignals();
    CHoldTerminationSignals(const CHoldTerminationSignals&) = delete;
    CHoldTerminationSignals& operator=(const CHoldTerminationSignals&) = delete;

private:
    sigset_t m_previous;
};

} // namespace platform::win
