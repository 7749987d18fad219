/*
 * Forks children that give up root's rights, run a test's callback and report through their exit
 * code. Nobody's ids are looked up before each fork, so that the child uses the cached values. For
 * work beside the test, a pipe tells the parent when the child is ready.
 */
#include "platform/file/testing/OtherUser.h"

#include "platform/win/tests/ProcessTestSupport.h"

#include <cstdio>
#include <filesystem>
#include <grp.h>
#include <pwd.h>
#include <unistd.h>

namespace platform::file::testing {

namespace {

struct Ids {
    uid_t user = 65534;
    gid_t group = 65534;
};

const Ids& Nobody()
{
    static const Ids ids = [] {
        Ids found;
        if (const passwd* entry = ::getpwnam("nobody")) {
            found.user = entry->pw_uid;
            found.group = entry->pw_gid;
        }
        return found;
    }();
    return ids;
}

// Forks with nothing buffered that the child could write a second time.
pid_t Fork()
{
    std::fflush(nullptr);
    return ::fork();
}

// In a forked child: gives up root's rights when it has them.
bool BecomeOtherUser()
{
    return !IsRoot() || BecomeNobody();
}

} // namespace

uid_t NobodyUser()
{
    return Nobody().user;
}

gid_t NobodyGroup()
{
    return Nobody().group;
}

bool IsRoot()
{
    return ::geteuid() == 0;
}

bool BecomeNobody()
{
    const uid_t user = NobodyUser();
    const gid_t group = NobodyGroup();
    // The user goes last: without root's user id the process may no longer change its groups.
    return ::setgroups(0, nullptr) == 0 && ::setresgid(group, group, group) == 0 &&
           ::setresuid(user, user, user) == 0;
}

int RunAsNobody(const std::function<int()>& body)
{
    Nobody(); // looked up once, before the fork
    const pid_t child = Fork();
    if (child < 0)
        return -1;
    if (child == 0)
        ::_exit(BecomeOtherUser() ? body() : kCannotBecomeNobody);
    return ks_test::WaitForExit(child);
}

OtherUser::OtherUser(int rounds, const std::function<void(int)>& round)
{
    int ready[2];
    if (::pipe(ready) != 0)
        return;
    Nobody();
    m_pid = Fork();
    if (m_pid == 0) {
        ::close(ready[0]);
        if (!BecomeOtherUser())
            ::_exit(kCannotBecomeNobody);
        if (::write(ready[1], "x", 1) != 1)
            ::_exit(kCannotBecomeNobody + 1);
        for (int i = 0; i < rounds; ++i)
            round(i);
        ::_exit(0);
    }
    ::close(ready[1]);
    char go = 0;
    // The parent has closed its own write end, so a child that exits before sending its byte makes
    // this read return 0 instead of blocking.
    m_started = m_pid > 0 && ::read(ready[0], &go, 1) == 1;
    ::close(ready[0]);
}

int OtherUser::Finish()
{
    if (m_pid <= 0)
        return -1;
    const int code = ks_test::WaitForExit(m_pid);
    // A later call, such as the destructor's after an explicit Finish(), then returns -1 instead
    // of waiting for a process already collected.
    m_pid = -1;
    return code;
}

void GiveTreeToNobody(const std::string& path)
{
    namespace fs = std::filesystem;
    ::lchown(path.c_str(), NobodyUser(), NobodyGroup());
    std::error_code ignored;
    // Links met on the way are changed but not entered. For a plain file the iterator reports an
    // error and the loop is skipped.
    for (auto it = fs::recursive_directory_iterator(path, ignored); !ignored && it != fs::recursive_directory_iterator();
         it.increment(ignored))
        ::lchown(it->path().c_str(), NobodyUser(), NobodyGroup());
}

} // namespace platform::file::testing
