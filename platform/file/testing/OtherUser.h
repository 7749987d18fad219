#pragma once
// For tests: the second user of the machine, "nobody", as root's tests make it - a forked process
// that gives up root's rights (its supplementary groups, its group and its user) and does its
// work there, once, or round after round for a fixed number of rounds while the test's own
// process works at the same time (the races of another user against root's writers).
#include <functional>
#include <string>
#include <sys/types.h>

namespace platform::file::testing {

// The user "nobody" and its group, from the user database (65534 where it has no such user).
uid_t NobodyUser();
gid_t NobodyGroup();

bool IsRoot();

// Makes this process the user nobody: no supplementary groups, and nobody's group and user as
// real, effective and saved ids. True when it worked (only root can).
bool BecomeNobody();

// The exit code of a child that could not become nobody.
constexpr int kCannotBecomeNobody = 100;

// Runs `body` in a forked process, as the user nobody when this process is root (else as this
// user): `body`'s result as the process's exit code, kCannotBecomeNobody when the rights could
// not be given up, -1 when the process did not end normally (a signal, a crash).
int RunAsNobody(const std::function<int()>& body);

// The other user at work beside the test: a forked process as nobody (as RunAsNobody) that runs
// round(0), round(1) ... round(rounds - 1). It runs when the constructor returns; Finish() (or
// the destructor) waits for its last round.
class OtherUser {
public:
    OtherUser(int rounds, const std::function<void(int)>& round);
    ~OtherUser() { Finish(); }
    OtherUser(const OtherUser&) = delete;
    OtherUser& operator=(const OtherUser&) = delete;

    // Whether the process runs as the other user.
    bool Started() const { return m_started; }
    // Waits for the last round: 0, kCannotBecomeNobody, or -1 (not started, a signal).
    int Finish();

private:
    pid_t m_pid = -1;
    bool m_started = false;
};

// Gives `path` and everything below it (links as links) to nobody and nobody's group.
void GiveTreeToNobody(const std::string& path);

} // namespace platform::file::testing
