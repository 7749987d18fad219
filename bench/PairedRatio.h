#pragma once
// A program's time beside a plain program's, measured so that the ratio holds from run to run on
// a busy machine as on an idle one: the two run side by side in pairs, taking turns at going
// first, and the figure is the median of the pairs' ratios with its quartiles. A load that comes
// or goes moves the pairs it falls on, both sides of each about alike, and leaves the median; a
// single run of each, one after the other, takes whatever load each met.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace bench {

// The pairs of a figure: enough for the median to stand when two or three pairs meet a burst.
constexpr int kPairs = 9;

struct Quartiles {
    double low = 0.0;    // a quarter of the values lie below it
    double median = 0.0;
    double high = 0.0;   // a quarter of the values lie above it
};

// The quartiles of the values (linear between neighbouring ranks); all zero without values.
inline Quartiles QuartilesOf(std::vector<double> values)
{
    if (values.empty())
        return {};
    std::sort(values.begin(), values.end());
    const auto at = [&](double share) {
        const double rank = share * static_cast<double>(values.size() - 1);
        const auto below = static_cast<std::size_t>(rank);
        const std::size_t above = std::min(below + 1, values.size() - 1);
        return values[below] + (rank - static_cast<double>(below)) * (values[above] - values[below]);
    };
    return {at(0.25), at(0.5), at(0.75)};
}

inline double MedianOf(std::vector<double> values)
{
    return QuartilesOf(std::move(values)).median;
}

// Runs `pairs` pairs of one run of `subject` and one of `floor`: the subject goes first in the
// first pair, and the two take turns from then on. A run returns false when it failed; the pairs
// end there and RunPairs returns false.
inline bool RunPairs(int pairs, const std::function<bool()>& subject, const std::function<bool()>& floor)
{
    for (int pair = 0; pair < pairs; ++pair) {
        const bool subjectFirst = pair % 2 == 0;
        const std::function<bool()>& first = subjectFirst ? subject : floor;
        const std::function<bool()>& second = subjectFirst ? floor : subject;
        if (!first() || !second())
            return false;
    }
    return true;
}

// Sets the counters <name>, the median of the pairs' ratios subject[i] / floor[i], and
// <name>_q1 and <name>_q3, its quartiles (half the pairs lie between them), and "pairs".
inline void ReportRatio(benchmark::State& state, const std::string& name, const std::vector<double>& subject,
                        const std::vector<double>& floor)
{
    std::vector<double> ratios;
    for (std::size_t pair = 0; pair < std::min(subject.size(), floor.size()); ++pair)
        ratios.push_back(subject[pair] / floor[pair]);
    const Quartiles q = QuartilesOf(ratios);
    state.counters[name] = q.median;
    state.counters[name + "_q1"] = q.low;
    state.counters[name + "_q3"] = q.high;
    state.counters["pairs"] = static_cast<double>(ratios.size());
}

// For work done in the benchmark's own process: times `subject` and `floor` (wall clock) in
// kPairs pairs, `prepare` (if given) run untimed before each of them, and reports their ratio as
// <name> (ReportRatio) and their median times as <name>_subject_ms and <name>_floor_ms. The
// iteration's time is the subject's median: register the benchmark with UseManualTime() and
// Iterations(1).
inline void TimePairs(benchmark::State& state, const std::string& name, const std::function<void()>& prepare,
                      const std::function<void()>& subject, const std::function<void()>& floor)
{
    const auto timed = [&prepare](const std::function<void()>& work, std::vector<double>& seconds) {
        return [&prepare, &work, &seconds] {
            if (prepare)
                prepare();
            const auto start = std::chrono::steady_clock::now();
            work();
            seconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
            return true;
        };
    };
    for (auto _ : state) {
        std::vector<double> subjectSeconds;
        std::vector<double> floorSeconds;
        RunPairs(kPairs, timed(subject, subjectSeconds), timed(floor, floorSeconds));
        ReportRatio(state, name, subjectSeconds, floorSeconds);
        state.counters[name + "_subject_ms"] = MedianOf(subjectSeconds) * 1e3;
        state.counters[name + "_floor_ms"] = MedianOf(floorSeconds) * 1e3;
        state.SetIterationTime(MedianOf(subjectSeconds));
    }
}

} // namespace bench
