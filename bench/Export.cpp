// The whole export run of a generated project (buildings, stories, chimneys with a texture, and
// dwellings) against the simulated host, in objects per second and peak memory, beside its floor
// in the same run: serialising the same document and zipping the same bytes under the password.
// Two sizes, 10x apart, show whether the run grows linearly; run one size per process
// (--benchmark_filter=BM_Export/99/) to compare them on a fresh heap. Skipped when the simulated
// host is not registered (build the KeltoSim target).
#include "KSXML/XML_DOMUtilities.h"
#include "KtHxmExport/ArchivePassword.h"
#include "KtHxmExport/ExportRun.h"
#include "KtHxmExport/model/DocumentText.h"
#include "KtHxmExport/Walks.h"
#include "KtHxmExport/model/Kelto.h"
#include "hostsim/KeltoSim.h"
#include "platform/com/Com.h"
#include "platform/zip/ZipArchive.h"

#include "BenchFolder.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using platform::zip::CZipArchive;
using platform::zip::CZipMemFile;

const char* const kProgID = "Kelto.Application.1";
constexpr int kBuildings = 10;
constexpr int kStoriesPerBuilding = 100;

template <typename F>
F Control(const char* name)
{
    return platform::com::FindServerFunction<F>(kProgID, name);
}

const fs::path& Folder()
{
    static const bench::BenchFolder folder("bench-export");
    return folder.Path();
}

// The objects that the export counts in the statistics for a number of chimneys per story.
int ObjectCount(int chimneysPerStory)
{
    const int stories = kBuildings * kStoriesPerBuilding;
    return kBuildings + stories + stories * chimneysPerStory + kBuildings;
}

// The project file with kBuildings buildings of kStoriesPerBuilding stories, each story with
// chimneysPerStory chimneys that share one texture, and one dwelling per building.
std::string ProjectFile(int chimneysPerStory)
{
    json objects;
    json buildings = json::array();
    json dwellings = json::array();
    objects["texture"] = {{"interface", "ITexture"}, {"Name", "klinker.bmp"}, {"Angle", 0.25}, {"Width", 24.0},
                          {"Height", 11.5}, {"UseTexture", true}, {"Color", 8421504}};
    int id = 1;
    for (int b = 0; b < kBuildings; ++b) {
        const std::string building = "b" + std::to_string(b);
        json stories = json::array();
        for (int s = 0; s < kStoriesPerBuilding; ++s) {
            const std::string story = building + "s" + std::to_string(s);
            json chimneys = json::array();
            for (int c = 0; c < chimneysPerStory; ++c) {
                const std::string chimney = story + "c" + std::to_string(c);
                objects[chimney] = {{"interface", "IChimney"}, {"ID", id++}, {"Type", c % 3},
                                    {"Thickness", 11.5}, {"Width", 36.5 + c}, {"Height", 275.0},
                                    {"Angle", 0.0}, {"ToCeiling", true}, {"Remark", "Zug " + std::to_string(c)},
                                    {"Story", story}, {"Texture", "texture"},
                                    {"GetPosition", {{"result", true}, {"out", {c * 50.0, s * 10.0}}}}};
                chimneys.push_back(chimney);
            }
            objects[story] = {{"interface", "IStory"}, {"ID", id++}, {"Name", "Geschoss " + std::to_string(s)},
                              {"BaseHeight", s * 275.0}, {"LichteHoehe", 250.0}, {"Building", building},
                              {"Chimneys", chimneys}, {"Objects", json::array()}};
            stories.push_back(story);
        }
        objects[building] = {{"interface", "IBuilding"}, {"ID", id++}, {"Name", "Haus " + std::to_string(b)},
                             {"Area", 120.5}, {"Volume", 980.25}, {"Stories", stories}, {"Objects", json::array()}};
        buildings.push_back(building);
        const std::string dwelling = "d" + std::to_string(b);
        objects[dwelling] = {{"interface", "IDwelling"}, {"Name", "Wohnung " + std::to_string(b)},
                             {"Buildings", {building}}, {"Stories", {stories[0], stories[1]}}};
        dwellings.push_back(dwelling);
    }
    objects["project"] = {{"interface", "IProject"}, {"Name", "/projekte/gross.ktp"}, {"ShortName", "gross"}};
    objects["kelto"] = {{"interface", "IKelto"}, {"ProgramName", "Kelto"}, {"ProgramVersion", 8 << 16},
                        {"ActiveProject", "project"}, {"Buildings", buildings}, {"Dwellings", dwellings}};
    const fs::path file = Folder() / ("project-" + std::to_string(chimneysPerStory) + ".json");
    std::ofstream(file, std::ios::binary) << json{{"application", "kelto"}, {"objects", objects}}.dump();
    return file.string();
}

// The main dialog of the benchmark: it keeps nothing of the log.
class BenchContext final : public CKtExportContext {
public:
    void PumpMessages() override {}
    bool IsCancelRequested() const override { return false; }
    COleDispatchDriver* GetApplication() const override { return application; }
    void AddLogLine(const std::string& line) override { lastLine = line; }
    void StepProgress() override { ++position; }
    void SetProgressTotal(int value) override { total = value; }
    std::string TakeFileName() override { return fileName; }
    void FocusFileName() override {}
    bool StoreObjectFilesChecked() override { return false; }
    int MessageBox(const std::string&, unsigned) override { return 6; /* yes: overwrite */ }
    void SetBusy(bool) override {}
    void ClearCancel() override {}
    int GetProgressTotal() const override { return total; }
    void SetProgressRange(int, int) override {}
    void ResetProgress() override { position = 0; }
    std::string ExporterVersionText() override { return "13.0.2.0"; }

