// Speed of the standard services on large inputs: reading an entry-set text of long ranges, and
// adding many entries to an enumeration text and many messages to a message collector. Each
// runs at 10x and 100x a size that its users reach, so that the time shows whether it grows in
// proportion to the input.
#include "ksStandard/KSAWL.h"
#include "ksStandard/KSMessenger.h"
#include "ksStandard/KSTextaufzaehlung.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// "0-65534," repeated to the given size in bytes, without the last comma.
KS::CKSString RangesText(size_t bytes)
{
    std::string text;
    while (text.size() + 8 <= bytes)
        text += "0-65534,";
    text.pop_back();
    return KS::CKSString(text.c_str());
}

void ReadEntrySetRanges(benchmark::State& state)
{
    const KS::CKSString text = RangesText(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        KS::CAWL set;
        if (set.Init(text) != 0 || set.Count() != 65535)
            std::abort();
        benchmark::DoNotOptimize(set);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.GetLength()));
}
BENCHMARK(ReadEntrySetRanges)->Arg(10 << 10)->Arg(100 << 10)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

std::vector<KS::CKSString> Entries(int64_t count)
{
    std::vector<KS::CKSString> entries;
    entries.reserve(static_cast<size_t>(count));
    for (int64_t i = 0; i < count; ++i)
        entries.emplace_back(("Eintrag " + std::to_string(i)).c_str());
    return entries;
}

void AddEnumerationEntries(benchmark::State& state)
{
    const std::vector<KS::CKSString> entries = Entries(state.range(0));
    for (auto _ : state) {
        KS::CTextaufzaehlung list;
        for (const KS::CKSString& entry : entries)
            list.AddAufzaehlungseintrag(entry, false);
        if (list.AnzahlAufzaehlung() != entries.size())
            std::abort();
        benchmark::DoNotOptimize(list);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(AddEnumerationEntries)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void AddMessages(benchmark::State& state)
{
    const std::vector<KS::CKSString> texts = Entries(state.range(0));
    for (auto _ : state) {
        CKSMessenger messenger("bench");
        for (const KS::CKSString& text : texts)
            messenger.AddMessage(1, static_cast<CKSMessenger::eCATEGORY>(1), 2, CKSMessenger::eAusnahme, text);
        benchmark::DoNotOptimize(messenger);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(AddMessages)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
