// Leaf traversal and sinks over one section of many leaves of one name (the shape of a list kept
// in an environment): env_traverse_leafs and env_sink (all four modes write every leaf or look
// it up) at 10,000 and 100,000 leaves. Ten times the leaves should cost about ten times the time.
#include "ksclb/Env.h"
#include "ksclb/KSEnv.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// An environment with one section holding `leaves` data elements named Item, read from text
// as a stored file would be.
KS_ENV Leaves(long leaves)
{
    std::string text = "[List]\n";
    for (long i = 0; i < leaves; ++i)
        text += "  Item =" + std::to_string(i) + "\n";
    KS_ENV env = env_open(1, nullptr);
    env_read_from_string(text.c_str(), env);
    return env;
}

int CountLeaf(KS_ENV, const char*, const char*, void* user)
{
    ++*static_cast<long*>(user);
    return 0;
}

void TraverseLeafs(benchmark::State& state)
{
    KS_ENV env = Leaves(state.range(0));
    for (auto _ : state) {
        long count = 0;
        if (env_traverse_leafs(env, CountLeaf, &count) != 0 || count != state.range(0))
            state.SkipWithError("traversal failed");
        benchmark::DoNotOptimize(count);
    }
    env_close(env, 0);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// Mode 2 into an empty environment: every leaf is created at its index.
void SinkIntoEmpty(benchmark::State& state)
{
    KS_ENV src = Leaves(state.range(0));
    for (auto _ : state) {
        KS_ENV dest = env_open(2, nullptr);
        if (env_sink(dest, src, 2) != 0 || env_count_elements(dest, "List", nullptr, 1) != state.range(0))
            state.SkipWithError("sink failed");
        state.PauseTiming();
        env_close(dest, 0);
        state.ResumeTiming();
    }
    env_close(src, 0);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// Mode 1 (append) onto a copy: every leaf counts the names already there.
void SinkAppend(benchmark::State& state)
{
    KS_ENV src = Leaves(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        KS_ENV dest = Leaves(state.range(0));
        state.ResumeTiming();
        if (env_sink(dest, src, 1) != 0 || env_count_elements(dest, "List", nullptr, 1) != 2 * state.range(0))
            state.SkipWithError("sink failed");
        state.PauseTiming();
        env_close(dest, 0);
        state.ResumeTiming();
    }
    env_close(src, 0);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

} // namespace

BENCHMARK(TraverseLeafs)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(SinkIntoEmpty)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(SinkAppend)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