    COleDispatchDriver* application = nullptr;
    std::string fileName;
    std::string lastLine;
    int position = 0;
    int total = 0;
};

// The simulated host serving the project of this size, connected.
class Host {
public:
    explicit Host(int chimneysPerStory)
    {
        auto load = Control<decltype(&KeltoSim_LoadProject)>("KeltoSim_LoadProject");
        if (!load || load(ProjectFile(chimneysPerStory).c_str()) != 0)
            return;
        Control<decltype(&KeltoSim_SetCallLogging)>("KeltoSim_SetCallLogging")(0);
        application.CreateDispatch(kProgID);
    }
    bool Ready() const { return application.m_lpDispatch != nullptr; }

    COleDispatchDriver application;
};

// The simulated host serving the project of the benchmark's size, and the dialog connected to it.
// The benchmark is skipped when the simulated host is not registered.
class Connected {
public:
    explicit Connected(benchmark::State& state) : chimneys(static_cast<int>(state.range(0))), host(chimneys)
    {
        context.application = &host.application;
        context.fileName = (Folder() / "Export.hxm").string();
        if (!host.Ready())
            state.SkipWithError("the simulated host is not registered");
    }
    bool Ready() const { return host.Ready(); }

    // The export walk into a new document.
    void FillDocument(XML_DOMDocument& document)
    {
        XML_DOMUtilities::getUtilities(0)->createDocument("KeltoDataExchange", document);
        XML_DOMElement root = document.getDocumentElement();
        auto kelto = MakeRootObject(&host.application, &document, &root);
        ExportObject(context, kelto.get());
    }

    const int chimneys;
    Host host;
    BenchContext context;
};

// Resets the peak resident size of the process, so that the next reading is the peak since now.
void ResetPeakMemory()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

// A size field of /proc/self/status in MiB: "VmHWM" the peak resident size, "VmRSS" the current.
double StatusMiB(const std::string& field)
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind(field + ":", 0) == 0)
            return std::stod(line.substr(field.size() + 1)) / 1024.0;
    }
    return 0.0;
}

void BM_Export(benchmark::State& state)
{
    Connected run(state);
    if (!run.Ready())
        return;
    double peak = 0.0;
    double base = 0.0;
    for (auto _ : state) {
        base = StatusMiB("VmRSS");
        ResetPeakMemory();
        RunExport(run.context);
        peak = StatusMiB("VmHWM");
        if (run.context.lastLine != "Datenexport erfolgreich fertiggestellt.")
            state.SkipWithError(run.context.lastLine.c_str());
    }
    const int objects = ObjectCount(run.chimneys);
    state.counters["objects"] = objects;
    state.counters["objects/s"] = benchmark::Counter(static_cast<double>(objects) * static_cast<double>(state.iterations()),
                                                     benchmark::Counter::kIsRate);
    state.counters["peak_MiB"] = peak - base;
    state.counters["archive_MiB"] = static_cast<double>(fs::file_size(run.context.fileName)) / (1024.0 * 1024.0);
}

// The floor: the same document serialised, cleaned and zipped under the password.
void BM_SerialiseAndZip(benchmark::State& state)
{
    Connected run(state);
    if (!run.Ready())
        return;
    XML_DOMDocument document;
    run.FillDocument(document);
    const std::string target = (Folder() / "Floor.hxm").string();
    const std::string password = BuildArchivePassword();
    size_t bytes = 0;
    for (auto _ : state) {
        std::ostringstream out;
        XML_DOMUtilities::getUtilities(0)->writeDocument(document, out, 0, 0);
        std::string text = std::move(out).str();
        CleanControlBytes(text.data(), text.size());
        bytes = text.size();
        CZipMemFile memory(1024);
        memory.Write(text.data(), text.size());
        CZipArchive archive;
        archive.Open(target, CZipArchive::zipCreate, 0);
        archive.SetPassword(password);
        archive.AddNewFile(memory, "Export.xml", CZipArchive::levelDefault, 7, 0x10000);
        archive.Close(0, false);
    }
    state.counters["objects"] = ObjectCount(run.chimneys);
    state.counters["xml_MiB"] = static_cast<double>(bytes) / (1024.0 * 1024.0);
}

// The parts of the run without the archive: the analysis walk, and the export walk that fills a
// new document.
void BM_AnalysisWalk(benchmark::State& state)
{
    Connected run(state);
    if (!run.Ready())
        return;
    for (auto _ : state)
        AnalyseProject(run.context);
    state.counters["objects"] = ObjectCount(run.chimneys);
}

void BM_ExportWalk(benchmark::State& state)
{
    Connected run(state);
    if (!run.Ready())
        return;
    for (auto _ : state) {
        XML_DOMDocument document;
        run.FillDocument(document);
    }
    state.counters["objects"] = ObjectCount(run.chimneys);
}

} // namespace

BENCHMARK(BM_AnalysisWalk)->Arg(9)->Arg(99)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ExportWalk)->Arg(9)->Arg(99)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Export)->Arg(9)->Arg(99)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SerialiseAndZip)->Arg(9)->Arg(99)->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_MAIN();
