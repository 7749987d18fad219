// The main dialog's log and whole exports through the main dialog, in both front ends: the
// scripted one (transcript discarded) and the window (FLTK), which runs on a virtual display as the
// screenshot test shows it: the program starts itself again under xvfb-run (without xvfb-run it
// takes the display in DISPLAY, and without one the window's figures are skipped).
//
// BM_LogLines/<lines>: lines appended to the log of an open dialog, each followed by a pump of
// the messages, as the export walks log and pump. Counters per front end (script_, window_):
//   us_per_line       the mean time of a line over the whole run
//   tail_us_per_line  the mean time of a line over the last tenth of the run: as large as the
//                     mean when a line costs no more in a long log than in a short one
// BM_DialogExport/<objects>: a generated project (hostsim-gen's generator) exported through the
// dialog: the export button clicked after the first paint, as a person does. The two front ends
// export in pairs, taking turns at going first (PairedRatio.h). Counters: objects (the
// statistics' total), script_cpu_s, window_cpu_s, script_s, window_s (wall; medians over the
// pairs), and cpu_ratio, wall_ratio (window / script: the median of the pairs' ratios, with
// their quartiles _q1 and _q3). The entry's time is the window's median.
//
// Every run is a process of its own (forked before anything of a front end exists), so that no
// run inherits another's windows, heap or host. Everything the runs write (projects, archives,
// registry, settings, state and runtime folders) is in folders of the program's own.
#include "KSXML/XML_DOMUtilities.h"
#include "KtHxmExport/Resource.h"
#include "KtHxmExport/XmlExportApp.h"
#include "KtHxmExport/XmlExportDlg.h"
#include "hostsim/tools/ProjectGenerator.h"
#include "platform/com/ClassRegistry.h"
#include "platform/ui/FrontEnd.h"
#include "platform/ui/ScriptFrontEnd.h"

#include "BenchFolder.h"
#include "PairedRatio.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using namespace platform::ui;

// The flag by which the program, started again under xvfb-run, knows that it runs there.
const char* const kUnderXvfbFlag = "--ks-under-xvfb";

enum class Face { Script, Window };

const char* FaceName(Face face)
{
    return face == Face::Script ? "script" : "window";
}

// --- measuring -----------------------------------------------------------------------------------

// Wall and processor time of one stretch of work.
class Stopwatch {
public:
    Stopwatch() : m_cpu(std::clock()), m_start(std::chrono::steady_clock::now()) {}
    double Wall() const { return std::chrono::duration<double>(std::chrono::steady_clock::now() - m_start).count(); }
    double Cpu() const { return static_cast<double>(std::clock() - m_cpu) / CLOCKS_PER_SEC; }

private:
    std::clock_t m_cpu;
    std::chrono::steady_clock::time_point m_start;
};

