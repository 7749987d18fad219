// Speed of the number formatter: CKSNum2Str(2) on doubles and CKSNum2Str() on 64-bit integers,
// beside std::to_chars with the CKSString of its result (the floor of what a formatter that
// returns a CKSString can cost) and snprintf. The *BesideToChars entries time every value
// formatted both ways in pairs (PairedRatio.h): the ratios num2str_double_ratio and
// num2str_int64_ratio with their quartiles.
#include "ksStandard/KSNum2Str.h"

#include "PairedRatio.h"

#include <benchmark/benchmark.h>

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <random>
#include <vector>

namespace {

const std::vector<double>& Doubles()
{
    static const std::vector<double> values = [] {
        std::mt19937_64 rng(1);
        std::uniform_real_distribution<double> magnitude(-3.0, 6.0);
        std::vector<double> list;
        for (int i = 0; i < 1024; ++i)
            list.push_back((i % 2 ? -1.0 : 1.0) * std::pow(10.0, magnitude(rng)));
        return list;
    }();
    return values;
}

const std::vector<int64_t>& Integers()
{
    static const std::vector<int64_t> values = [] {
        std::mt19937_64 rng(2);
        std::vector<int64_t> list;
        for (int i = 0; i < 1024; ++i)
            list.push_back(static_cast<int64_t>(rng()) >> (rng() % 63));
        return list;
    }();
    return values;
}

void Num2StrDouble(benchmark::State& state)
{
    const KS::CKSNum2Str format(2);
    const auto& values = Doubles();
    size_t n = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(format(values[n++ % values.size()]));
}
BENCHMARK(Num2StrDouble);

// The floor: std::to_chars with two decimals, and the CKSString of its text.
KS::CKSString ToCharsFixed2(double value)
{
    char buffer[64];
    const auto done = std::to_chars(buffer, buffer + sizeof buffer - 1, value, std::chars_format::fixed, 2);
    *done.ptr = '\0';
    return KS::CKSString(buffer);
}

KS::CKSString ToCharsInteger(int64_t value)
{
    char buffer[32];
    *std::to_chars(buffer, buffer + sizeof buffer - 1, value).ptr = '\0';
    return KS::CKSString(buffer);
}

void ToCharsDouble(benchmark::State& state)
{
    const auto& values = Doubles();
    size_t n = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(ToCharsFixed2(values[n++ % values.size()]));
}
BENCHMARK(ToCharsDouble);

void SnprintfDouble(benchmark::State& state)
{
    const auto& values = Doubles();
    size_t n = 0;
    for (auto _ : state) {
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "%.*f", 2, values[n++ % values.size()]);
        benchmark::DoNotOptimize(buffer);
    }
}
BENCHMARK(SnprintfDouble);

void Num2StrInt64(benchmark::State& state)
{
    const KS::CKSNum2Str format;
    const auto& values = Integers();
    size_t n = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(format(static_cast<long long>(values[n++ % values.size()])));
}
BENCHMARK(Num2StrInt64);

void ToCharsInt64(benchmark::State& state)
{
    const auto& values = Integers();
    size_t n = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(ToCharsInteger(values[n++ % values.size()]));
}
BENCHMARK(ToCharsInt64);

void SnprintfInt64(benchmark::State& state)
{
    const auto& values = Integers();
    size_t n = 0;
    for (auto _ : state) {
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%lld", static_cast<long long>(values[n++ % values.size()]));
        benchmark::DoNotOptimize(buffer);
    }
}
BENCHMARK(SnprintfInt64);

// Each run of a pair formats every value this many times: a few hundred milliseconds, long
// enough that a run is not one slice of a busy processor.
constexpr int kRounds = 1000;

// Runs `format` on every value kRounds times.
template <class Value, class Format>
void FormatEach(const std::vector<Value>& values, const Format& format)
{
    for (int round = 0; round < kRounds; ++round) {
        for (const Value value : values)
            benchmark::DoNotOptimize(format(value));
    }
}

void Num2StrDoubleBesideToChars(benchmark::State& state)
{
    const KS::CKSNum2Str format(2);
    bench::TimePairs(
        state, "num2str_double_ratio", {}, [&] { FormatEach(Doubles(), format); },
        [] { FormatEach(Doubles(), ToCharsFixed2); });
}
BENCHMARK(Num2StrDoubleBesideToChars)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

void Num2StrInt64BesideToChars(benchmark::State& state)
{
    const KS::CKSNum2Str format;
    bench::TimePairs(
        state, "num2str_int64_ratio", {},
        [&] { FormatEach(Integers(), [&format](int64_t value) { return format(static_cast<long long>(value)); }); },
        [] { FormatEach(Integers(), ToCharsInteger); });
}
BENCHMARK(Num2StrInt64BesideToChars)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

} // namespace

BENCHMARK_MAIN();
