// The exporter's window under a virtual display while it saves the archive of a large generated
// project: it repaints, and its progress bar moves, until the archive is written.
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

} // namespace

// A project of about 10,000 objects (two buildings of 85 stories, one of each kind of a story's
// contents), exported from the dialog as a person's click would. Every pump during the save is
// looked at: the window must have drawn new frames and the bar must have moved while the log's
// last line was "Speichere Exportdatei...".
TEST(WindowInner, RepaintsAndMovesTheBarWhileSaving)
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

    std::set<unsigned long> frames;
    std::set<int> positions;
    for (const Sample& sample : samples) {
        if (sample.lastLine != "Speichere Exportdatei...")
            continue;
        frames.insert(sample.frames);
        positions.insert(sample.progress);
    }
    EXPECT_GE(frames.size(), 3u) << "frames drawn while saving";
    EXPECT_GE(positions.size(), 3u) << "positions of the bar while saving";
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
