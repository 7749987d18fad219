#include "KtTaveloExportStarter/StartExporter.h"

#include "platform/file/Descriptor.h"
#include "platform/ui/StartedSignal.h"
#include "platform/win/MessageBox.h"
#include "platform/win/Process.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using platform::file::FileDescriptor;

// The exit code of a process that has ended as `status` says (a signal as a shell gives it).
int ExitCodeOf(int status)
{
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return 1;
}

// Waits until the exporter says that its window is up (0) or ends (its exit code).
int AwaitExporter(pid_t exporter, FileDescriptor& signal)
{
    char up = 0;
    ssize_t got = 0;
    while ((got = ::read(signal.Get(), &up, 1)) < 0 && errno == EINTR) {
    }
    if (got == 1)
        return 0;
    int status = 0;
    while (::waitpid(exporter, &status, 0) < 0) {
        if (errno != EINTR)
            return 1;
    }
    return ExitCodeOf(status);
}

} // namespace

std::string ExporterPathFor(const std::string& launcherPath)
{
    const size_t slash = launcherPath.rfind('/');
    const std::string folder = slash == std::string::npos ? launcherPath : launcherPath.substr(0, slash);
    return folder + "/KtHxmExport/KtHxmExport";
}

std::string ExporterNotFoundText(const std::string& exporterPath)
{
    return "KtHxmExport wurde nicht gefunden in " + exporterPath +
           ".\nBitte überprüfen Sie die Installation des Makros.";
}

int StartExporter(const std::string& launcherPath)
{
    const std::string exporter = ExporterPathFor(launcherPath);
    // Without a pipe (no descriptors left) the exporter is started all the same, unwatched.
    int ends[2] = {-1, -1};
    const bool watched = ::pipe2(ends, O_CLOEXEC) == 0;
    FileDescriptor readEnd(ends[0]);
    FileDescriptor writeEnd(ends[1]);
    if (watched)
        ::setenv(platform::ui::kStartedSignalVariable, "3", 1);
    // The exact path is the program and its only argument: no search, no splitting at blanks.
    const platform::win::ProcessStart started = platform::win::StartProcess(exporter, {exporter}, writeEnd.Get());
    ::unsetenv(platform::ui::kStartedSignalVariable);
    writeEnd.Reset(-1);
    if (!started) {
        platform::win::MessageBox(ExporterNotFoundText(exporter), "Fehler", platform::win::MB_OK);
        return 1;
    }
    return watched ? AwaitExporter(started.pid, readEnd) : 0;
}
