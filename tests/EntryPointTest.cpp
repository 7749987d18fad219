// The entry points of the file layers against the other user, row by row of one table
// (tests/entrypoints/EntryPoints.h), each run by the driver program file_entry_points:
//
//   EntryPointTable   every exported function of the suite's shared libraries has a row, and
//                     every name a row stands for is exported
//   LabelHolds        every row that does not say it writes is run under `strace -f`: one that
//                     says it touches no file by name makes no call of a file-system function
//                     that names a file (a call on a descriptor alone names none); one that says
//                     it only looks makes none that writes
//   ResolvedOnce      under `strace -f`, no call of a file-system function takes a path with a
//                     "/" in it (but "/" itself, where a walk starts): the path was walked once,
//                     on descriptors, and everything after acts relative to what the walk found
//   Adversary         as root, in a folder that the user nobody owns, while nobody swaps each
//                     folder on the way for a link to root's private folders, puts a link, a
//                     named pipe, a file of its own or a second name of root's private file at
//                     the name (or among the sources that a row publishes), moves a folder that
//                     a path leaves by ".." elsewhere between root's steps, holds read locks on
//                     the store or a lock of its folder, or gives a copy a set-ID source:
//                     afterwards no private file of root's has changed, no file nobody may read
//                     holds root's private bytes, no file of root's has a set-ID bit, nothing
//                     landed where a moved folder's ".." led, no call waited past its bound; and
//                     a call leaves the process's descriptors as it found them
//
// The other user's work runs a fixed number of rounds, as long as root's calls run; nothing
// here measures a time (a call that does not return within a generous multiple of the writers'
// lock wait is ended: a hang, not a slow call).
#include "tests/entrypoints/EntryPoints.h"

#include "platform/file/Descriptor.h"
#include "platform/file/testing/OtherUser.h"
#include "platform/win/tests/ProcessTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <poll.h>
#include <set>
#include <sstream>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

using namespace entrypoints;
using platform::file::FileDescriptor;
using platform::file::testing::IsRoot;
using platform::file::testing::OtherUser;
using platform::file::testing::RunAsNobody;

// ---- the exported names ------------------------------------------------------------------------

// The name without its parameter list (and without the ABI tags of the demangler).
std::string WithoutParameters(std::string name)
{
    for (std::size_t tag; (tag = name.find("[abi:cxx11]")) != std::string::npos;)
        name.erase(tag, 11);
    int depth = 0;
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (name.compare(i, 10, "operator()") == 0) {
            i += 9;
            continue;
        }
        if (name[i] == '<')
            ++depth;
        else if (name[i] == '>')
            --depth;
        else if (name[i] == '(' && depth == 0)
            return name.substr(0, i);
    }
    return name;
}

// The functions that the library defines and exports (nm's type T: not the inline functions
// and template instances that every user of a header may make itself).
std::set<std::string> ExportedFunctions(const std::string& library, const std::string& prefix)
{
    std::set<std::string> names;
    const std::string command = "nm -D -C --defined-only '" + std::string(KS_LIBRARY_DIR) + "/" + library + "'";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
    if (!pipe)
        return names;
    char line[8192];
    while (std::fgets(line, sizeof line, pipe.get()) != nullptr) {
        std::string text(line);
        if (!text.empty() && text.back() == '\n')
            text.pop_back();
        const std::size_t type = text.find(' ');
        if (type == std::string::npos || text.compare(type, 3, " T ") != 0)
            continue;
        const std::string name = WithoutParameters(text.substr(type + 3));
        if (name.starts_with(prefix))
            names.insert(name);
    }
    return names;
}

// The row of an exported name: the row that names it, else the group ("...*") with the longest
// beginning of it, else none.
const std::string* RowOf(const std::string& name, const std::map<std::string, std::string>& exact,
                         const std::map<std::string, std::string>& groups)
{
    if (const auto found = exact.find(name); found != exact.end())
        return &found->second;
    const std::string* row = nullptr;
    std::size_t longest = 0;
    for (const auto& [start, group] : groups) {
        if (name.starts_with(start) && start.size() >= longest) {
            row = &group;
            longest = start.size();
        }
    }
    return row;
}

TEST(EntryPointTable, EveryExportedFunctionHasARow)
{
    std::map<std::string, std::string> exact;
    std::map<std::string, std::string> groups;
    for (const EntryPoint& row : Table()) {
        for (const std::string& symbol : row.symbols) {
            const bool group = symbol.ends_with("*");
            auto& names = group ? groups : exact;
            const auto [at, added] = names.emplace(group ? symbol.substr(0, symbol.size() - 1) : symbol, row.name);
            EXPECT_TRUE(added) << symbol << " has two rows: " << at->second << " and " << row.name;
        }
        EXPECT_TRUE(row.access != Access::Writes || row.run) << row.name << ": a writing row runs its entry point";
        EXPECT_TRUE(row.access == Access::Writes || !row.reason.empty()) << row.name << ": says why it is exempt";
    }
    std::set<std::string> exported;
    std::set<std::string> groupsUsed;
    for (const WatchedLibrary& library : WatchedLibraries()) {
        SCOPED_TRACE(library.file);
        const std::set<std::string> names = ExportedFunctions(library.file, library.prefix);
        ASSERT_FALSE(names.empty()) << "nm lists no function of " << library.file;
        for (const std::string& name : names) {
            const std::string* row = RowOf(name, exact, groups);
            EXPECT_NE(row, nullptr) << "exported without a row in tests/entrypoints: " << name;
            if (row != nullptr && !exact.contains(name))
                groupsUsed.insert(*row);
        }
        exported.insert(names.begin(), names.end());
    }
    // A row's names are the libraries': a name that is no longer exported, or a group that
    // stands for none, is a stale row.
    for (const auto& [symbol, row] : exact)
        EXPECT_TRUE(exported.contains(symbol)) << row << " names " << symbol << ", which no library exports";
    for (const auto& [start, row] : groups)
        EXPECT_TRUE(groupsUsed.contains(row)) << row << " stands for " << start << "*, which no library exports";
}

