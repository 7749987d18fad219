// The exporter's window under a virtual display while the host loads a large generated project and
// while the exporter saves its archive: it repaints, and its progress bar moves, throughout.
#include "KtHxmExport/XmlExportDlg.h"
#include "hostsim/tools/ProjectGenerator.h"
#include "platform/com/ClassRegistry.h"
#include "platform/ui/FrontEnd.h"
#include "platform/ui/fltk/FltkFrontEnd.h"
#include "platform/win/ModulePath.h"
#include "platform/win/Process.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <utility>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// What the window showed at one pump of the run.
struct Sample {
    unsigned long frames = 0;
    int progress = 0;
    std::string lastLine;
};

std::string LastLogLine(CKtXmlExportDlg& dialog)
{
    platform::ui::CListBox& log = dialog.GetLogList();
    const int count = log.GetCount();
    return count > 0 ? log.GetText(count - 1) : std::string();
}

// Frames drawn and positions of the bar at the pumps made while the log's last line was `line`.
std::pair<std::set<unsigned long>, std::set<int>> SeenWhile(const std::vector<Sample>& samples, const std::string& line)
{
    std::pair<std::set<unsigned long>, std::set<int>> seen;
    for (const Sample& sample : samples) {
        if (sample.lastLine != line)
            continue;
        seen.first.insert(sample.frames);
        seen.second.insert(sample.progress);
    }
    return seen;
}

} // namespace

// A project of about 10,000 objects (two buildings of 85 stories, one of each kind of a story's
// contents), loaded by the host when the dialog connects on its first paint, and exported from
// the dialog as a person's click would. Every pump is looked at: the window must have drawn new
// frames and the bar must have moved while the log's last line was "Baue Verbindung zu Kelto
// auf..." (the host loading the project) and while it was "Speichere Exportdatei...".
TEST(WindowInner, RepaintsAndMovesTheBarWhileLoadingAndSaving)
{
    const fs::path folder = fs::temp_directory_path() / ("ks-window-" + std::to_string(getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    hostsim::ProjectSize size;
    size.buildings = 2;
    size.storiesPerBuilding = 85;
    const fs::path project = folder / "project.json";
    std::ofstream(project, std::ios::binary) << hostsim::GenerateProject(size);
    setenv("KELTO_PROJECT", project.c_str(), 1);
    unsetenv("KS_COM_REGISTRY");
    platform::com::ReloadClassRegistry();
    ASSERT_STREQ(platform::ui::CurrentFrontEnd().Name(), "fltk");

    const fs::path archive = folder / "Gross.hxm";
    std::vector<Sample> samples;
    {
        CKtXmlExportDlg dialog;
        platform::ui::SetPumpObserver([&] {
            samples.push_back({platform::ui::PaintedFrames(), dialog.GetProgressBar().GetPos(), LastLogLine(dialog)});
        });
        // Once the first paint has connected to the host: the name, then "&Exportieren".
        std::function<void()> exportWhenConnected;
        exportWhenConnected = [&] {
            if (dialog.GetConnection().GetApplication() == nullptr) {
                platform::ui::RunLater(0.1, exportWhenConnected);
                return;
            }
            dialog.SetExportFileName(archive.string());
            dialog.UpdateData(false);
            dialog.OnExport();
            dialog.EndDialog(1);
        };
        platform::ui::RunLater(0.1, exportWhenConnected);
        dialog.DoModal();
        platform::ui::SetPumpObserver({});
        EXPECT_TRUE(dialog.LastExportWritten()) << LastLogLine(dialog);
    }
    EXPECT_TRUE(fs::exists(archive));

    const auto [loadFrames, loadPositions] = SeenWhile(samples, "Baue Verbindung zu Kelto auf...");
    EXPECT_GE(loadFrames.size(), 3u) << "frames drawn while the host loads the project";
    EXPECT_GE(loadPositions.size(), 3u) << "positions of the bar while the host loads the project";
    const auto [saveFrames, savePositions] = SeenWhile(samples, "Speichere Exportdatei...");
    EXPECT_GE(saveFrames.size(), 3u) << "frames drawn while saving";
    EXPECT_GE(savePositions.size(), 3u) << "positions of the bar while saving";
    fs::remove_all(folder);
}

// Runs the inner test under a virtual display; the server does not reset when its last client
// leaves (it refuses connections meanwhile).
TEST(Window, RepaintsWhileSavingUnderAVirtualDisplay)
{
    ASSERT_EQ(access("/usr/bin/xvfb-run", X_OK), 0) << "xvfb-run is not installed (package xvfb)";
    const platform::win::ProcessStart started = platform::win::StartProcess(
        "/usr/bin/xvfb-run", {"xvfb-run", "-a", "-s", "-screen 0 1024x768x24 -noreset",
                              platform::win::GetProgramPath(), "--gtest_filter=WindowInner.*"});
    ASSERT_TRUE(started) << started.error;
    int status = 0;
    ASSERT_EQ(waitpid(started.pid, &status, 0), started.pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}
