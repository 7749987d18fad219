#pragma once
// For tests: several processes that do their work at the same time, for races between writers
// of one file that a fixed number of rounds brings out.
#include <functional>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace platform::win::testing {

// Runs work(0) ... work(processes - 1), each in a process of its own; all of them start when
// every process exists. True when every work returned true.
inline bool RunInProcesses(int processes, const std::function<bool(int)>& work)
{
    int gate[2];
    if (::pipe(gate) != 0)
        return false;
    std::vector<pid_t> children;
    for (int i = 0; i < processes; ++i) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::close(gate[1]);
            char c;
            (void)!::read(gate[0], &c, 1); // the end of the pipe opens the gate
            ::_exit(work(i) ? 0 : 1);
        }
        if (pid > 0)
            children.push_back(pid);
    }
    ::close(gate[0]);
    ::close(gate[1]);
    bool passed = static_cast<int>(children.size()) == processes;
    for (const pid_t pid : children) {
        int status = 0;
        passed = ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0 && passed;
    }
    return passed;
}

} // namespace platform::win::testing