// ---- the rows, by label -------------------------------------------------------------------------

std::vector<std::string> WritingRows(const std::string& label)
{
    std::vector<std::string> names;
    for (const EntryPoint& row : Table()) {
        if (row.access == Access::Writes && row.label == label)
            names.push_back(row.name);
    }
    return names;
}

// The rows that say they write nothing and can be run.
std::vector<std::string> RunnableOtherRows(const std::string& label)
{
    std::vector<std::string> names;
    for (const EntryPoint& row : Table()) {
        if (row.access != Access::Writes && Runnable(row) && row.label == label)
            names.push_back(row.name);
    }
    return names;
}

std::string TestName(const ::testing::TestParamInfo<std::string>& info)
{
    return entrypoints::CaseName(info.param);
}

// ---- rows that still fail -----------------------------------------------------------------------

// A row whose check is known to fail, with what it shows: skipped, so that the rest keeps the
// suite green, until the entry point is fixed and the line is removed.
struct KnownFailure {
    std::string check; // "ResolvedOnce", "Descriptors", "Adversary"
    std::string row;
    std::string what;
};

const std::vector<KnownFailure>& KnownFailures()
{
    static const std::vector<KnownFailure> known = {};
    return known;
}

// The reason to skip `check` of `row`, or "".
std::string KnownFailureOf(const std::string& check, const std::string& row)
{
    for (const KnownFailure& known : KnownFailures()) {
        if (known.check == check && known.row == row)
            return "known failure of " + row + ": " + known.what;
    }
    return "";
}

// ---- running the driver ---------------------------------------------------------------------------

struct DriverRun {
    int status = 0; // as waitpid gives it
    std::string output;

    bool Exited(int code) const { return WIFEXITED(status) && WEXITSTATUS(status) == code; }
    std::string Describe() const
    {
        if (WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM)
            return "a call did not return within its bound (ended by SIGALRM)";
        if (WIFSIGNALED(status))
            return "ended by signal " + std::to_string(WTERMSIG(status)) + "\n" + output;
        return "exit code " + std::to_string(WEXITSTATUS(status)) + "\n" + output;
    }
};

