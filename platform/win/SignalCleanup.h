#pragma once
// Files that must not outlive their process, such as the temporary sibling that is to replace a
// file. When SIGTERM or SIGINT ends the process (kill, Ctrl+C), a handler removes every file
// registered here and then lets the signal take its course: the action the process had before
// (ending it, or a handler of the program's own) follows. A signal that the process ignores stays
// ignored.
//
// Files made by a library under names of its own cannot be registered: a step that makes such
// a file holds the two signals back (CHoldTerminationSignals) until it has renamed or removed it.
#include <csignal>
#include <string>

namespace platform::win {

class CRemoveOnTermination {
public:
    // Registers the path. The table is fixed (the handler may not allocate): a path beyond its
    // room or length is not registered, and Registered() says so.
    explicit CRemoveOnTermination(const std::string& path);
    // Unregisters the path; the file itself stays.
    ~CRemoveOnTermination();
    CRemoveOnTermination(const CRemoveOnTermination&) = delete;
    CRemoveOnTermination& operator=(const CRemoveOnTermination&) = delete;

    bool Registered() const { return m_slot >= 0; }

private:
    int m_slot = -1;
};

// Holds SIGTERM and SIGINT back from the calling thread while it lives; a signal that came
// meanwhile is delivered when it ends.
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
