// The export walk of generated projects with every kind of a story's contents so far (walls with
// segments, lambda values, layers, doors, windows and openings; supports, beams, virtual walls and
// contours) at two sizes 10x apart, with the host calls made per element written. The time of the
// larger size should stay within 11x the smaller one's, and the host calls per element at most
// 1.5 at both sizes. Skipped when the simulated host is not registered (build the KeltoSim target).
#include "KSXML/XML_DOMUtilities.h"
#include "KtHxmExport/Walks.h"
#include "KtHxmExport/model/Kelto.h"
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

template <typename F>
F Control(const char* name)
{
    return platform::com::FindServerFunction<F>(kProgID, name);
}

// The walks' view of the dialog: nothing is shown.
class BenchContext final : public CKtWalkContext {
public:
    void PumpMessages() override {}
    bool IsCancelRequested() const override { return false; }
    COleDispatchDriver* GetApplication() const override { return application; }
    void AddLogLine(const std::string&) override {}
    void StepProgress() override {}
    void SetProgressTotal(int) override {}

    COleDispatchDriver* application = nullptr;
};

// The generated project of 2 buildings with `stories` stories each, served by the simulated host.
class Served {
public:
    explicit Served(int stories)
    {
        m_file = fs::temp_directory_path() /
                 ("ks-bench-story-" + std::to_string(getpid()) + "-" + std::to_string(stories) + ".json");
        hostsim::ProjectSize size;
        size.storiesPerBuilding = stories;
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

void BM_StoryContentsExportWalk(benchmark::State& state)
{
    Served served(static_cast<int>(state.range(0)));
    if (!served.Ready()) {
        state.SkipWithError("the simulated host is not registered");
        return;
    }
    auto callCount = Control<decltype(&KeltoSim_CallCount)>("KeltoSim_CallCount");
    auto clearCalls = Control<decltype(&KeltoSim_ClearCallLog)>("KeltoSim_ClearCallLog");
    long calls = 0;
    long elements = 0;
    for (auto _ : state) {
        XML_DOMDocument document;
        XML_DOMUtilities::getUtilities(0)->createDocument("KeltoDataExchange", document);
        XML_DOMElement root = document.getDocumentElement();
        clearCalls();
        auto kelto = MakeRootObject(&served.application, &document, &root);
        ExportObject(served.context, kelto.get());
        calls = callCount();
        state.PauseTiming();
        elements = CountElements(root);
        state.ResumeTiming();
    }
    state.counters["elements"] = static_cast<double>(elements);
    state.counters["host_calls"] = static_cast<double>(calls);
    state.counters["calls_per_element"] = static_cast<double>(calls) / static_cast<double>(elements);
    state.counters["elements/s"] = benchmark::Counter(static_cast<double>(elements) * static_cast<double>(state.iterations()),
                                                      benchmark::Counter::kIsRate);
}

} // namespace

BENCHMARK(BM_StoryContentsExportWalk)->Arg(5)->Arg(50)->Unit(benchmark::kMillisecond)->Iterations(5);

BENCHMARK_MAIN();
