/*
 * Gives the tests temporary folders, plain file access and ways to run code in another process.
 * SuiteSetup builds a folder tree with a registry file, and its environment points a child at
 * them. The child is this program started again with a filter for the running test; its output
 * comes back through a pipe, together with its exit code. A marker in the environment tells the
 * two processes apart, so a test asks InChild() before it chooses its half. Other helpers run a
 * single function in a separate process, under another user or a memory limit.
 */
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace ksclb::test {
namespace fs = std::filesystem;

// A file that cannot be opened gives an empty text, the same as an empty file; use FileExists to
// tell them apart.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void WriteFile(const std::string& path, const std::string& text)
{
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

bool FileExists(const std::string& path)
{
    // Looks at the name itself without following a link, so a dangling link counts as existing. An
    // error in the lookup counts as absent and does not throw.
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

TempDir::TempDir()
{
    // mkdtemp replaces the six X in place, so it needs a writable string and leaves the final name
    // in it.
    std::string pattern = (fs::temp_directory_path() / "ksclb_XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("mkdtemp failed");
    m_path = pattern;
}

// An adopted folder is not owned: the child's object must not delete what the parent still wants
// to check.
TempDir::TempDir(std::string existing) : m_path(std::move(existing)), m_owned(false) {}

TempDir::~TempDir()
{
    if (!m_owned)
        return;
    std::error_code ec;
    // A test may have taken rights from the folder, and without them its entries could not be
    // removed. The error codes keep the destructor from throwing.
    fs::permissions(m_path, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(m_path, ec);
}

std::string TempDir::Write(const std::string& name, const std::string& text) const
{
    WriteFile(File(name), text);
    return File(name);
}

std::string TempDir::MakeDir(const std::string& name) const
{
    fs::create_directories(File(name));
    return File(name);
}

bool InChild()
{
    const char* value = std::getenv("KSCLB_TEST_CHILD");
    return value != nullptr && std::strcmp(value, "1") == 0;
}

ChildResult RunThisTestInChild(const Environment& environment)
{
    // The link names the running program whatever its path or the current folder.
    return RunThisTestInChild(environment, "/proc/self/exe");
}

ChildResult RunThisTestInChild(const Environment& environment, const std::string& program)
{
    // Only set while a test runs, so this must be called from inside a test's body.
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string filter =
        std::string("--gtest_filter=") + info->test_suite_name() + "." + info->name();

    // A map holds one value per name, so a change replaces the inherited entry instead of standing
    // beside it.
    std::map<std::string, std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        const size_t equals = entry.find('=');
        if (equals != std::string::npos)
            env[entry.substr(0, equals)] = entry.substr(equals + 1);
    }
    for (const auto& [name, value] : environment) {
        if (value)
            env[name] = *value;
        else
            env.erase(name);
    }
    // Set after the caller's changes, which therefore cannot remove the marker; without it the
    // child would take the parent's half and start children of its own.
    env.insert_or_assign(std::string("KSCLB_TEST_CHILD"), std::string(1, '1'));
    std::vector<std::string> entries;
    for (const auto& [name, value] : env)
        entries.push_back(name + "=" + value);
    // These pointers lead into the strings of `entries`, which must stay unchanged until execve
    // has used them.
    std::vector<char*> envp;
    for (std::string& entry : entries)
        envp.push_back(entry.data());
    envp.push_back(nullptr);

    int pipeFds[2];
    ChildResult result;
    if (::pipe(pipeFds) != 0)
        return result;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(pipeFds[1], 1);
        ::dup2(pipeFds[1], 2);
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
        std::string self = program;
        std::string filterArg = filter;
        char* argv[] = {self.data(), filterArg.data(), nullptr};
        ::execve(program.c_str(), argv, envp.data());
        ::_exit(127);
    }
    ::close(pipeFds[1]);
    char buffer[4096];
    ssize_t n;
    // Reads to the end before waiting: a child that fills the pipe would block for ever if the
    // parent waited first. The end only comes because the parent has closed its own writing side.
    while ((n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR)) {
        if (n > 0)
            result.output.append(buffer, static_cast<size_t>(n));
    }
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A signal is reported as 128 plus its number, so an abort (6) gives 134. An exit code of 127
    // can mean that the program could not be started.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

namespace {
constexpr const char* kSuiteKey = "HKEY_CLASSES_ROOT\\Software\\ks Orvel Software GmbH\\ks Tessal\\2013";

// Registry files escape backslashes and quotes inside a quoted text: C:\a is written as "C:\\a".
std::string Quote(const std::string& text)
{
    std::string out = "\"";
    for (char c : text) {
        if (c == '\\' || c == '"')
            out += '\\';
        out += c;
    }
    return out + "\"";
}
} // namespace

SuiteSetup::SuiteSetup(const std::string& ksksini, bool withRegistry)
{
    m_dir.MakeDir("install");
    m_dir.MakeDir("config");
    m_dir.MakeDir("xdg/config");
    m_dir.MakeDir("xdg/data");
    m_dir.MakeDir("xdg/common");
    // The header and the key come first, because SetRegistryValue only appends lines that belong
    // to the last key. Without the registry values the key is there but empty.
    m_dir.Write("registry.reg", "Windows Registry Editor Version 5.00\n\n[" + std::string(kSuiteKey) + "]\n");
    if (withRegistry) {
        SetRegistryValue("ks.ini", m_dir.File("config"));
        SetRegistryValue("InstallDir", m_dir.File("install"));
    }
    m_dir.Write("config/ks.ksini", ksksini);
}

void SuiteSetup::SetRegistryValue(const std::string& name, const std::string& value) const
{
    std::string text = m_dir.Read("registry.reg");
    text += Quote(name) + "=" + Quote(value) + "\n";
    m_dir.Write("registry.reg", text);
}

Environment SuiteSetup::Env() const
{
    // The home and XDG folders lead into the temporary folder, so that the child works there and
    // not in the user's own. The null value removes an inherited KS_DEBUG_OUTPUT.
    return {
        {"KS_REGISTRY_FILE", m_dir.File("registry.reg")},
        {"KSCLB_TEST_DIR", m_dir.Path()},
        {"HOME", m_dir.Path()},
        {"XDG_CONFIG_HOME", m_dir.File("xdg/config")},
        {"XDG_DATA_HOME", m_dir.File("xdg/data")},
        {"KS_COMMON_APPDATA", m_dir.File("xdg/common")},
        {"KS_DEBUG_OUTPUT", std::nullopt},
    };
}

std::string ChildDir()
{
    const char* dir = std::getenv("KSCLB_TEST_DIR");
    return dir != nullptr ? dir : "";
}

int RunAsOtherUser(int (*fn)(const std::string&), const std::string& argument)
{
    return platform::file::testing::RunAsNobody([&] { return fn(argument); });
}

int RunWithMemoryLimit(const std::function<int()>& fn)
{
    std::fflush(nullptr); // nothing buffered is written twice
    const pid_t pid = ::fork();
    if (pid < 0)
        return -1;
    if (pid == 0) {
        ::alarm(20);
#if !defined(__SANITIZE_ADDRESS__)
        // 1,536,000,000 bytes, as soft and hard limit alike. If it cannot be set, the child ends
        // with 125 before fn runs.
        const rlimit limit{1500000ul * 1024, 1500000ul * 1024};
        if (::setrlimit(RLIMIT_AS, &limit) != 0)
            ::_exit(125);
#endif
        ::_exit(fn());
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::vector<std::string> NoRegularFiles(const TempDir& dir)
{
    const std::string pipe = dir.File("pipe.ini");
    const std::string huge = dir.File("huge.ini");
    // Truncating upwards gives the file its size without writing data. The ll is needed because 3
    // << 30 does not fit an int. A failure is recorded, but the names are still returned.
    if (::mkfifo(pipe.c_str(), 0600) != 0 || ::truncate(dir.Write("huge.ini", "").c_str(), 3ll << 30) != 0)
        ADD_FAILURE() << "cannot make the pipe or the sparse file: " << std::strerror(errno);
    return {pipe, dir.MakeDir("folder.ini"), "/dev/zero", huge};
}

} // namespace ksclb::test
