// Speed of the number formatter: CKSNum2Str(2) on doubles and CKSNum2Str() on 64-bit integers,
// beside std::to_chars with the CKSString of its result (the floor of what a formatter that
// returns a CKSString can cost) and snprintf.
#include "ksStandard/KSNum2Str.h"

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

void ToCharsDouble(benchmark::State& state)
{
    const auto& values = Doubles();
    size_t n = 0;
    for (auto _ : state) {
        char buffer[64];
        const auto done = std::to_chars(buffer, buffer + sizeof buffer, values[n++ % values.size()],
                                        std::chars_format::fixed, 2);
        *done.ptr = '\0';
        benchmark::DoNotOptimize(KS::CKSString(buffer));
    }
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
    for (auto _ : state) {
        char buffer[32];
        *std::to_chars(buffer, buffer + sizeof buffer - 1, values[n++ % values.size()]).ptr = '\0';
        benchmark::DoNotOptimize(KS::CKSString(buffer));
    }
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

} // namespace

BENCHMARK_MAIN();
