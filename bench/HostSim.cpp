// The simulated host: loading synthetic projects of growing size, and walking a whole project
// through the dispatch driver (buildings, stories, walls with a typed value, a by-reference
// method and an object result, windows), in ns per host call. Skipped when the simulated host is
// not registered (build the KeltoSim target).
#include "hostsim/KeltoSim.h"
#include "hostsim/tools/ProjectGenerator.h"
#include "platform/com/Com.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

const char* const kProgID = "Kelto.Application.1";

// DISPIDs of the members walked (from the host's member tables).
constexpr DISPID kBuildings = 21, kStories = 2, kWalls = 3, kWallId = 10, kThickness = 3, kGetPosition = 18,
                 kWallStory = 7, kWindows = 5, kWindowId = 15;

template <typename F>
F Control(const char* name)
{
    return platform::com::FindServerFunction<F>(kProgID, name);
}

// Writes the generated project once per size and gives its file.
std::string ProjectFile(const hostsim::ProjectSize& size)
{
    std::string file = (std::filesystem::temp_directory_path() /
                        ("ks-hostsim-bench-" + std::to_string(getpid()) + "-" + std::to_string(size.wallsPerStory) + ".json"))
                           .string();
    std::ofstream(file, std::ios::binary) << hostsim::GenerateProject(size);
    return file;
}

int ObjectCount(const hostsim::ProjectSize& s)
{
    int stories = s.buildings * s.storiesPerBuilding;
    int walls = stories * s.wallsPerStory;
    return 2 + s.buildings + stories + walls + walls * s.windowsPerWall + stories * s.roomsPerStory;
}

bool Ready(benchmark::State& state)
{
    if (Control<decltype(&KeltoSim_LoadProject)>("KeltoSim_LoadProject"))
        return true;
    state.SkipWithError("the simulated host is not registered");
    return false;
}

void BM_LoadProject(benchmark::State& state)
{
    if (!Ready(state))
        return;
    hostsim::ProjectSize size{4, 4, static_cast<int>(state.range(0)), 2, 6};
    std::string file = ProjectFile(size);
    auto load = Control<decltype(&KeltoSim_LoadProject)>("KeltoSim_LoadProject");
    for (auto _ : state) {
        if (load(file.c_str()) != 0) {
            state.SkipWithError(Control<decltype(&KeltoSim_LastError)>("KeltoSim_LastError")());
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * ObjectCount(size));
    state.counters["objects"] = ObjectCount(size);
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(file));
    std::filesystem::remove(file);
}
BENCHMARK(BM_LoadProject)->Arg(4)->Arg(16)->Arg(64)->Unit(benchmark::kMillisecond);

COleDispatchDriver Get(COleDispatchDriver& d, DISPID id)
{
    IDispatch* p = nullptr;
    d.InvokeHelper(id, DISPATCH_PROPERTYGET, VT_DISPATCH, &p, nullptr);
    return COleDispatchDriver(p);
}

LONG Count(COleDispatchDriver& c)
{
    LONG n = 0;
    c.InvokeHelper(1, DISPATCH_PROPERTYGET, VT_I4, &n, nullptr);
    return n;
}

COleDispatchDriver Item(COleDispatchDriver& c, LONG i)
{
    IDispatch* p = nullptr;
    c.InvokeHelper(0, DISPATCH_METHOD, VT_DISPATCH, &p, VTS_I4, static_cast<int>(i));
    return COleDispatchDriver(p);
}

// Walks every collection as the exporter does (Count read again before each item).
template <typename Visit>
void Walk(COleDispatchDriver& parent, DISPID member, Visit visit)
{
    COleDispatchDriver items = Get(parent, member);
    for (LONG i = 1; i <= Count(items); ++i) {
        COleDispatchDriver item = Item(items, i);
        if (item.m_lpDispatch)
            visit(item);
    }
}

void BM_WalkProject(benchmark::State& state)
{
    if (!Ready(state))
        return;
    hostsim::ProjectSize size{2, 3, 16, 2, 4};
    std::string file = ProjectFile(size);
    Control<decltype(&KeltoSim_Reset)>("KeltoSim_Reset")();
    Control<decltype(&KeltoSim_LoadProject)>("KeltoSim_LoadProject")(file.c_str());
    Control<decltype(&KeltoSim_SetCallLogging)>("KeltoSim_SetCallLogging")(0);
    auto calls = Control<decltype(&KeltoSim_CallCount)>("KeltoSim_CallCount");
    COleDispatchDriver app;
    if (!app.CreateDispatch(kProgID)) {
        state.SkipWithError("the simulated host does not start");
        return;
    }
    long sum = 0;
    const long before = calls();
    for (auto _ : state) {
        Walk(app, kBuildings, [&](COleDispatchDriver& building) {
            Walk(building, kStories, [&](COleDispatchDriver& story) {
                Walk(story, kWalls, [&](COleDispatchDriver& wall) {
                    LONG id = 0;
                    float thickness = 0, x1 = 0, y1 = 0, x2 = 0, y2 = 0;
                    BOOL ok = 0;
                    wall.InvokeHelper(kWallId, DISPATCH_PROPERTYGET, VT_I4, &id, nullptr);
                    wall.InvokeHelper(kThickness, DISPATCH_PROPERTYGET, VT_R4, &thickness, nullptr);
                    wall.InvokeHelper(kGetPosition, DISPATCH_METHOD, VT_BOOL, &ok, VTS_PR4 VTS_PR4 VTS_PR4 VTS_PR4, &x1, &y1,
                                      &x2, &y2);
                    COleDispatchDriver back = Get(wall, kWallStory);
                    Walk(wall, kWindows, [&](COleDispatchDriver& window) {
                        LONG windowId = 0;
                        window.InvokeHelper(kWindowId, DISPATCH_PROPERTYGET, VT_I4, &windowId, nullptr);
                        sum += windowId;
                    });
                    sum += id;
                });
            });
        });
    }
    benchmark::DoNotOptimize(sum);
    const double hostCalls = static_cast<double>(calls() - before);
    state.counters["host_calls_per_walk"] = hostCalls / static_cast<double>(state.iterations());
    state.counters["ns_per_host_call"] = benchmark::Counter(hostCalls, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    app.ReleaseDispatch();
    std::filesystem::remove(file);
}
BENCHMARK(BM_WalkProject)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
