// The cost of host calls through the typed proxies: one typed call (an I4 property, a BSTR
// property, a method with four by-reference outputs) and a collection walk, in ns per call, with
// the number of host calls each makes.
//
// Two hosts: a minimal in-process dispatch object (the fake automation object of platform/com with
// one raw handler), which shows the cost of the proxy layer and the dispatch driver alone, and the simulated host (hostsim, "Kelto.Application.1"
// with its sample project), which adds the cost of a host that looks its members up by DISPID.
// The simulated host's benchmarks are skipped when it is not registered (build the KeltoSim
// target).
#include "KtHxmExport/host/KeltoProxies.h"
#include "platform/com/Bstr.h"
#include "platform/com/ClassRegistry.h"
#include "platform/com/Interfaces.h"
#include "platform/com/testing/FakeDispatch.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

// ---- A minimal host object -------------------------------------------------------------------

// Answers as a wall (Type, ID, GetPosition), a building (Name) and a collection of `count` walls
// whose every item is `item`: one raw handler, so the fake adds no lookup of its own.
comtest::FakeDispatch::RawHandler BenchAnswers(LONG count, IDispatch* const* item)
{
    return [count, item](DISPID dispid, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO*) -> HRESULT {
        VariantInit(result);
        if (flags == DISPATCH_PROPERTYGET) {
            switch (dispid) {
            case 1: result->vt = VT_I4; result->lVal = count; return S_OK;     // Count
            case 2: result->vt = VT_I4; result->lVal = 3; return S_OK;         // IWall.Type
            case 5: result->vt = VT_BSTR; result->bstrVal = SysAllocString(u"Haus Süd"); return S_OK; // Name
            case 10: result->vt = VT_I4; result->lVal = 4711; return S_OK;     // IWall.ID
            default: return DISP_E_MEMBERNOTFOUND;
            }
        }
        if (dispid == 0 && params->cArgs == 1) { // Item
            result->vt = VT_DISPATCH;
            result->pdispVal = *item;
            (*item)->AddRef();
            return S_OK;
        }
        if (dispid == 18 && params->cArgs == 4) { // IWall.GetPosition
            for (UINT i = 0; i < 4; ++i)
                *params->rgvarg[i].pfltVal = static_cast<float>(i);
            result->vt = VT_BOOL;
            result->boolVal = VARIANT_TRUE;
            return S_OK;
        }
        return DISP_E_MEMBERNOTFOUND;
    };
}

// Both objects live for the whole program; their references are only counted.
IDispatch* g_item = nullptr;
comtest::FakeDispatch g_wall(BenchAnswers(0, &g_item));
comtest::FakeDispatch g_walls(BenchAnswers(1000, &g_item));

// Host calls made to both objects so far.
long HostCalls() { return g_wall.calls + g_walls.calls; }

template <typename T>
T BenchProxy(IDispatch& object)
{
    object.AddRef();
    return T(&object);
}

