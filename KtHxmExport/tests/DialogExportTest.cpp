// The export button of the main dialog, run from a script against the bundled sample project:
// the archive it writes, and a run that is cancelled or loses its host while it walks the
// project, after which the dialog works on.
#include "KtHxmExport/ArchivePassword.h"
#include "KtHxmExport/XmlExportApp.h"
#include "KtHxmExport/XmlExportDlg.h"
#include "KtHxmExport/tests/ExportTestSupport.h"
#include "platform/ui/FrontEnd.h"
#include "platform/ui/ScriptFrontEnd.h"

#include <gtest/gtest.h>

namespace {

using namespace exporttest;
using namespace platform::ui;

// The scripted front end with a hook on every pump of the message queue.
class HookedFrontEnd : public ScriptFrontEnd {
public:
    HookedFrontEnd(std::string_view script, Output output, std::function<void(int)> onPump)
        : ScriptFrontEnd(script, std::move(output)), m_onPump(std::move(onPump))
    {
    }
    void PumpMessages() override
    {
        ScriptFrontEnd::PumpMessages();
        if (m_onPump)
            m_onPump(++m_pumps);
    }

private:
    std::function<void(int)> m_onPump;
    int m_pumps = 0;
};

class DialogExportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = FreshHostAndFolder("ks-dialog-export");
        target = folder / "Sample.hxm";
    }
    void TearDown() override
    {
        SetFrontEnd(nullptr);
        KELTOSIM(KeltoSim_Reset)();
        fs::remove_all(folder);
    }

    // Runs the dialog with the script; onPump sees every pump from the first one on.
    void Run(const std::string& script, std::function<void(int)> onPump = {})
    {
        SetFrontEnd(std::make_unique<HookedFrontEnd>(
            script, [this](std::string_view line) { transcript.emplace_back(line); }, std::move(onPump)));
        app.m_pMainWnd = &dialog;
        dialog.DoModal();
        app.m_pMainWnd = nullptr;
    }
    std::vector<std::string> Logs() const
    {
        std::vector<std::string> lines;
        for (const std::string& line : transcript) {
            if (line.starts_with("log: "))
                lines.push_back(line.substr(5));
        }
        return lines;
    }
    size_t CountLog(const std::string& text) const
    {
        const auto logs = Logs();
        return static_cast<size_t>(std::count(logs.begin(), logs.end(), text));
    }
    std::string ExportScript(int runs) const
    {
        std::string script = "set 1004 " + target.string() + "\n";
        for (int i = 0; i < runs; ++i)
            script += "click 1006\nanswer yes\n";
        return script + "state\nclick 1\n";
    }
    void WriteOldFile() { std::ofstream(target, std::ios::binary) << "old archive"; }

    CKtXmlExportApp app{"KtHxmExport"};
    CKtXmlExportDlg dialog;
    std::vector<std::string> transcript;
    fs::path folder;
    fs::path target;
};

// Whether a pump comes inside the export walk, before its fourth object (the progress position
// counts the objects of the export walk only).
bool InExportWalk(const CKtXmlExportDlg& dialog)
{
    return dialog.IsBusy() && dialog.GetProgressPos() == 3;
}

TEST_F(DialogExportTest, ExportOfTheSampleWritesMacroEntriesAndThenExportXml)
{
    Run(ExportScript(1));
    EXPECT_EQ(ArchiveEntries(target), (std::vector<std::string>{"MW ID=301.kfx", "MW ID=304.kfx", "MW ID=303.kfx", "Export.xml"}));
    EXPECT_EQ(ReadEntry(target, "MW ID=303.kfx").first, "FENSTER Giebel\nForm=Rundbogen\nRadius=50\n");
    const std::string xml = ReadEntry(target, "Export.xml", BuildArchivePassword()).first;
    EXPECT_NE(xml.find("<IChimney ID=\"401\">"), std::string::npos);
    EXPECT_EQ(CountLog("Anzahl der Gebäude: 2"), 1u);
    EXPECT_EQ(CountLog("Anzahl der Wohnungen: 2"), 1u);
    // The macro text of window 305 cannot be read: it has no entry, and the log says so once.
    EXPECT_EQ(CountLog("Makro-Dateien von Fenstern wurden nicht gefunden"), 1u);
    EXPECT_EQ(Logs().back(), "Datenexport erfolgreich fertiggestellt.");
    EXPECT_EQ(dialog.GetProgressBar().GetPos(), 0);
    EXPECT_GT(dialog.GetProgressTotal(), 8);
}

