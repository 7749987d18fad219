#pragma once
// The mark that one instance of a program runs: an exclusive lock (flock) on a file in the
// user's runtime folder. The kernel drops the lock when the holding process ends in any way, so
// a program that was killed never blocks the next start.
//
// Runtime folder: $XDG_RUNTIME_DIR when it names a folder, else /tmp/ks-runtime-<uid> (created
// with mode 0700 and used only when it belongs to the user and no one else can write it).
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
    // True when this object holds the mark. False when another holds it, and also when the lock
    // file could not be made at all (then the program runs without the mark).
    bool Held() const { return m_fd >= 0 && !m_alreadyRunning; }
    const std::string& LockPath() const { return m_path; }

private:
    std::string m_path;
    int m_fd = -1;
    bool m_alreadyRunning = false;
};

// The user's runtime folder as described above; empty when none can be had.
std::string GetRuntimeFolder();

} // namespace platform::win
