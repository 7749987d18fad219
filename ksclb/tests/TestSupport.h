#pragma once
// Helpers of the ksclb tests: temporary folders, files, and tests that run in a fresh process.
#include "platform/file/testing/OtherUser.h"

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace ksclb::test {

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& text);
bool FileExists(const std::string& path);

// A temporary folder, removed with everything in it.
class TempDir {
public:
    TempDir();
    explicit TempDir(std::string existing); // adopts a folder (a fresh process's view)
    ~TempDir();
    TempDir(TempDir&& other) noexcept : m_path(std::move(other.m_path)), m_owned(other.m_owned)
    {
        other.m_owned = false;
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& Path() const { return m_path; }
    std::string File(const std::string& name) const { return m_path + "/" + name; }
    std::string Write(const std::string& name, const std::string& text) const;
    std::string Read(const std::string& name) const { return ReadFile(File(name)); }
    std::string MakeDir(const std::string& name) const;

private:
    std::string m_path;
    bool m_owned = true;
};

// Runs the running test again in a new process whose environment is this one's with the given
// changes (nullopt removes a variable). In that process InChild() is true; the test's body does
// its calls there, and the first process checks what they left behind.
using Environment = std::map<std::string, std::optional<std::string>>;
struct ChildResult {
    int exitCode = -1;
    std::string output;
    // The test ran in the child and passed there.
    bool Passed() const { return exitCode == 0 && output.find("[  PASSED  ] 1 test.") != std::string::npos; }
};
ChildResult RunThisTestInChild(const Environment& environment);
// The same, with another program file: a copy of this test program under another name.
ChildResult RunThisTestInChild(const Environment& environment, const std::string& program);
bool InChild();

// The setting of a fresh process of the suite: a registry file whose "ks.ini" value names the
// folder "config" with ks.ksini, InstallDir "install", and XDG folders inside the temporary
// folder. The child finds the folder in KSCLB_TEST_DIR.
class SuiteSetup {
public:
    explicit SuiteSetup(const std::string& ksksini, bool withRegistry = true);
    const TempDir& Dir() const { return m_dir; }
    std::string IniPath() const { return m_dir.File("config/ks.ksini"); }
    std::string LogPath() const { return m_dir.File("config/kslog.txt"); }
    // Sets a value of the suite's registry key in the test registry file.
    void SetRegistryValue(const std::string& name, const std::string& value) const;
    Environment Env() const;
    ChildResult Run() const { return RunThisTestInChild(Env()); }

private:
    TempDir m_dir;
};

// The folder of the test in a child process.
std::string ChildDir();

// Runs fn(argument) in a forked process as the user "nobody" when this process runs as root
// (else as this user): RunAsNobody of platform/file/testing/OtherUser.h.
int RunAsOtherUser(int (*fn)(const std::string&), const std::string& argument);
using platform::file::testing::IsRoot;

// Runs fn in a forked process whose address space is limited to 1.5 GB (not under
// AddressSanitizer, whose shadow memory needs more) and which is ended after 20 seconds: the
// process's exit code, or -1 when it ended by a signal (an abort, a hang).
int RunWithMemoryLimit(const std::function<int()>& fn);

// Names in dir that no reader may load as a file: a named pipe, a folder, /dev/zero and a
// sparse file of 3 GB (which takes no room on the disk).
std::vector<std::string> NoRegularFiles(const TempDir& dir);

} // namespace ksclb::test
