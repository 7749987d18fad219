#pragma once
// The mark that one instance of a program runs: an exclusive lock (flock) on a file in the
// user's runtime folder. The kernel drops the lock when the holding process ends in any way, so
// a program that was killed never blocks the next start.
//
// Runtime folder: $XDG_RUNTIME_DIR when it names a folder, else /tmp/ks-runtime-<uid> (created
// with mode 0700). Either is used only when it belongs to the user and no one else can write it:
// a folder that another user owns or may write could hold a lock that keeps this user's program
// from starting, or let that user take the lock away. Such a folder is refused - never passed
// over in silence - and the refusal says why; the program decides what to do without the mark.
#include <string>
#include <string_view>

namespace platform::win {

class SingleInstance {
public:
    // Takes the mark named `name` (the lock file is "<runtime folder>/<name>.lock").
    explicit SingleInstance(std::string_view name);
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // True when another process (or another SingleInstance of this one) holds the mark.
    bool AlreadyRunning() const { return m_alreadyRunning; }
    // True when this object holds the mark. False when another holds it, when the runtime
    // folder was refused, and when the lock file could not be made at all.
    bool Held() const { return m_fd >= 0 && !m_alreadyRunning; }
    // Why the runtime folder was refused (a sentence naming it); empty when it was not.
    const std::string& Refusal() const { return m_refusal; }
    const std::string& LockPath() const { return m_path; }

private:
    std::string m_path;
    std::string m_refusal;
    int m_fd = -1;
    bool m_alreadyRunning = false;
};

// The user's runtime folder as described above; empty when none can be had, and then
// `refusal`, when given, says why a folder was refused (it stays empty when none was).
std::string GetRuntimeFolder(std::string* refusal = nullptr);

} // namespace platform::win
