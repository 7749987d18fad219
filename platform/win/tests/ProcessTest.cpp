/*
 * Starts real child processes in temporary folders and judges them by their exit codes and the
 * files they write, so a test waits for its child before it reads the file. The module path tests
 * check how a folder is cut from a program's path.
 */
#include "platform/win/ModulePath.h"
#include "platform/win/Process.h"
#include "platform/win/tests/ProcessTestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

using namespace platform::win;
namespace fs = std::filesystem;

using ks_test::ReadFile;
using ks_test::TempFolder;

namespace {

void WriteScript(const fs::path& path, const std::string& body)
{
    // The temporary stream closes at the end of the statement, so the script is complete and no
    // longer open for writing before a test starts it.
    std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
    fs::permissions(path, fs::perms::owner_all);
}

} // namespace

TEST(StartProcess, PassesThePathAndArgumentsExactly)
{
    TempFolder temp;
    const fs::path folder = temp.Path() / "Makros mit Blank";
    fs::create_directories(folder);
    const fs::path program = folder / "prog";
    const fs::path out = temp.Path() / "out.txt";
    WriteScript(program, "{ echo \"$0\"; echo \"$#\"; for a in \"$@\"; do echo \"[$a]\"; done; } > '" +
                             out.string() + "'");

    struct Case {
        std::vector<std::string> args;
        std::string expected;
    };
    // The first argument is the program's own name and is not counted in $#: {program, "a b", ""}
    // gives 2, with the blank and the empty string kept. An empty list gives 0 as well.
    const Case cases[] = {
        {{}, program.string() + "\n0\n"},
        {{program.string()}, program.string() + "\n0\n"},
        {{program.string(), "a b", ""}, program.string() + "\n2\n[a b]\n[]\n"},
    };
    // The script's redirection empties out.txt first, so a case reads only its own lines.
    for (const Case& c : cases) {
        const ProcessStart started = StartProcess(program.string(), c.args);
        ASSERT_TRUE(started) << started.error;
        EXPECT_EQ(ks_test::WaitForExit(started.pid), 0);
        EXPECT_EQ(ReadFile(out), c.expected);
    }
}

TEST(StartProcess, ReportsAMissingOrUnstartableProgram)
{
    TempFolder temp;
    const fs::path notExecutable = temp.Path() / "plain";
    std::ofstream(notExecutable) << "data";
    fs::permissions(notExecutable, fs::perms::owner_read | fs::perms::owner_write);

    const ProcessStart missing = StartProcess((temp.Path() / "missing").string(), {});
    EXPECT_FALSE(missing);
    EXPECT_EQ(missing.pid, -1);
    EXPECT_EQ(missing.error, ENOENT);

    if (geteuid() != 0) { // root may run anything that has no execute bit only when some bit is set
        const ProcessStart denied = StartProcess(notExecutable.string(), {});
        EXPECT_FALSE(denied);
        EXPECT_EQ(denied.error, EACCES);
    }
}

TEST(StartProcess, LeaksNoDescriptorIntoTheChild)
{
    TempFolder temp;
    const fs::path out = temp.Path() / "fds.txt";
    // Deliberately without close-on-exec: the start itself must keep it from the child.
    const int leaky = open("/dev/null", O_RDONLY);
    // Descriptors 0 to 2 are allowed in the child, so a leaky one among them would go unnoticed.
    ASSERT_GE(leaky, 3);
    int pipeEnds[2] = {-1, -1};
    ASSERT_EQ(pipe(pipeEnds), 0);

    // The exec puts the file on descriptor 1 and so adds no number above 2; $$ is the shell's
    // process id, so the listing shows the descriptors of the started process.
    const ProcessStart started = StartProcess(
        "/bin/sh", {"sh", "-c", "exec > '" + out.string() + "'; ls /proc/$$/fd"});
    ASSERT_TRUE(started);
    EXPECT_EQ(ks_test::WaitForExit(started.pid), 0);
    close(leaky);
    close(pipeEnds[0]);
    close(pipeEnds[1]);

    std::istringstream listing(ReadFile(out));
    std::string fd;
    std::vector<int> open;
    while (listing >> fd)
        open.push_back(std::atoi(fd.c_str()));
    // With an empty listing the loop below would pass without checking anything.
    ASSERT_FALSE(open.empty());
    for (int n : open)
        EXPECT_LE(n, 2) << "descriptor " << n << " reached the child";
}

TEST(ModulePath, RemoveFileSpecGivesTheRunningProgramsFolder)
{
    const std::string self = GetProgramPath();
    ASSERT_FALSE(self.empty());
    EXPECT_EQ(self.front(), '/');
    EXPECT_TRUE(fs::exists(self));
    EXPECT_EQ(RemoveFileSpec(self), fs::path(self).parent_path().string());
}

TEST(ModulePath, RemoveFileSpecKeepsTheFolder)
{
    // The cut is at the last slash, so "a/b/" loses only that slash. The root keeps its slash, and
    // a path without one comes back whole.
    const std::pair<std::string, std::string> cases[] = {
        {"/opt/makros/KtTaveloExportStarter", "/opt/makros"},
        {"/prog", "/"},
        {"prog", "prog"},
        {"a/b/", "a/b"},
        {"", ""},
    };
    for (const auto& [path, folder] : cases)
        EXPECT_EQ(RemoveFileSpec(path), folder) << path;
}
