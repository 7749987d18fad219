// Speed of the value core: reading unit texts, converting quantities, converting variants,
// beside a plain strtod of the same numbers as the floor of what text to number can cost.
// VariantTextToDoubleBesideStrtod times the two over every number in pairs (PairedRatio.h): the
// ratio variant_text_ratio with its quartiles.
#include "ksStandard/KSUnit.h"
#include "ksStandard/KSVariant.h"

#include "PairedRatio.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// The list is built on the first call, and later calls hand out the same vector by reference.
// ParseUnitText calls this before its loop, so building the texts is not part of the measured
// time.
const std::vector<KS::CKSString>& UnitTexts()
{
    static const std::vector<KS::CKSString> texts = [] {
        std::vector<KS::CKSString> list;
        for (const char* text : {"kN", "kN*m/m2", "kg/m3", "N/mm2", "cm4/m", "kN*m/Rad", "1/K", "MN*m2", "m-2", "d%"})
            list.emplace_back(text);
        return list;
    }();
    return texts;
}

// Numbers as a reader finds them in files.
const std::vector<std::string>& NumberTexts()
{
    static const std::vector<std::string> texts = {"0", "1.5", "-273.15", "12345.678", "3.141592653589793",
                                                   "1e-7", "-0.001", "250000", "42.42", "6.02214076e23"};
    return texts;
}

// Each iteration builds one unit from the next text of the list and starts over after the last:
// with ten texts, n = 9 takes "d%" and n = 10 takes "kN" again. The result is thus a mean over
// short and compound units, not the cost of a single one.
void ParseUnitText(benchmark::State& state)
{
    const auto& texts = UnitTexts();
    size_t n = 0;
    for (auto _ : state) {
        CKSUnit u(1.0, texts[n++ % texts.size()]);
        benchmark::DoNotOptimize(u);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(ParseUnitText);

// The target unit is given as text, and its CKSString is made before the loop, so the time covers
// As alone and not the making of its argument.
void UnitAsText(benchmark::State& state)
{
    const CKSUnit load(2.5, CKSUnit::eKN_M2);
    const KS::CKSString unit("N/mm2");
    for (auto _ : state)
        benchmark::DoNotOptimize(load.As(unit));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(UnitAsText);

// The same quantity as in UnitAsText, but with the target given as an enumerator. The gap between
// the two results is what the text form of As costs.
void UnitAsNumber(benchmark::State& state)
{
    const CKSUnit load(2.5, CKSUnit::eKN_M2);
    for (auto _ : state)
        benchmark::DoNotOptimize(load.As(CKSUnit::eN_MM2));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(UnitAsNumber);

// Walks the same texts in the same order, with the same index arithmetic, as VariantTextToDouble,
// so that the two times can be compared directly.
void PlainStrtod(benchmark::State& state)
{
    const auto& texts = NumberTexts();
    size_t n = 0;
    for (auto _ : state) {
        const std::string& text = texts[n++ % texts.size()];
        benchmark::DoNotOptimize(std::strtod(text.c_str(), nullptr));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(PlainStrtod);

// The numbers of NumberTexts() as text variants.
std::vector<KS::CKSVariant> TextVariants()
{
    std::vector<KS::CKSVariant> values;
    for (const std::string& text : NumberTexts())
        values.emplace_back(text.c_str());
    return values;
}

void VariantTextToDouble(benchmark::State& state)
{
    const std::vector<KS::CKSVariant> values = TextVariants();
    size_t n = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(values[n++ % values.size()].AsDouble());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(VariantTextToDouble);

void VariantTextToLongFails(benchmark::State& state)
{
    const KS::CKSVariant value("12x");
    for (auto _ : state)
        benchmark::DoNotOptimize(value.AsLong(0L));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(VariantTextToLongFails);

void VariantDoubleToText(benchmark::State& state)
{
    std::vector<KS::CKSVariant> values;
    // The texts become doubles here, before the timing, so that the variants hold numbers and the
    // loop measures only number to text.
    for (const std::string& text : NumberTexts())
        values.emplace_back(std::strtod(text.c_str(), nullptr));
    size_t n = 0;
    for (auto _ : state) {
        KS::CKSString text = values[n++ % values.size()].AsString();
        benchmark::DoNotOptimize(text);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(VariantDoubleToText);

void VariantNumberConversions(benchmark::State& state)
{
    // One value for each of several source types. 5000000000 does not fit in 32 bits, and
    // 4000000000 fits only when unsigned (the signed limit is 2147483647).
    const KS::CKSVariant values[] = {KS::CKSVariant(17), KS::CKSVariant(5000000000LL), KS::CKSVariant(2.75),
                                     KS::CKSVariant(true), KS::CKSVariant(4000000000U)};
    size_t n = 0;
    for (auto _ : state) {
        const KS::CKSVariant& v = values[n++ % std::size(values)];
        benchmark::DoNotOptimize(v.AsLongLong(0LL));
        benchmark::DoNotOptimize(v.AsLong(0L));
    }
    // An item is one variant, so the time per item covers both conversions.
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(VariantNumberConversions);

// Each run of a pair reads every number this many times: a few hundred milliseconds, long
// enough that a run is not one slice of a busy processor.
constexpr int kRounds = 200000;

// Each side converts 200000 * 10 = 2000000 numbers per run. The first lambda holds the variants by
// reference, so they must live until TimePairs returns.
void VariantTextToDoubleBesideStrtod(benchmark::State& state)
{
    const std::vector<KS::CKSVariant> values = TextVariants();
    bench::TimePairs(
        state, "variant_text_ratio", {},
        [&values] {
            for (int round = 0; round < kRounds; ++round) {
                for (const KS::CKSVariant& value : values)
                    benchmark::DoNotOptimize(value.AsDouble());
            }
        },
        [] {
            for (int round = 0; round < kRounds; ++round) {
                for (const std::string& text : NumberTexts())
                    benchmark::DoNotOptimize(std::strtod(text.c_str(), nullptr));
            }
        });
}
// With manual time the library reports the time handed to it instead of its own clock's, and the
// fixed single iteration keeps it from repeating the whole set of pairs.
BENCHMARK(VariantTextToDoubleBesideStrtod)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

} // namespace

BENCHMARK_MAIN();