// Runs work in a child process and returns what it answered ({"error": ...} when the child did
// not answer).
json InChild(const std::function<json()>& work)
{
    int channel[2];
    if (pipe(channel) != 0)
        return {{"error", std::string("no pipe: ") + std::strerror(errno)}};
    const pid_t child = fork();
    if (child < 0)
        return {{"error", std::string("cannot fork: ") + std::strerror(errno)}};
    if (child == 0) {
        close(channel[0]);
        json answer;
        try {
            answer = work();
        } catch (const std::exception& error) {
            answer = {{"error", error.what()}};
        }
        const std::string text = answer.dump();
        for (size_t written = 0; written < text.size();) {
            const ssize_t n = write(channel[1], text.data() + written, text.size() - written);
            if (n <= 0)
                _exit(1);
            written += static_cast<size_t>(n);
        }
        // The child ends without the destructors of what the parent made before the fork.
        _exit(0);
    }
    close(channel[1]);
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = read(channel[0], buffer, sizeof buffer)) != 0;) {
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            break;
        text.append(buffer, static_cast<size_t>(n));
    }
    close(channel[0]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    json answer = json::parse(text, nullptr, false);
    if (answer.is_discarded() || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return {{"error", "the " + std::string(text.empty() ? "child gave no answer" : "child failed: " + text)}};
    return answer;
}

// --- the dialog in a child -----------------------------------------------------------------------

// The front end of the face; false when the window cannot be shown (no display).
bool UseFrontEnd(Face face)
{
    unsetenv("KT_UI_SCRIPT");
    if (face == Face::Script) {
        SetFrontEnd(std::make_unique<ScriptFrontEnd>("", [](std::string_view) {}));
        return true;
    }
    SetFrontEnd(nullptr);
    return std::string_view(CurrentFrontEnd().Name()) == "fltk";
}

// The main dialog that does the benchmark's work once it is on the screen (its first paint has
// connected to the host), then closes.
class BenchDialog : public CKtXmlExportDlg {
public:
    using CKtXmlExportDlg::CKtXmlExportDlg;

    void OnPaint() override
    {
        CKtXmlExportDlg::OnPaint();
        if (m_worked)
            return;
        m_worked = true;
        if (work)
            work();
        EndDialog(IDOK);
    }

    std::function<void()> work;

private:
    bool m_worked = false;
};

json LogLinesChild(Face face, int lines)
{
    if (!UseFrontEnd(face))
        return {{"skip", "no display for the window"}};
    CKtXmlExportApp app{"KtHxmExport"};
    BenchDialog dialog([](COleDispatchDriver&) { return false; });
    app.m_pMainWnd = &dialog;
    json answer;
    dialog.work = [&] {
        const std::string line = "Exportiere Wand - erfolgreich";
        const int tailStart = lines - lines / 10;
        Stopwatch whole;
        double tailStartedAt = 0.0;
        for (int i = 0; i < lines; ++i) {
            if (i == tailStart)
                tailStartedAt = whole.Wall();
            dialog.AddLogLine(line);
            ::PumpMessages();
        }
        const double seconds = whole.Wall();
        answer = {{"seconds", seconds}, {"tail_seconds", seconds - tailStartedAt}, {"tail_lines", lines - tailStart}};
    };
    dialog.DoModal();
    app.m_pMainWnd = nullptr;
    if (answer.is_null())
        return {{"error", "the dialog was not painted"}};
    return answer;
}

// The total of the statistics in the log ("Gesamtanzahl der Objekte: <n>"), 0 without one.
long LoggedObjects(CKtXmlExportDlg& dialog)
{
    static constexpr std::string_view total = "Gesamtanzahl der Objekte: ";
    CListBox& log = dialog.GetLogList();
    for (int i = log.GetCount() - 1; i >= 0; --i) {
        const std::string line = log.GetText(i);
        if (line.starts_with(total))
            return std::stol(line.substr(total.size()));
    }
    return 0;
}

json ExportChild(Face face, const std::string& project, const std::string& archive)
{
    setenv("KELTO_PROJECT", project.c_str(), 1);
    if (!UseFrontEnd(face))
        return {{"skip", "no display for the window"}};
    AfxOleInit();
    // The document library is started before the run, as the program does when it starts.
    if (!XML_DOMUtilities::getUtilities(0))
        return {{"error", "the document library does not start"}};
    CKtXmlExportApp app{"KtHxmExport"};
    BenchDialog dialog;
    app.m_pMainWnd = &dialog;
    json answer;
    dialog.work = [&] {
        dialog.SetDlgItemText(IDC_FILENAME, archive);
        Stopwatch run;
        dialog.OnCommand(IDC_EXPORT);
        answer = {{"seconds", run.Wall()}, {"cpu_seconds", run.Cpu()}};
    };
    dialog.DoModal();
    app.m_pMainWnd = nullptr;
    CListBox& log = dialog.GetLogList();
    const std::string last = log.GetCount() > 0 ? log.GetText(log.GetCount() - 1) : std::string();
    if (answer.is_null())
        return {{"error", "the dialog was not painted"}};
    if (last != "Datenexport erfolgreich fertiggestellt.")
        return {{"error", "the export failed: " + last}};
    answer["objects"] = LoggedObjects(dialog);
    return answer;
}

// --- the benchmarks ------------------------------------------------------------------------------

// The projects and archives of the runs.
const fs::path& Folder()
{
    static const bench::BenchFolder folder("bench-dialog");
    return folder.Path();
}

// Stops the entry with the child's reason; true when it did.
bool Failed(benchmark::State& state, const json& answer)
{
    if (!answer.contains("skip") && !answer.contains("error"))
        return false;
    state.SkipWithError(answer.value("skip", answer.value("error", std::string())).c_str());
    return true;
}

void BM_LogLines(benchmark::State& state)
{
    const int lines = static_cast<int>(state.range(0));
    for (auto _ : state) {
        for (const Face face : {Face::Script, Face::Window}) {
            const json answer = InChild([face, lines] { return LogLinesChild(face, lines); });
            if (Failed(state, answer))
                return;
            const std::string name = FaceName(face);
            const double seconds = answer["seconds"];
            state.counters[name + "_us_per_line"] = seconds * 1e6 / lines;
            state.counters[name + "_tail_us_per_line"] =
                answer["tail_seconds"].get<double>() * 1e6 / answer["tail_lines"].get<double>();
            if (face == Face::Window)
                state.SetIterationTime(seconds);
        }
    }
}

// Projects as the export benchmark's: every kind of a story's contents, 85 stories per building;
// two buildings make about 10,000 objects.
std::string ProjectFile(int buildings)
{
    static std::map<int, std::string> files;
    auto [it, added] = files.try_emplace(buildings);
    if (added) {
        hostsim::ProjectSize size;
        size.buildings = buildings;
        size.storiesPerBuilding = 85;
        it->second = (Folder() / ("project-" + std::to_string(buildings) + ".json")).string();
        std::ofstream(it->second, std::ios::binary) << hostsim::GenerateProject(size);
    }
    return it->second;
}

void BM_DialogExport(benchmark::State& state)
{
    const std::string project = ProjectFile(static_cast<int>(state.range(0)));
    const std::string archive = (Folder() / "Export.hxm").string();
    for (auto _ : state) {
        std::map<Face, std::vector<json>> runs;
        json failure;
        const auto exportIn = [&](Face face) {
            return [&, face] {
                fs::remove(archive);
                json answer = InChild([face, &project, &archive] { return ExportChild(face, project, archive); });
                if (answer.contains("skip") || answer.contains("error")) {
                    failure = std::move(answer);
                    return false;
                }
                runs[face].push_back(std::move(answer));
                return true;
            };
        };
        const bool ran = bench::RunPairs(bench::kPairs, exportIn(Face::Window), exportIn(Face::Script));
        fs::remove(archive);
        if (!ran) {
            Failed(state, failure);
            return;
        }
        const auto figures = [&runs](Face face, const char* key) {
            std::vector<double> values;
            for (const json& run : runs[face])
                values.push_back(run[key].get<double>());
            return values;
        };
        state.SetIterationTime(bench::MedianOf(figures(Face::Window, "seconds")));
        state.counters["objects"] = runs[Face::Script].front()["objects"].get<double>();
        state.counters["script_cpu_s"] = bench::MedianOf(figures(Face::Script, "cpu_seconds"));
        state.counters["window_cpu_s"] = bench::MedianOf(figures(Face::Window, "cpu_seconds"));
        state.counters["script_s"] = bench::MedianOf(figures(Face::Script, "seconds"));
        state.counters["window_s"] = bench::MedianOf(figures(Face::Window, "seconds"));
        bench::ReportRatio(state, "cpu_ratio", figures(Face::Window, "cpu_seconds"),
                           figures(Face::Script, "cpu_seconds"));
        bench::ReportRatio(state, "wall_ratio", figures(Face::Window, "seconds"), figures(Face::Script, "seconds"));
    }
}

// Starts the program again under xvfb-run with the same arguments; returns only when it cannot.
void RestartUnderXvfb(int argc, char** argv)
{
    const char* const xvfbRun = "/usr/bin/xvfb-run";
    char self[4096];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (access(xvfbRun, X_OK) != 0 || length <= 0)
        return;
    self[length] = '\0';
    // -noreset: a server that resets when its last client leaves refuses connections meanwhile.
    std::vector<std::string> arguments = {"xvfb-run", "-a", "-s", "-screen 0 800x700x24 -noreset", self, kUnderXvfbFlag};
    for (int i = 1; i < argc; ++i)
        arguments.emplace_back(argv[i]);
    std::vector<char*> pointers;
    for (std::string& argument : arguments)
        pointers.push_back(argument.data());
    pointers.push_back(nullptr);
    execv(xvfbRun, pointers.data());
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && std::string_view(argv[1]) == kUnderXvfbFlag) {
        argv[1] = argv[0];
        --argc;
        ++argv;
    } else {
        RestartUnderXvfb(argc, argv);
    }
    bench::UsePrivateEnvironment();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RegisterBenchmark("BM_LogLines", BM_LogLines)
        ->Arg(10000)
        ->Arg(100000)
        ->UseManualTime()
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_DialogExport", BM_DialogExport)
        ->ArgName("buildings")
        ->Arg(2)
        ->Arg(4)
        ->Arg(8)
        ->UseManualTime()
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