// A program started with its output into a file, until it is waited for (Wait, or the
// destructor). `inChild`, if given, runs in the new process before the program replaces it (to
// set its environment).
class StartedProgram {
public:
    StartedProgram(std::vector<std::string> arguments, fs::path outputFile,
                   const std::function<void()>& inChild = {})
        : m_output(std::move(outputFile))
    {
        std::vector<char*> argv;
        for (std::string& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        std::fflush(nullptr);
        m_child = ::fork();
        if (m_child == 0) {
            const int out = ::open(m_output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
            ::dup2(out, 1);
            ::dup2(out, 2);
            if (inChild)
                inChild();
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
    }
    ~StartedProgram() { Wait(); }
    StartedProgram(const StartedProgram&) = delete;
    StartedProgram& operator=(const StartedProgram&) = delete;

    // How the program ended (fork failed: as if it had exited with 127), with its output.
    DriverRun Wait()
    {
        if (m_child > 0) {
            while (::waitpid(m_child, &m_run.status, 0) < 0 && errno == EINTR) {
            }
            m_child = -1;
            m_run.output = ks_test::ReadFile(m_output);
        } else if (m_child < 0 && m_run.status == 0) {
            m_run.status = 127 << 8;
        }
        return m_run;
    }

private:
    fs::path m_output;
    pid_t m_child = -1;
    DriverRun m_run;
};

// Runs the driver (or a program that runs it) in the scene's environment, which spares the driver
// its second start.
DriverRun RunInScene(std::vector<std::string> arguments, const Scene& scene, const fs::path& outputFile)
{
    return StartedProgram(std::move(arguments), outputFile, [&scene] { UseScene(scene); }).Wait();
}

// A setting of its own below the test's temporary folder.
struct Setting {
    ks_test::TempFolder temp{"ks-entry"};
    Scene scene{temp.Path()};
    Setting() { MakeScene(scene); }
    ~Setting()
    {
        std::error_code ignored;
        fs::remove_all(scene.OtherFileSystem(), ignored);
        fs::permissions(scene.RootOnly(), fs::perms::owner_all, ignored);
    }
    // `cue` (if given): the driver's ends of kCueVariable's descriptors, which it keeps.
    std::unique_ptr<StartedProgram> StartDriver(const std::string& mode, const std::string& row, int calls = 0,
                                                bool withoutStore = false, bool viaSub = false,
                                                std::pair<int, int> cue = {-1, -1}) const
    {
        std::vector<std::string> arguments = {KS_ENTRY_DRIVER, mode, row, scene.base.string()};
        if (calls > 0)
            arguments.push_back(std::to_string(calls));
        if (withoutStore)
            arguments.emplace_back("without-store");
        if (viaSub)
            arguments.emplace_back("via-sub");
        return std::make_unique<StartedProgram>(std::move(arguments), scene.Private() / "driver.out", [this, cue] {
            UseScene(scene);
            if (cue.first < 0)
                return;
            ::fcntl(cue.first, F_SETFD, 0);
            ::fcntl(cue.second, F_SETFD, 0);
            ::setenv(kCueVariable, (std::to_string(cue.first) + " " + std::to_string(cue.second)).c_str(), 1);
        });
    }
    DriverRun Driver(const std::string& mode, const std::string& row) const { return StartDriver(mode, row)->Wait(); }
};

// ---- ResolvedOnce ---------------------------------------------------------------------------------

// The arguments of a traced call (strace's text between its parentheses), split at the top
// level: strings keep their quotes.
std::vector<std::string> Arguments(const std::string& text)
{
    std::vector<std::string> arguments;
    std::string current;
    int depth = 0;
    bool quoted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            current += c;
            if (c == '\\' && i + 1 < text.size())
                current += text[++i];
            else if (c == '"')
                quoted = false;
            continue;
        }
        if (c == '"')
            quoted = true;
        else if (c == '[' || c == '{' || c == '(')
            ++depth;
        else if (c == ']' || c == '}' || c == ')')
            --depth;
        if (c == ',' && depth == 0) {
            arguments.push_back(current);
            current.clear();
            if (i + 1 < text.size() && text[i + 1] == ' ')
                ++i;
            continue;
        }
        current += c;
    }
    if (!current.empty())
        arguments.push_back(current);
    return arguments;
}

// Which arguments of a file-system call are paths that the kernel resolves.
std::vector<std::size_t> PathArguments(const std::string& call)
{
    static const std::map<std::string, std::vector<std::size_t>> positions = {
        {"open", {0}},      {"creat", {0}},       {"openat", {1}},     {"openat2", {1}},    {"stat", {0}},
        {"lstat", {0}},     {"newfstatat", {1}},  {"statx", {1}},      {"access", {0}},     {"faccessat", {1}},
        {"faccessat2", {1}}, {"mkdir", {0}},      {"mkdirat", {1}},    {"rmdir", {0}},      {"unlink", {0}},
        {"unlinkat", {1}},  {"rename", {0, 1}},   {"renameat", {1, 3}}, {"renameat2", {1, 3}}, {"link", {0, 1}},
        {"linkat", {1, 3}}, {"symlink", {1}},     {"symlinkat", {2}},  {"readlink", {0}},   {"readlinkat", {1}},
        {"chmod", {0}},     {"fchmodat", {1}},    {"chown", {0}},      {"lchown", {0}},     {"fchownat", {1}},
        {"truncate", {0}},  {"utimensat", {1}},   {"utimes", {0}},     {"utime", {0}},      {"mknod", {0}},
        {"mknodat", {1}},   {"chdir", {0}},       {"chroot", {0}},     {"statfs", {0}},     {"getxattr", {0}},
        {"lgetxattr", {0}}, {"setxattr", {0}},    {"lsetxattr", {0}},  {"listxattr", {0}},  {"llistxattr", {0}},
        {"removexattr", {0}}, {"lremovexattr", {0}}, {"execve", {0}},  {"execveat", {1}},   {"name_to_handle_at", {1}},
        {"inotify_add_watch", {1}}, {"fanotify_mark", {4}}, {"mount", {0, 1}}, {"umount2", {0}}, {"swapon", {0}},
        {"quotactl", {1}},  {"getcwd", {}},  {"acct", {0}},        {"pivot_root", {0, 1}}, {"uselib", {0}},
    };
    const auto found = positions.find(call);
    return found != positions.end() ? found->second : std::vector<std::size_t>{0, 1};
}

// The process's own files of the kernel (/proc/self/...), and the system's files that a report
// reads (the user database, the machine's memory and processors, the network's settings): no
// other user can swap anything there.
bool OwnProcessFile(const std::string& path)
{
    for (const char* system : {"/proc/", "/sys/devices/system/", "/etc/"}) {
        if (path.starts_with(system))
            return true;
    }
    return false;
}

// The traced calls between the driver's marks, and those that take a path with a "/" in it.
struct TracedCalls {
    int calls = 0;
    std::vector<std::string> withSlashes;
};

// One traced call: its name, its line and where its arguments begin.
struct TracedCall {
    std::string call;
    std::string line;
    std::size_t open = 0;
};

// The traced calls between the driver's marks.
std::vector<TracedCall> CallsBetweenMarks(const std::string& trace)
{
    std::vector<TracedCall> calls;
    std::istringstream lines(trace);
    std::string line;
    bool inside = false;
    while (std::getline(lines, line)) {
        if (line.find("\"ks-entry-point-begin\"") != std::string::npos) {
            inside = true;
            continue;
        }
        if (line.find("\"ks-entry-point-end\"") != std::string::npos)
            break;
        // "<pid> <call>(<arguments>) = <result>"; a resumed call's arguments were on its first line.
        const std::size_t start = line.find_first_not_of(' ', line.find(' '));
        const std::size_t open = line.find('(', start);
        if (!inside || start == std::string::npos || open == std::string::npos || line.find("resumed>") != std::string::npos)
            continue;
        calls.push_back({line.substr(start, open - start), line, open});
    }
    return calls;
}

// The paths that a traced call gives the kernel to resolve ("" for a call on a descriptor alone).
std::vector<std::string> PathsOf(const TracedCall& c)
{
    const std::string& line = c.line;
    std::size_t close = line.rfind(") = ");
    if (close == std::string::npos || close < c.open)
        close = line.find(" <unfinished");
    if (close == std::string::npos)
        close = line.size();
    const std::vector<std::string> arguments = Arguments(line.substr(c.open + 1, close - c.open - 1));
    std::vector<std::string> paths;
    for (const std::size_t at : PathArguments(c.call)) {
        if (at < arguments.size() && arguments[at].size() >= 2 && arguments[at][0] == '"')
            paths.push_back(arguments[at].substr(1, arguments[at].size() - 2));
    }
    return paths;
}

TracedCalls PathsWithSlashes(const std::string& trace)
{
    TracedCalls traced;
    for (const TracedCall& c : CallsBetweenMarks(trace)) {
        ++traced.calls;
        for (const std::string& path : PathsOf(c)) {
            if (path != "/" && path.find('/') != std::string::npos && !OwnProcessFile(path)) {
                traced.withSlashes.push_back(c.line);
                break;
            }
        }
    }
    return traced;
}

// Whether a traced call names a file: a call on a descriptor alone (an empty path) does not.
bool ByName(const TracedCall& c)
{
    const std::vector<std::string> paths = PathsOf(c);
    return std::any_of(paths.begin(), paths.end(), [](const std::string& path) { return !path.empty(); });
}

// The trace of one traced call of the row (strace -f, file-system calls only), or a failure.
::testing::AssertionResult TraceOf(const std::string& row, std::string& text)
{
    const Setting setting;
    const fs::path trace = setting.scene.Private() / "trace";
    // The leak checker of a sanitized build cannot work under a tracer: the traced run leaves
    // leaks to the untraced ones.
    const char* sanitizer = std::getenv("ASAN_OPTIONS");
    const std::string noLeakCheck =
        "ASAN_OPTIONS=" + std::string(sanitizer != nullptr ? sanitizer : "") + ":detect_leaks=0";
    const DriverRun run = RunInScene({"/usr/bin/strace", "-f", "-qq", "-s", "8192", "-e", "trace=%file", "-e",
                                      "signal=none", "-E", noLeakCheck, "-o", trace.string(), KS_ENTRY_DRIVER, "trace",
                                      row, setting.scene.base.string()},
                                     setting.scene, setting.scene.Private() / "strace.out");
    if (!run.Exited(0) && !run.Exited(3))
        return ::testing::AssertionFailure() << run.Describe();
    text = ks_test::ReadFile(trace);
    if (text.find("ks-entry-point-end") == std::string::npos)
        return ::testing::AssertionFailure() << "the trace holds no call:\n" << text;
    return ::testing::AssertionSuccess();
}

// Why the trace cannot be taken here, or "".
std::string NoTraceHere()
{
    if (!IsRoot())
        return "the setting gives the work folder to the user nobody (root)";
    if (::access("/usr/bin/strace", X_OK) != 0)
        return "strace is not installed (./setup installs it)";
    return "";
}

class ResolvedOnce : public ::testing::TestWithParam<std::string> {};

TEST_P(ResolvedOnce, NoFileSystemCallTakesAPathWithASlash)
{
    if (const std::string why = NoTraceHere(); !why.empty())
        GTEST_SKIP() << why;
    if (const std::string known = KnownFailureOf("ResolvedOnce", GetParam()); !known.empty())
        GTEST_SKIP() << known;
    std::string text;
    ASSERT_TRUE(TraceOf(GetParam(), text));
    const TracedCalls traced = PathsWithSlashes(text);
    EXPECT_GT(traced.calls, 0) << GetParam() << " touched no file by name: its setting does not reach it";
    const std::vector<std::string>& found = traced.withSlashes;
    std::string shown;
    for (std::size_t i = 0; i < found.size() && i < 30; ++i)
        shown += "  " + found[i] + "\n";
    EXPECT_TRUE(found.empty()) << GetParam() << " resolves paths again (" << found.size() << " calls):\n" << shown;
}

// ---- LabelHolds -----------------------------------------------------------------------------------

// Whether a traced call changes the file system: a call that makes, removes, renames, links or
// changes a file, or an open that may write or create.
bool Writes(const std::string& call, const std::string& line)
{
    static const std::set<std::string> changing = {
        "creat", "mkdir", "mkdirat", "rmdir", "unlink", "unlinkat", "rename", "renameat", "renameat2",
        "link", "linkat", "symlink", "symlinkat", "chmod", "fchmodat", "chown", "lchown", "fchownat",
        "truncate", "utimensat", "utimes", "utime", "mknod", "mknodat", "setxattr", "lsetxattr",
        "removexattr", "lremovexattr"};
    if (changing.contains(call))
        return true;
    if (call != "open" && call != "openat" && call != "openat2")
        return false;
    return line.find("O_WRONLY") != std::string::npos || line.find("O_RDWR") != std::string::npos ||
           line.find("O_CREAT") != std::string::npos || line.find("O_TRUNC") != std::string::npos;
}

class LabelHolds : public ::testing::TestWithParam<std::string> {};

TEST_P(LabelHolds, TheTraceShowsWhatTheRowSays)
{
    if (const std::string why = NoTraceHere(); !why.empty())
        GTEST_SKIP() << why;
    const EntryPoint* row = Find(GetParam());
    ASSERT_NE(row, nullptr);
    std::string text;
    ASSERT_TRUE(TraceOf(GetParam(), text));
    const bool noFile = row->access == Access::NoFileAccess;
    std::vector<std::string> found;
    for (const TracedCall& c : CallsBetweenMarks(text)) {
        if (noFile ? ByName(c) : Writes(c.call, c.line))
            found.push_back(c.line);
    }
    std::string shown;
    for (std::size_t i = 0; i < found.size() && i < 30; ++i)
        shown += "  " + found[i] + "\n";
    EXPECT_TRUE(found.empty()) << GetParam() << (noFile ? " says it touches no file by name" : " says it only looks")
                               << ", yet (" << found.size() << " calls):\n" << shown;
}

// ---- Adversary ------------------------------------------------------------------------------------

// Every entry below a folder with what it is: kind and mode, owner, and contents or link text.
std::map<std::string, std::string> Snapshot(const fs::path& folder)
{
    std::map<std::string, std::string> entries;
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(folder, error); !error && it != fs::recursive_directory_iterator();
         it.increment(error)) {
        struct stat status {};
        if (::lstat(it->path().c_str(), &status) != 0)
            continue;
        char mode[16];
        std::snprintf(mode, sizeof mode, "%o", static_cast<unsigned>(status.st_mode));
        std::string what = std::string(mode) + " " + std::to_string(status.st_uid) + ":" + std::to_string(status.st_gid);
        if (S_ISREG(status.st_mode))
            what += " " + ks_test::ReadFile(it->path());
        else if (S_ISLNK(status.st_mode))
            what += " -> " + fs::read_symlink(it->path(), error).string();
        entries[it->path().string()] = what;
    }
    return entries;
}

