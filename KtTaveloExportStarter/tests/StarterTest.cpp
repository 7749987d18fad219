#include "KtTaveloExportStarter/StartExporter.h"

#include "platform/ui/ScriptFrontEnd.h"
#include "platform/win/MessageBox.h"
#include "platform/win/Process.h"
#include "platform/win/tests/ProcessTestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;
namespace win = platform::win;

using ks_test::ReadFile;
using ks_test::TempFolder;

namespace {

// A launcher installed in `folder` (a copy of the built program).
fs::path InstallLauncher(const fs::path& folder)
{
    fs::create_directories(folder);
    const fs::path launcher = folder / "KtTaveloExportStarter";
    fs::copy_file(KS_STARTER_PROGRAM, launcher);
    return launcher;
}

// Runs the launcher with its standard output in `out` and KT_UI_SCRIPT set to `script`, by
// default an empty script beside `out` (a failure box is then printed and answered); returns the
// exit code.
int RunLauncher(const fs::path& launcher, const fs::path& out, fs::path script = {})
{
    if (script.empty()) {
        script = out.parent_path() / "empty-script.txt";
        std::ofstream{script};
    }
    const win::ProcessStart started =
        win::StartProcess("/bin/sh", {"sh", "-c", "KT_UI_SCRIPT=\"$2\" exec \"$0\" > \"$1\" 2>&1", launcher.string(),
                                      out.string(), script.string()});
    EXPECT_TRUE(started) << started.error;
    return started ? ks_test::WaitForExit(started.pid) : -1;
}

} // namespace

TEST(Launcher, ExporterPathIsTheSubfolderBesideTheLauncher)
{
    const std::pair<std::string, std::string> cases[] = {
        {"/opt/Makros/Export/KtTaveloExportStarter", "/opt/Makros/Export/KtHxmExport/KtHxmExport"},
        {"/Makros mit Blank/KtTaveloExportStarter", "/Makros mit Blank/KtHxmExport/KtHxmExport"},
        {"/KtTaveloExportStarter", "/KtHxmExport/KtHxmExport"},
        {"KtTaveloExportStarter", "KtTaveloExportStarter/KtHxmExport/KtHxmExport"},
    };
    for (const auto& [launcher, exporter] : cases)
        EXPECT_EQ(ExporterPathFor(launcher), exporter) << launcher;

    // No fixed-size buffer: a folder far beyond 512 characters is kept whole.
    const std::string deep = "/" + std::string(600, 'd') + "/" + std::string(300, 'e');
    EXPECT_EQ(ExporterPathFor(deep + "/KtTaveloExportStarter"), deep + "/KtHxmExport/KtHxmExport");
}

TEST(Launcher, MissingExporterIsReportedWithTheFullPath)
{
    TempFolder temp;
    const fs::path launcher = temp.Path() / "Makros" / "KtTaveloExportStarter";
    std::string seen;
    win::ScopedMessageBoxHandler handler([&](const std::string& text, const std::string& caption, unsigned type) {
        seen = caption + "|" + std::to_string(type) + "|" + text;
        return win::IDOK;
    });
    EXPECT_EQ(StartExporter(launcher.string()), 1);
    const std::string tried = (temp.Path() / "Makros" / "KtHxmExport" / "KtHxmExport").string();
    EXPECT_EQ(seen, "Fehler|0|KtHxmExport wurde nicht gefunden in " + tried +
                        ".\nBitte überprüfen Sie die Installation des Makros.");
}

// It did not do its job: the exit code says so as well.
TEST(Launcher, ProgramWithoutExporterShowsTheBoxAndEndsWithOne)
{
    TempFolder temp;
    const fs::path launcher = InstallLauncher(temp.Path() / "Makros mit Blank");
    const fs::path out = temp.Path() / "out.txt";
    EXPECT_EQ(RunLauncher(launcher, out), 1);
    const std::string text =
        ExporterNotFoundText((temp.Path() / "Makros mit Blank" / "KtHxmExport" / "KtHxmExport").string());
    EXPECT_EQ(ReadFile(out), "box: ok " + platform::ui::TranscriptText(text) + "\n");
}

// A script that is no regular file (a named pipe without a writer, a device) is refused with one
// line, and the launcher ends with 1 without showing a box or starting anything.
TEST(Launcher, ProgramWithAScriptThatCannotBeReadEndsWithOne)
{
    TempFolder temp;
    const fs::path launcher = InstallLauncher(temp.Path() / "Makros");
    const fs::path pipe = temp.Path() / "rohr";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    // A device that everybody may write is refused before it is looked at.
    const std::pair<fs::path, std::string> cases[] = {
        {pipe, "KT_UI_SCRIPT: cannot read the script " + pipe.string() +
                   ": it is not a regular file (a named pipe or a device)\n"},
        {"/dev/zero", "KT_UI_SCRIPT is refused: /dev/zero may be written by other users (mode 0666)\n"},
    };
    for (const auto& [script, said] : cases) {
        SCOPED_TRACE(script);
        const fs::path out = temp.Path() / "out.txt";
        EXPECT_EQ(RunLauncher(launcher, out, script), 1);
        EXPECT_EQ(ReadFile(out), said);
    }
}

