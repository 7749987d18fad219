#pragma once
// Starting programs as separate processes. (The running program's own path: ModulePath.h.)
//
// A started process inherits standard input, output and error and nothing else (but for the one
// descriptor that a caller passes on by name): every other descriptor of the starting process is
// closed in the child, whether or not it was opened with close-on-exec. The start never waits for the new process.
#include <string>
#include <sys/types.h>
#include <vector>

namespace platform::win {

struct ProcessStart {
    pid_t pid = -1; // the new process, -1 when it could not be started
    int error = 0;  // errno of the failed start (ENOENT, EACCES ...), 0 on success

    explicit operator bool() const { return pid > 0; }
};

// Starts `path` with the argument vector `args` (args[0] is the name the program sees; an empty
// vector passes the path itself). The path is used as it stands: no search along PATH and no
// splitting at blanks. The environment and the current folder are the caller's.
// passOn: a descriptor of the caller that the new process gets as descriptor 3 (-1: none).
ProcessStart StartProcess(const std::string& path, const std::vector<std::string>& args, int passOn = -1);

// The program of a command: a name without '/' is looked for along PATH (the name itself when
// no folder of PATH has it); a name with '/' is the path.
std::string FindProgram(const std::string& name);

// The folder part of a path: everything before the last '/' (the root stays "/"); a path
// without '/' is returned unchanged.
std::string RemoveFileSpec(const std::string& path);

} // namespace platform::win
