// The main dialog's log and message pump, as the export walks use them: one log line per
// exported object and one pump before every object. Scripted front end, transcript discarded.
#include "KtHxmExport/XmlExportDlg.h"
#include "platform/ui/FrontEnd.h"
#include "platform/ui/ScriptFrontEnd.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using namespace platform::ui;

// A dialog that is open (its controls exist) without a host connection.
class OpenDialog {
public:
    OpenDialog()
    {
        SetFrontEnd(std::make_unique<ScriptFrontEnd>("", [](std::string_view) {}));
        dialog.BeginModal(nullptr);
        dialog.UpdateData(false);
        dialog.SetExportFileName("/home/planer/Projekte/Haus.hxm");
    }
    ~OpenDialog()
    {
        dialog.EndModal();
        SetFrontEnd(nullptr);
    }
    CKtXmlExportDlg dialog{[](COleDispatchDriver&) { return false; }};
};

void BM_AddLogLine(benchmark::State& state)
{
    OpenDialog open;
    const std::string line = "Exportiere Wand - erfolgreich";
    for (auto _ : state)
        open.dialog.AddLogLine(line);
    state.SetItemsProcessed(state.iterations());
    state.counters["lines"] = static_cast<double>(open.dialog.GetLogList().GetCount());
}
BENCHMARK(BM_AddLogLine)->Iterations(100000);

void BM_PumpMessagesIdle(benchmark::State& state)
{
    OpenDialog open;
    for (auto _ : state)
        ::PumpMessages();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PumpMessagesIdle);

} // namespace

BENCHMARK_MAIN();
