// The export walk (and the analysis walk) of generated projects with every kind the export
// writes and 20 labelings, 20 cuts and 20 dimension lines per story (these live in the
// application's collections and name their story), at S and 10S stories. Goals: the host calls
// per exported object grow by at most 10% from S to 10S, and the time at most 11x. A walk that
// logs a failed object is reported as an error. Skipped when the simulated host is not
// registered (build the KeltoSim target).
// Each size in a process of its own: --benchmark_filter='ExportWalk/10/' and 'ExportWalk/100/'.
#include "KSXML/XML_DOMUtilities.h"
#include "KtHxmExport/Walks.h"
#include "KtHxmExport/model/Kelto.h"
#include "KtHxmExport/model/StringTable.h"
#include "hostsim/KeltoSim.h"
#include "hostsim/tools/ProjectGenerator.h"
#include "platform/com/Com.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

const char* const kProgID = "Kelto.Application.1";
constexpr int kAnnotationsPerStory = 20;

template <typename F>
F Control(const char* name)
{
    return platform::com::FindServerFunction<F>(kProgID, name);
}

std::string FailedLineEnd()
{
    const std::string text = ktexport::LoadString(ktexport::IDS_EXPORT_FAILED);
    const size_t argument = text.find("%1");
    return argument == std::string::npos ? text : text.substr(argument + 2);
}

// The walks' view of the dialog: nothing is shown; the objects walked and the failed ones are
// counted.
class BenchContext final : public CKtWalkContext {
public:
    void PumpMessages() override {}
    bool IsCancelRequested() const override { return false; }
    COleDispatchDriver* GetApplication() const override { return application; }
    void AddLogLine(const std::string& line) override
    {
        if (line.find(failed) != std::string::npos)
            ++failures;
    }
    void StepProgress() override { ++objects; }
    void SetProgressTotal(int) override {}

    COleDispatchDriver* application = nullptr;
    // The end of the log line of an object that could not be written (" - fehlgeschlagen").
    std::string failed = FailedLineEnd();
    long objects = 0;
    long failures = 0;
};

// The generated project of one building with `stories` stories, every kind in it, served by the
// simulated host.
class Served {
public:
    explicit Served(int stories)
    {
        m_file = fs::temp_directory_path() /
                 ("ks-bench-story-" + std::to_string(getpid()) + "-" + std::to_string(stories) + ".json");
        hostsim::ProjectSize size;
        size.buildings = 1;
        size.storiesPerBuilding = stories;
        size.annotationsPerStory = kAnnotationsPerStory;
        std::ofstream(m_file, std::ios::binary) << hostsim::GenerateProject(size);
        auto load = Control<decltype(&KeltoSim_LoadProject)>("KeltoSim_LoadProject");
        if (!load || load(m_file.c_str()) != 0)
            return;
        Control<decltype(&KeltoSim_SetCallLogging)>("KeltoSim_SetCallLogging")(0);
        application.CreateDispatch(kProgID);
        context.application = &application;
    }
    ~Served()
    {
        application.ReleaseDispatch();
        fs::remove(m_file);
    }
    Served(const Served&) = delete;
    Served& operator=(const Served&) = delete;

    bool Ready() const { return application.m_lpDispatch != nullptr; }

    COleDispatchDriver application;
    BenchContext context;

private:
    fs::path m_file;
};

long CountElements(const XML_DOMElement& element)
{
    XML_DOMNodeList list;
    return element.getElementsByTagName("*", list) + 1;
}

// Runs walk(served) once per iteration, on the project of state.range(0) stories, and sets the
// counters of the last walk: the objects walked (what walk gives), the host calls and the calls
// per object.
template <typename Walk>
void RunWalks(benchmark::State& state, Walk walk)
{
    Served served(static_cast<int>(state.range(0)));
    if (!served.Ready()) {
        state.SkipWithError("the simulated host is not registered");
        return;
    }
    auto callCount = Control<decltype(&KeltoSim_CallCount)>("KeltoSim_CallCount");
    auto clearCalls = Control<decltype(&KeltoSim_ClearCallLog)>("KeltoSim_ClearCallLog");
    long calls = 0;
    long objects = 0;
    for (auto _ : state) {
        clearCalls();
        objects = walk(served);
        calls = callCount();
    }
    state.counters["objects"] = static_cast<double>(objects);
    state.counters["host_calls"] = static_cast<double>(calls);
    state.counters["calls_per_object"] = objects > 0 ? static_cast<double>(calls) / static_cast<double>(objects) : 0.0;
    if (served.context.failures > 0)
        state.SkipWithError("an object of the generated project failed to export");
}

void BM_StoryContentsExportWalk(benchmark::State& state)
{
    long elements = 0;
    RunWalks(state, [&state, &elements](Served& served) {
        XML_DOMDocument document;
        XML_DOMUtilities::getUtilities(0)->createDocument("KeltoDataExchange", document);
        XML_DOMElement root = document.getDocumentElement();
        served.context.objects = 0;
        auto kelto = MakeRootObject(&served.application, &document, &root);
        ExportObject(served.context, kelto.get());
        state.PauseTiming();
        elements = CountElements(root);
        state.ResumeTiming();
        return served.context.objects;
    });
    state.counters["elements"] = static_cast<double>(elements);
    state.counters["elements/s"] = benchmark::Counter(
        static_cast<double>(elements) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// The analysis walk counts the same objects, reading the same collections.
void BM_StoryContentsAnalysisWalk(benchmark::State& state)
{
    RunWalks(state, [](Served& served) {
        CKtProjectStructure structure;
        auto kelto = MakeRootObject(&served.application, nullptr, nullptr);
        AnalyseObject(served.context, kelto.get(), structure);
        return static_cast<long>(structure.GetProgressCount());
    });
}

} // namespace

// S = 10 stories and 10S = 100.
BENCHMARK(BM_StoryContentsExportWalk)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_StoryContentsAnalysisWalk)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond)->Iterations(5);

BENCHMARK_MAIN();