TEST(Launcher, ProgramStartsTheExporterAndReturnsWithoutWaiting)
{
    TempFolder temp;
    const fs::path folder = temp.Path() / "Makros mit Blank";
    const fs::path launcher = InstallLauncher(folder);
    fs::create_directories(folder / "KtHxmExport");
    const fs::path exporter = folder / "KtHxmExport" / "KtHxmExport";
    const fs::path record = temp.Path() / "record.txt";
    const fs::path gate = temp.Path() / "gate";
    ASSERT_EQ(mkfifo(gate.c_str(), 0600), 0);
    // The stand-in exporter says that its window is up (and closes that pipe), writes what it
    // got, then blocks until the test opens the gate. Its descriptors are listed with their
    // targets: beyond 0-2 only the shell's own script.
    std::ofstream(exporter) << "#!/bin/sh\n"
                            << "[ \"$KT_STARTER_READY_FD\" = 3 ] && printf u >&3\n"
                            << "exec 3>&-\n"
                            << "exec > '" << record.string() << ".part'\n"
                            << "echo \"$0\"; echo \"$#\"\n"
                            << "ls -l /proc/$$/fd\n"
                            << "exec > /dev/null\n"
                            << "mv '" << record.string() << ".part' '" << record.string() << "'\n"
                            << "read line < '" << gate.string() << "'\n";
    fs::permissions(exporter, fs::perms::owner_all);

    // A descriptor of the caller without close-on-exec must not reach the exporter either.
    const int leaky = open("/dev/null", O_RDONLY);
    const fs::path out = temp.Path() / "out.txt";
    EXPECT_EQ(RunLauncher(launcher, out), 0); // returns while the exporter still waits
    close(leaky);
    EXPECT_EQ(ReadFile(out), "");

    for (int i = 0; i < 500 && !fs::exists(record); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::istringstream lines(ReadFile(record));
    std::string program, count, descriptor;
    std::getline(lines, program);
    std::getline(lines, count);
    EXPECT_EQ(program, exporter.string());
    EXPECT_EQ(count, "0");
    int listed = 0;
    while (std::getline(lines, descriptor)) { // "lr-x------ 1 user group 64 date 3 -> target"
        const size_t arrow = descriptor.find(" -> ");
        if (arrow == std::string::npos)
            continue;
        ++listed;
        const size_t blank = descriptor.rfind(' ', arrow - 1);
        if (std::stoi(descriptor.substr(blank + 1, arrow - blank - 1)) > 2) {
            EXPECT_EQ(descriptor.substr(arrow + 4), exporter.string()) << "reached the exporter: " << descriptor;
        }
    }
    EXPECT_GE(listed, 3);
    std::ofstream(gate) << "go\n"; // lets the stand-in end
}

// The launcher waits until the exporter's window is up, not for the export: an exporter that
// ends before (no display, a refused start) has its exit code passed on, one ended by a signal
// gives 128 + the signal, and one whose window is up leaves the launcher with 0 at once.
TEST(Launcher, ProgramPassesOnTheExitCodeOfAnExporterThatEndsBeforeItsWindow)
{
    struct Case {
        const char* what;
        std::string body; // the stand-in exporter's script after "#!/bin/sh"
        int exitCode;
    };
    const Case cases[] = {
        {"no display", "echo 'no display' >&2\nexit 1\n", 1},
        {"another exit code", "exit 7\n", 7},
        {"a clean end before the window", "exit 0\n", 0},
        {"killed", "kill -9 $$\n", 128 + 9},
        {"window up, still running", "echo $$ > \"$(dirname \"$0\")/pid\"\nprintf u >&3\nexec 3>&-\nexec sleep 60\n", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder temp;
        const fs::path folder = temp.Path() / "Makros";
        const fs::path launcher = InstallLauncher(folder);
        fs::create_directories(folder / "KtHxmExport");
        const fs::path exporter = folder / "KtHxmExport" / "KtHxmExport";
        std::ofstream(exporter) << "#!/bin/sh\n" << c.body;
        fs::permissions(exporter, fs::perms::owner_all);
        EXPECT_EQ(RunLauncher(launcher, temp.Path() / "out.txt"), c.exitCode);
        // The exporter whose window is up still runs when the launcher has ended.
        const fs::path pidFile = folder / "KtHxmExport" / "pid";
        if (fs::exists(pidFile)) {
            const pid_t running = std::stoi(ReadFile(pidFile));
            EXPECT_EQ(kill(running, 0), 0) << "the launcher waited for the export";
            kill(running, SIGKILL);
        }
    }
}