void Report(benchmark::State& state, long calls, int64_t itemsPerIteration = 1)
{
    state.SetItemsProcessed(state.iterations() * itemsPerIteration);
    state.counters["host_calls_per_item"] =
        static_cast<double>(calls) / static_cast<double>(state.iterations() * itemsPerIteration);
    state.counters["ns_per_item"] = benchmark::Counter(static_cast<double>(state.iterations() * itemsPerIteration),
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_FakeI4(benchmark::State& state)
{
    IWall wall = BenchProxy<IWall>(g_wall);
    const long before = HostCalls();
    for (auto _ : state)
        benchmark::DoNotOptimize(wall.GetType());
    Report(state, HostCalls() - before);
}
BENCHMARK(BM_FakeI4);

void BM_FakeBstr(benchmark::State& state)
{
    IBuilding building = BenchProxy<IBuilding>(g_wall);
    const long before = HostCalls();
    for (auto _ : state)
        benchmark::DoNotOptimize(building.GetName());
    Report(state, HostCalls() - before);
}
BENCHMARK(BM_FakeBstr);

void BM_FakeByReference(benchmark::State& state)
{
    IWall wall = BenchProxy<IWall>(g_wall);
    const long before = HostCalls();
    float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(wall.GetPosition(x1, y1, x2, y2));
        benchmark::DoNotOptimize(y2);
    }
    Report(state, HostCalls() - before);
}
BENCHMARK(BM_FakeByReference);

// Walks 1000 items, reading the ID of each: Count and Item per item, one Count at the end.
void BM_FakeCollectionWalk(benchmark::State& state)
{
    g_item = &g_wall;
    CHostCollection<IWall> walls = BenchProxy<CHostCollection<IWall>>(g_walls);
    const long before = HostCalls();
    for (auto _ : state) {
        LONG sum = 0;
        walls.ForEach([&](IWall& wall) { sum += wall.GetID(); });
        benchmark::DoNotOptimize(sum);
    }
    Report(state, HostCalls() - before, 1000);
}
BENCHMARK(BM_FakeCollectionWalk);

// ---- The simulated host ----------------------------------------------------------------------

using CallCountFunction = long (*)();
using SetLoggingFunction = void (*)(int);

struct SimHost {
    IKelto kelto;
    CallCountFunction callCount = nullptr;

    SimHost()
    {
        if (!kelto.CreateDispatch("Kelto.Application.1"))
            return;
        callCount = platform::com::FindServerFunction<CallCountFunction>("Kelto.Application.1", "KeltoSim_CallCount");
        if (auto logging = platform::com::FindServerFunction<SetLoggingFunction>("Kelto.Application.1",
                                                                                 "KeltoSim_SetCallLogging"))
            logging(0);
    }
    long Calls() const { return callCount ? callCount() : 0; }
};

SimHost& Sim()
{
    static SimHost host;
    return host;
}

// The first wall of the first story of the first building.
IWall FirstWall(IKelto& kelto)
{
    IWall first;
    kelto.GetBuildings().ForEach([&](IBuilding& building) {
        building.GetStories().ForEach([&](IStory& story) {
            story.GetWalls().ForEach([&](IWall& wall) {
                first = wall;
                return false;
            });
            return !first.IsValid();
        });
        return !first.IsValid();
    });
    return first;
}

bool SimReady(benchmark::State& state)
{
    if (Sim().kelto.IsValid() && Sim().callCount != nullptr)
        return true;
    state.SkipWithError("the simulated host is not registered");
    return false;
}

void BM_SimI4(benchmark::State& state)
{
    if (!SimReady(state))
        return;
    IWall wall = FirstWall(Sim().kelto);
    const long before = Sim().Calls();
    for (auto _ : state)
        benchmark::DoNotOptimize(wall.GetType());
    Report(state, Sim().Calls() - before);
}
BENCHMARK(BM_SimI4);

void BM_SimBstr(benchmark::State& state)
{
    if (!SimReady(state))
        return;
    const long before = Sim().Calls();
    for (auto _ : state)
        benchmark::DoNotOptimize(Sim().kelto.GetProgramName());
    Report(state, Sim().Calls() - before);
}
BENCHMARK(BM_SimBstr);

void BM_SimByReference(benchmark::State& state)
{
    if (!SimReady(state))
        return;
    IWall wall = FirstWall(Sim().kelto);
    float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    const long before = Sim().Calls();
    for (auto _ : state) {
        benchmark::DoNotOptimize(wall.GetPosition(x1, y1, x2, y2));
        benchmark::DoNotOptimize(y2);
    }
    Report(state, Sim().Calls() - before);
}
BENCHMARK(BM_SimByReference);

// Walks every wall of every story of every building, reading each wall's ID; per wall.
void BM_SimCollectionWalk(benchmark::State& state)
{
    if (!SimReady(state))
        return;
    int64_t walls = 0;
    const long before = Sim().Calls();
    for (auto _ : state) {
        LONG sum = 0;
        Sim().kelto.GetBuildings().ForEach([&](IBuilding& building) {
            building.GetStories().ForEach([&](IStory& story) {
                story.GetWalls().ForEach([&](IWall& wall) {
                    sum += wall.GetID();
                    ++walls;
                });
            });
        });
        benchmark::DoNotOptimize(sum);
    }
    const int64_t perIteration = state.iterations() > 0 ? walls / state.iterations() : 1;
    Report(state, Sim().Calls() - before, perIteration > 0 ? perIteration : 1);
}
BENCHMARK(BM_SimCollectionWalk);

} // namespace

BENCHMARK_MAIN();