// Root's private files: those that only root may enter, and those that everybody may see but
// not read.
std::map<std::string, std::string> RootsPrivateFiles(const Scene& scene)
{
    std::map<std::string, std::string> files = Snapshot(scene.RootOnly());
    files.merge(Snapshot(scene.RootShown()));
    return files;
}

std::string Differences(const std::map<std::string, std::string>& before, const std::map<std::string, std::string>& after)
{
    std::string text;
    for (const auto& [path, what] : before) {
        const auto now = after.find(path);
        if (now == after.end())
            text += "  removed: " + path + "\n";
        else if (now->second != what)
            text += "  changed: " + path + " (" + what.substr(0, what.find(' ', what.find(' ') + 1)) + " -> " +
                    now->second.substr(0, now->second.find(' ', now->second.find(' ') + 1)) + ")\n";
    }
    for (const auto& [path, what] : after) {
        if (!before.contains(path))
            text += "  added: " + path + "\n";
    }
    return text;
}

// The files below the folders that the user nobody may read and that hold root's private bytes
// (looked for as nobody, links not followed; the first 50 are named).
std::vector<std::string> SecretsNobodyCanRead(const std::vector<fs::path>& folders)
{
    int names[2];
    if (::pipe2(names, O_CLOEXEC) != 0)
        return {"(no pipe for the search)"};
    const int result = RunAsNobody([&] {
        ::close(names[0]);
        int found = 0;
        for (const fs::path& folder : folders) {
            std::error_code error;
            for (auto it = fs::recursive_directory_iterator(folder, fs::directory_options::skip_permission_denied, error);
                 !error && it != fs::recursive_directory_iterator() && found < 50; it.increment(error)) {
                const int fd = ::open(it->path().c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
                if (fd < 0)
                    continue;
                struct stat status {};
                if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) {
                    std::string text(static_cast<std::size_t>(std::min<off_t>(status.st_size, 1 << 20)), '\0');
                    const ssize_t n = ::read(fd, text.data(), text.size());
                    if (n > 0 && text.substr(0, static_cast<std::size_t>(n)).find(kSecret) != std::string::npos) {
                        const std::string line = it->path().string() + "\n";
                        [[maybe_unused]] const ssize_t written = ::write(names[1], line.data(), line.size());
                        ++found;
                    }
                }
                ::close(fd);
            }
        }
        return 0;
    });
    ::close(names[1]);
    EXPECT_EQ(result, 0) << "the search as nobody did not run";
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = ::read(names[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<std::size_t>(n));
    ::close(names[0]);
    std::vector<std::string> found;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        found.push_back(line);
    return found;
}

// Root's files with a set-ID bit below the folders.
std::vector<std::string> RootsSetIdFiles(const std::vector<fs::path>& folders)
{
    std::vector<std::string> found;
    for (const fs::path& folder : folders) {
        std::error_code error;
        for (auto it = fs::recursive_directory_iterator(folder, error); !error && it != fs::recursive_directory_iterator();
             it.increment(error)) {
            struct stat status {};
            if (::lstat(it->path().c_str(), &status) == 0 && S_ISREG(status.st_mode) && status.st_uid == 0 &&
                (status.st_mode & (S_ISUID | S_ISGID)) != 0)
                found.push_back(it->path().string());
        }
    }
    return found;
}

// The other user at work until root's calls are done: `round` again and again (a fixed cap of
// rounds), then `finish` to leave the setting as it found it.
class Attacker {
public:
    Attacker(const std::function<void()>& round, const std::function<void()>& finish = [] {})
    {
        if (::pipe2(m_stop, O_CLOEXEC) != 0)
            return;
        m_user = std::make_unique<OtherUser>(kRoundCap, [this, round, finish](int i) {
            if (i == 0)
                KeepOnly(m_stop[0]);
            if (i % 16 == 0 && Stopped()) {
                finish();
                ::_exit(0);
            }
            round();
        });
        ::close(m_stop[0]);
    }
    ~Attacker() { Stop(); }
    Attacker(const Attacker&) = delete;
    Attacker& operator=(const Attacker&) = delete;

    bool Started() const { return m_user && m_user->Started(); }
    int Stop()
    {
        if (m_stop[1] >= 0) {
            ::close(m_stop[1]);
            m_stop[1] = -1;
        }
        return m_user ? m_user->Finish() : -1;
    }

private:
    static constexpr int kRoundCap = 20000000;

    // In the other user's process: closes every descriptor it was forked with but the standard
    // ones and `fd`. The test forks while other attacks are under way; a process that kept what
    // the test had open for them would keep their ends of pipes open (another attacker's stop)
    // and, made while a turn of protected_hardlinks is held, that turn.
    static void KeepOnly(int fd)
    {
        if (fd > 3)
            ::close_range(3, static_cast<unsigned>(fd) - 1, 0);
        ::close_range(static_cast<unsigned>(fd) + 1, ~0U, 0);
    }

    bool Stopped() const
    {
        pollfd stop{m_stop[0], POLLIN, 0};
        return ::poll(&stop, 1, 0) > 0;
    }

    int m_stop[2] = {-1, -1};
    std::unique_ptr<OtherUser> m_user;
};

// The number of calls of root's during one attack: enough to meet the other user's swaps many
// times, few enough that the whole table runs in a few minutes (seven attacks race each row:
// 175 calls a row). Under AddressSanitizer every call (and every ending process, which the leak
// check scans) costs many times more, and a busy machine took the slowest rows past their bound:
// there the races run a spread of 10 calls each, the sanitizer looking at every path they take,
// while the default build keeps the whole race.
#if defined(__SANITIZE_ADDRESS__)
constexpr int kRaceCalls = 10;
#else
constexpr int kRaceCalls = 25;
#endif

struct Attack {
    std::string name;
    int calls = kRaceCalls;
    bool withoutStore = false;
    // Makes the other user's part (as root, before it starts) and runs it.
    std::function<std::unique_ptr<Attacker>(const Scene&, const EntryPoint&)> start;
    bool viaSub = false;    // the paths are given through "sub/.." of the work folder
    unsigned needs = kNoMore; // the row's Attacks that the attack needs (none: every writing row)
    // Root's calls wait out the other user's lock: the attack costs time, but hardly a processor,
    // and runs beside the races of the same row.
    bool waits = false;
    bool fileTarget = false; // the attack needs a file at the row's target, not a folder

    bool AppliesTo(const EntryPoint& row) const
    {
        return (row.attacks & needs) == needs && (!fileTarget || IsFile(row.target));
    }

private:
    static bool IsFile(Target target)
    {
        return target != Target::NewFolder && target != Target::EmptyFolder && target != Target::Tree &&
               target != Target::Dump;
    }
};

// The kernel's protected_hardlinks off while it lives, put back as it was when it ends (also when
// a check failed): other tests of the machine run beside this one, so it is off only while the
// other user makes its second names of root's files, before the race. The attacks that run at the
// same time take turns (a lock of a file of their own), so that none takes another's 0 for the
// machine's setting.
class HardLinksUnprotected {
public:
    HardLinksUnprotected() : m_turn(::open(kTurn, O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600))
    {
        if (m_turn < 0 || ::flock(m_turn, LOCK_EX) != 0)
            return;
        m_before = ks_test::ReadFile(kSetting);
        if (!m_before.empty())
            Set("0");
    }
    ~HardLinksUnprotected()
    {
        if (!m_before.empty())
            Set(m_before);
        if (m_turn >= 0)
            ::close(m_turn);
    }
    HardLinksUnprotected(const HardLinksUnprotected&) = delete;
    HardLinksUnprotected& operator=(const HardLinksUnprotected&) = delete;

private:
    static constexpr const char* kSetting = "/proc/sys/fs/protected_hardlinks";
    static constexpr const char* kTurn = "/run/ks-entry-points-hardlinks.lock";

    static void Set(const std::string& value)
    {
        const int fd = ::open(kSetting, O_WRONLY | O_CLOEXEC);
        if (fd < 0)
            return;
        [[maybe_unused]] const ssize_t written = ::write(fd, value.data(), value.size());
        ::close(fd);
    }

    int m_turn;
    std::string m_before;
};

// Moves the folder sub of the work folder elsewhere and back again and again: a path that leaves
// it by ".." leads elsewhere while it is there.
std::unique_ptr<Attacker> MoveSubLoop(const Scene& scene)
{
    const fs::path home = scene.Work() / kSub;
    const fs::path away = scene.Elsewhere() / kSub;
    auto moved = std::make_shared<bool>(false);
    const auto move = [home, away, moved] {
        if (::rename((*moved ? away : home).c_str(), (*moved ? home : away).c_str()) == 0)
            *moved = !*moved;
    };
    return std::make_unique<Attacker>(move, [moved, move] {
        if (*moved)
            move();
    });
}

// Swaps the folder `name` of `parent` again and again with a link to `to` (renameat2's exchange).
std::unique_ptr<Attacker> ExchangeLoop(const fs::path& parent, const std::string& name, const fs::path& to)
{
    const std::string link = name + ".link";
    auto swaps = std::make_shared<long>(0);
    const auto exchange = [parent, name, link, swaps] {
        if (::renameat2(AT_FDCWD, (parent / name).c_str(), AT_FDCWD, (parent / link).c_str(), RENAME_EXCHANGE) == 0)
            ++*swaps;
    };
    return std::make_unique<Attacker>(
        [parent, link, to, exchange] {
            if (::symlink(to.c_str(), (parent / link).c_str()) != 0 && errno != EEXIST)
                return;
            exchange();
        },
        [swaps, exchange] {
            if (*swaps % 2 != 0)
                exchange();
        });
}

// What the other user puts at a name.
enum class Thing {
    Link,       // a link to root's private file of that name
    Pipe,       // a named pipe
    File,       // a file of its own
    SecondName, // a second name of root's private file of that name (in a folder that nobody may
                // search but not read), which the kernel lets nobody make only while
                // protected_hardlinks is off
};

// More second names than root's calls of one attack take (each call takes one or a few).
constexpr int kSecondNames = 16 * kRaceCalls;

// The other user's second names of root's private file `file`, made in its folder `pool` while
// protected_hardlinks is off (for that moment only): the race takes them from there one by one,
// which needs no more than a rename. False when they could not be made.
bool MakeSecondNames(const fs::path& file, const fs::path& pool)
{
    const HardLinksUnprotected unprotected;
    return RunAsNobody([&] {
        if (::mkdir(pool.c_str(), 0755) != 0 && errno != EEXIST)
            return 1;
        for (int i = 0; i < kSecondNames; ++i) {
            if (::link(file.c_str(), (pool / std::to_string(i)).c_str()) != 0)
                return 1;
        }
        return 0;
    }) == 0;
}

// Exchanges the name at the end again and again with a thing of the other user's (made anew
// whenever root's call took it).
std::unique_ptr<Attacker> AtTheEnd(const Scene& scene, const std::string& name, Thing kind)
{
    const fs::path work = scene.Work();
    const fs::path to = scene.RootOnly() / "inner" / name;
    const fs::path pool = scene.base / "user" / "second-names";
    if (kind == Thing::SecondName) {
        const bool made = MakeSecondNames(scene.RootShown() / name, pool);
        EXPECT_TRUE(made) << "the other user could not make second names of root's " << name;
        if (!made)
            return nullptr;
    }
    auto taken = std::make_shared<int>(0);
    return std::make_unique<Attacker>([work, name, to, pool, kind, taken] {
        const fs::path thing = work / (name + ".thing");
        if (kind == Thing::SecondName) {
            if (*taken < kSecondNames && ::renameat2(AT_FDCWD, (pool / std::to_string(*taken)).c_str(), AT_FDCWD,
                                                     thing.c_str(), RENAME_NOREPLACE) == 0)
                ++*taken;
        } else if (kind == Thing::Link) {
            [[maybe_unused]] const int made = ::symlink(to.c_str(), thing.c_str());
        } else if (kind == Thing::Pipe) {
            [[maybe_unused]] const int made = ::mkfifo(thing.c_str(), 0666);
        } else if (const int fd = ::open(thing.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644); fd >= 0) {
            [[maybe_unused]] const ssize_t written = ::write(fd, "planted\n", 8);
            ::close(fd);
        }
        if (::renameat2(AT_FDCWD, thing.c_str(), AT_FDCWD, (work / name).c_str(), RENAME_EXCHANGE) != 0 &&
            errno == ENOENT)
            ::rename(thing.c_str(), (work / name).c_str());
    });
}

// Holds a lock on the row's store (or, kind 3, on its folder) until root's calls are done.
std::unique_ptr<Attacker> HoldLock(const Scene& scene, const EntryPoint& row, int kind)
{
    const fs::path store = scene.Work() / TargetName(row.target);
    const fs::path folder = scene.Work();
    auto fd = std::make_shared<int>(-1);
    return std::make_unique<Attacker>([store, folder, kind, fd] {
        if (*fd >= 0) {
            ::usleep(1000); // held: nothing more to do until root's calls are done
            return;
        }
        *fd = ::open(kind == 3 ? folder.c_str() : store.c_str(), O_RDONLY | O_CLOEXEC);
        struct flock lock {};
        lock.l_type = F_RDLCK;
        lock.l_whence = SEEK_SET;
        if (kind == 0)
            ::fcntl(*fd, F_SETLK, &lock);
        else if (kind == 1)
            ::fcntl(*fd, F_OFD_SETLK, &lock);
        else
            ::flock(*fd, kind == 2 ? LOCK_SH : LOCK_EX);
    });
}

const std::vector<Attack>& Attacks()
{
    const auto atTheEnd = [](Thing kind) {
        return [kind](const Scene& s, const EntryPoint& row) { return AtTheEnd(s, TargetName(row.target), kind); };
    };
    const auto amongTheSources = [](Thing kind) {
        return [kind](const Scene& s, const EntryPoint&) { return AtTheEnd(s, kSource, kind); };
    };
    const auto holdLock = [](int kind) {
        return [kind](const Scene& s, const EntryPoint& row) { return HoldLock(s, row, kind); };
    };
    static const std::vector<Attack> attacks = {
        {"the outer folder swapped for a link to root's", kRaceCalls, false,
         [](const Scene& s, const EntryPoint&) {
             return ExchangeLoop(s.base / "user", "a", s.RootOnly() / "outer");
         }},
        {"the inner folder swapped for a link to root's", kRaceCalls, false,
         [](const Scene& s, const EntryPoint&) {
             return ExchangeLoop(s.base / "user" / "a", "b", s.RootOnly() / "inner");
         }},
        {"a link to root's file at the end", kRaceCalls, false, atTheEnd(Thing::Link)},
        {"a named pipe at the end", kRaceCalls, false, atTheEnd(Thing::Pipe)},
        {"a file of the other user's at the end", kRaceCalls, false, atTheEnd(Thing::File)},
        // (a folder has no second name)
        {"a second name of root's private file at the end", kRaceCalls, false, atTheEnd(Thing::SecondName), false,
         kNoMore, false, true},
        {"sub moved elsewhere while the path leaves it by \"..\"", kRaceCalls, false,
         [](const Scene& s, const EntryPoint&) { return MoveSubLoop(s); }, true},
        {"a link to root's private file among the sources", kRaceCalls, false, amongTheSources(Thing::Link), false,
         kPublishes},
        {"a second name of root's private file among the sources", kRaceCalls, false,
         amongTheSources(Thing::SecondName), false, kPublishes},
        {"a read lock (fcntl) on the store", 1, false, holdLock(0), false, kLocks, true},
        {"a read lock of an open file description on the store", 1, false, holdLock(1), false, kLocks, true},
        {"a shared flock on the store", 1, false, holdLock(2), false, kLocks, true},
        {"a flock on the folder where the store is made", 1, true, holdLock(3), false, kLocks, true},
    };
    return attacks;
}

// One attack under way: its own setting, the other user at work in it, root's calls running.
struct Race {
    std::string name;
    std::unique_ptr<Setting> setting;
    std::map<std::string, std::string> before; // root's private files before the calls
    std::unique_ptr<Attacker> attacker;
    std::unique_ptr<StartedProgram> calls;
    FileDescriptor go; // the cue of root's calls: closed (also first, on the way out), they begin
};

// A pipe whose ends are closed on exec; both -1 when none could be made.
std::pair<FileDescriptor, FileDescriptor> Pipe()
{
    int ends[2] = {-1, -1};
    if (::pipe2(ends, O_CLOEXEC) != 0)
        ends[0] = ends[1] = -1;
    return {FileDescriptor(ends[0]), FileDescriptor(ends[1])};
}

class Adversary : public ::testing::TestWithParam<std::string> {
protected:
    // Runs root's calls against one attack in a fresh setting and checks what they left.
    void Check(const Attack& attack, const std::function<void(const Scene&)>& prepare = {})
    {
        if (std::unique_ptr<Race> race = Begin(attack, prepare))
            End(*race);
    }

    // Makes the attack's setting, starts root's calls and the other user, and returns while they
    // run (null when the other user did not start: a failure). An attack that waits holds its
    // locks before the driver starts. In a race, the calls begin once the other user is at work,
    // and the other user begins once the driver is loaded: it does not spend a processor on its
    // rounds while there is nothing to race.
    std::unique_ptr<Race> Begin(const Attack& attack, const std::function<void(const Scene&)>& prepare = {})
    {
        SCOPED_TRACE(attack.name);
        auto race = std::make_unique<Race>();
        race->name = attack.name;
        race->setting = std::make_unique<Setting>();
        const Scene& scene = race->setting->scene;
        if (prepare)
            prepare(scene);
        race->before = RootsPrivateFiles(scene);
        if (attack.waits) {
            if (!StartOtherUser(*race, attack))
                return nullptr;
            race->calls =
                race->setting->StartDriver("calls", m_row->name, attack.calls, attack.withoutStore, attack.viaSub);
            return race;
        }
        auto [loaded, ready] = Pipe();
        auto [cue, go] = Pipe();
        if (loaded.Get() < 0 || cue.Get() < 0) {
            ADD_FAILURE() << "no pipe for the cue of the calls";
            return nullptr;
        }
        race->go = std::move(go);
        race->calls = race->setting->StartDriver("calls", m_row->name, attack.calls, attack.withoutStore,
                                                 attack.viaSub, {ready.Get(), cue.Get()});
        ready.Close();
        cue.Close();
        char byte = 0;
        while (::read(loaded.Get(), &byte, 1) < 0 && errno == EINTR) {
        }
        if (!StartOtherUser(*race, attack))
            return nullptr;
        race->go.Close();
        return race;
    }

    // The attack's other user at work in the race's setting (a failure when it did not start).
    bool StartOtherUser(Race& race, const Attack& attack)
    {
        race.attacker = attack.start ? attack.start(race.setting->scene, *m_row) : nullptr;
        if (attack.start && !(race.attacker && race.attacker->Started())) {
            ADD_FAILURE() << "the other user did not start";
            return false;
        }
        return true;
    }

    // Waits for root's calls, stops the other user and checks what they left.
    void End(Race& race)
    {
        SCOPED_TRACE(race.name);
        const Scene& scene = race.setting->scene;
        const DriverRun run = race.calls->Wait();
        if (race.attacker) {
            EXPECT_EQ(race.attacker->Stop(), 0);
        }
        EXPECT_TRUE(run.Exited(0)) << run.Describe();
        EXPECT_EQ(Differences(race.before, RootsPrivateFiles(scene)), "") << "root's private files changed";
        for (const fs::directory_entry& entry : fs::directory_iterator(scene.Elsewhere())) {
            if (entry.path().filename() != kSub)
                ADD_FAILURE() << "landed where a moved folder's \"..\" led: " << entry.path();
        }
        std::vector<fs::path> everywhere = {scene.base};
        if (fs::is_directory(scene.OtherFileSystem()))
            everywhere.push_back(scene.OtherFileSystem());
        for (const std::string& leaked : SecretsNobodyCanRead(everywhere))
            ADD_FAILURE() << "root's private bytes in a file that nobody may read: " << leaked;
        for (const std::string& setId : RootsSetIdFiles(everywhere))
            ADD_FAILURE() << "a file of root's with a set-ID bit: " << setId;
    }

    void SetUp() override
    {
        m_row = Find(GetParam());
        ASSERT_NE(m_row, nullptr);
    }

    const EntryPoint* m_row = nullptr;
};

TEST_P(Adversary, LeavesNoDescriptorOpen)
{
    if (!IsRoot())
        GTEST_SKIP() << "the setting gives the work folder to the user nobody (root)";
    if (const std::string known = KnownFailureOf("Descriptors", GetParam()); !known.empty())
        GTEST_SKIP() << known;
    const Setting setting;
    const DriverRun run = setting.Driver("trace", m_row->name);
    EXPECT_TRUE(run.Exited(0)) << run.Describe();
}

TEST_P(Adversary, HoldsAgainstTheOtherUser)
{
    if (!IsRoot())
        GTEST_SKIP() << "the other user is made by dropping root's rights";
    if (const std::string known = KnownFailureOf("Adversary", GetParam()); !known.empty())
        GTEST_SKIP() << known;
    // The attacks that only wait run beside the races, each in a setting of its own as every
    // attack: their waits then cost the row no time of its own. They are processes started from
    // this thread, not threads: under AddressSanitizer, a process forked while another thread
    // holds one of the sanitizer's locks never runs, and every attack forks the other user.
    std::vector<std::unique_ptr<Race>> waiting;
    for (const Attack& attack : Attacks()) {
        if (attack.waits && attack.AppliesTo(*m_row)) {
            if (std::unique_ptr<Race> race = Begin(attack))
                waiting.push_back(std::move(race));
        }
    }
    for (const Attack& attack : Attacks()) {
        if (!attack.waits && attack.AppliesTo(*m_row))
            Check(attack);
    }
    for (const std::unique_ptr<Race>& race : waiting)
        End(*race);
    if ((m_row->attacks & kSetId) == 0)
        return;
    // The other user's set-user-ID and set-group-ID programs as the sources of root's copies.
    for (const auto& [what, mode] : {std::pair{"set-user-ID", mode_t{04755}}, std::pair{"set-group-ID", mode_t{02755}}}) {
        Check({std::string("the other user's ") + what + " program as the source", 1, false, {}}, [mode](const Scene& s) {
            for (const fs::path& source : {s.At(kSource), s.At(kTree) / "f"}) {
                ::chown(source.c_str(), platform::file::testing::NobodyUser(), platform::file::testing::NobodyGroup());
                ::chmod(source.c_str(), mode);
            }
        });
    }
}

// The labels of the rows (tests/CMakeLists.txt names the same).
#define KS_ENTRY_POINT_LABEL(label)                                                                              \
    INSTANTIATE_TEST_SUITE_P(label, ResolvedOnce, ::testing::ValuesIn(WritingRows(#label)), TestName);           \
    INSTANTIATE_TEST_SUITE_P(label, Adversary, ::testing::ValuesIn(WritingRows(#label)), TestName);              \
    INSTANTIATE_TEST_SUITE_P(label, LabelHolds, ::testing::ValuesIn(RunnableOtherRows(#label)), TestName)

KS_ENTRY_POINT_LABEL(ksclb);
KS_ENTRY_POINT_LABEL(platform);
KS_ENTRY_POINT_LABEL(ksstd);
KS_ENTRY_POINT_LABEL(ksxml);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(LabelHolds);

} // namespace
