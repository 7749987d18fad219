/*
 * Starts programs through posix_spawn with a controlled set of descriptors, and finds a command's
 * file along PATH. StartProcess first collects the descriptor steps for the child, then builds the
 * argument vector, then spawns; a failure at any step returns its error number with pid still -1.
 * FindProgram is separate: StartProcess does not call it, so a caller with a bare command name
 * resolves it first.
 */
#include "platform/win/Process.h"

#include "platform/file/Descriptor.h"
#include "platform/file/PathWalk.h"
#include "platform/file/TrustedPath.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

extern char** environ;

namespace platform::win {
namespace {

// posix_spawn's file actions as a scoped resource.
class SpawnActions {
public:
    // The destructor may destroy only what init has set up, so the outcome is remembered.
    SpawnActions() { m_ok = posix_spawn_file_actions_init(&m_actions) == 0; }
    ~SpawnActions()
    {
        if (m_ok)
            posix_spawn_file_actions_destroy(&m_actions);
    }
    SpawnActions(const SpawnActions&) = delete;
    SpawnActions& operator=(const SpawnActions&) = delete;

    bool Ok() const { return m_ok; }
    posix_spawn_file_actions_t* Get() { return &m_actions; }

private:
    posix_spawn_file_actions_t m_actions{};
    bool m_ok = false;
};

} // namespace

ProcessStart StartProcess(const std::string& path, const std::vector<std::string>& args, int passOn)
{
    constexpr int kPassedOn = 3;
    ProcessStart result;
    SpawnActions actions;
    if (!actions.Ok()) {
        result.error = ENOMEM;
        return result;
    }
    // Nothing but the three standard streams (and the descriptor passed on) reaches the child.
    if (passOn >= 0 && passOn < kPassedOn) {
        // 0 to 2 are the standard streams, which the child inherits anyway; a negative number
        // means that nothing is passed on.
        result.error = EINVAL;
        return result;
    }
    // dup2 onto its own number would keep close-on-exec: a descriptor 3 is passed from a copy.
    const int copy = passOn == kPassedOn ? ::fcntl(passOn, F_DUPFD_CLOEXEC, kPassedOn + 1) : -1;
    const platform::file::FileDescriptor closeCopy(copy);
    if (passOn == kPassedOn) {
        if (copy < 0) {
            result.error = errno;
            return result;
        }
        passOn = copy;
    }
    if (passOn >= 0) {
        if (const int rc = posix_spawn_file_actions_adddup2(actions.Get(), passOn, kPassedOn); rc != 0) {
            result.error = rc;
            return result;
        }
    }
    // The child runs the actions in the order they were added, so the dup2 must come before this
    // one. With passOn 7, 7 is duplicated to 3, then 4 and up are closed; the other way round, 7
    // would be gone before it was copied.
    if (const int rc = posix_spawn_file_actions_addclosefrom_np(actions.Get(), passOn >= 0 ? kPassedOn + 1 : 3);
        rc != 0) {
        result.error = rc;
        return result;
    }

    // argv points into these strings, so they must stay unchanged until posix_spawn returns.
    std::vector<std::string> argStrings = args.empty() ? std::vector<std::string>{path} : args;
    std::vector<char*> argv;
    argv.reserve(argStrings.size() + 1);
    for (std::string& arg : argStrings)
        argv.push_back(arg.data());
    argv.push_back(nullptr);

    pid_t pid = -1;
    // posix_spawn returns the error number instead of setting errno, and pid is unspecified after
    // a failure, so it is copied to the result only on success.
    const int rc = posix_spawn(&pid, path.c_str(), actions.Get(), nullptr, argv.data(), environ);
    if (rc != 0) {
        result.error = rc;
        return result;
    }
    result.pid = pid;
    return result;
}

std::string RemoveFileSpec(const std::string& path)
{
    // A bare name is kept as it stands, as the Windows call keeps it.
    return path.find('/') == std::string::npos ? path : platform::file::FolderOfPath(path);
}

std::string FindProgram(const std::string& name)
{
    if (name.find('/') != std::string::npos)
        return name;
    const char* path = std::getenv("PATH");
    const std::string list = path != nullptr ? path : "/usr/bin:/bin";
    size_t start = 0;
    // "<=" lets a trailing colon count as an empty last entry: "/bin:" has size 5, and the second
    // round starts at 5 and gives ".". A PATH that is set but empty gives the single entry "."
    // too.
    while (start <= list.size()) {
        size_t end = list.find(':', start);
        if (end == std::string::npos)
            end = list.size();
        const std::string folder = end > start ? list.substr(start, end - start) : ".";
        const std::string candidate = folder + "/" + name;
        // A program that another user placed would run with this user's rights.
        if (platform::file::WhyNotTrusted(candidate).empty() && ::access(candidate.c_str(), X_OK) == 0)
            return candidate;
        start = end + 1;
    }
    return name;
}

} // namespace platform::win