TEST_F(DialogExportTest, CancelInTheExportWalkKeepsTheOldFileAndTheNextRunWorks)
{
    WriteOldFile();
    bool cancelled = false;
    Run(ExportScript(2), [&](int) {
        if (!cancelled && InExportWalk(dialog)) {
            cancelled = true;
            dialog.OnCancelExport();
        }
    });
    EXPECT_EQ(CountLog("Datenexport wurde abgebrochen."), 1u);
    EXPECT_EQ(CountLog("Datenexport erfolgreich fertiggestellt."), 1u);
    EXPECT_EQ(ArchiveEntries(target).back(), "Export.xml");
    EXPECT_FALSE(dialog.IsCancelRequested());
}

TEST_F(DialogExportTest, HostEndingInTheExportWalkKeepsTheOldFileAndLeavesTheDialogUsable)
{
    WriteOldFile();
    bool ended = false;
    Run(ExportScript(1), [&](int) {
        if (!ended && InExportWalk(dialog)) {
            ended = true;
            KELTOSIM(KeltoSim_EndHost)();
        }
    });
    EXPECT_EQ(ReadFile(target), "old archive");
    const auto logs = Logs();
    const auto cancelled = std::find(logs.begin(), logs.end(), "Datenexport wurde abgebrochen.");
    ASSERT_NE(cancelled, logs.end());
    ASSERT_NE(cancelled + 1, logs.end());
    EXPECT_TRUE((cancelled + 1)->starts_with("Ursache: ")) << *(cancelled + 1);
    // After the run: not busy, the buttons as before, the progress at 0.
    EXPECT_NE(std::find(transcript.begin(), transcript.end(), "state: 1006 enabled visible &Exportieren"),
              transcript.end());
    EXPECT_NE(std::find(transcript.begin(), transcript.end(), "state: 1012 disabled visible &Abbrechen"),
              transcript.end());
    EXPECT_NE(std::find(transcript.begin(), transcript.end(), "state: 1 enabled visible &Beenden"),
              transcript.end());
    EXPECT_FALSE(dialog.IsBusy());
    EXPECT_EQ(dialog.GetProgressBar().GetPos(), 0);
}

TEST_F(DialogExportTest, HostExitEventCancelsTheRunAndTellsTheUser)
{
    WriteOldFile();
    bool fired = false;
    Run(ExportScript(1), [&](int) {
        if (!fired && InExportWalk(dialog)) {
            fired = true;
            KELTOSIM(KeltoSim_FireEvent)("ProgramExit");
        }
    });
    EXPECT_EQ(ReadFile(target), "old archive");
    EXPECT_EQ(CountLog("Datenexport wurde abgebrochen."), 1u);
    EXPECT_EQ(std::count(transcript.begin(), transcript.end(),
                         "box: ok Kelto wurde beendet! Ein Datenexport ist nur nach einem Neustart des "
                         "Exportfilters möglich."),
              1);
    // After the run: export stays off (that takes a restart) and the name stays as typed.
    EXPECT_NE(std::find(transcript.begin(), transcript.end(), "state: 1006 disabled visible &Exportieren"),
              transcript.end());
    EXPECT_NE(std::find(transcript.begin(), transcript.end(), "state: 1004 enabled visible " + target.string()),
              transcript.end());
    EXPECT_TRUE(dialog.HostEnded());
}

} // namespace
