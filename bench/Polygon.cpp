// The intersection of two contours beside GEOS's intersection and area of the same prebuilt
// pairs.  The overlap test of the ceiling slabs meets building outlines of 8 to 32 vertices; the
// larger contours show how the splitting and the vertex pool grow:
//   Stars      pairs of star polygons of n vertices that overlap in part (many crossings);
//   Regular    pairs of regular polygons of n vertices whose boundaries cross twice;
//   Combs      a comb of t teeth against the same comb turned by a right angle (4t^2 crossings);
//   NearCopies a regular polygon of n vertices against a copy of it turned by 1e-9 to 1e-3 rad
//              or moved by 1e-8 to 1e-4 (boundaries within the tolerance of each other);
//   ShiftedByTolerance  a regular polygon against a copy moved by exactly the tolerance;
//   EllipseInCircle     a circle of n vertices against an ellipse of n vertices inside it whose
//              ends touch the circle within the tolerance.
// PolygonBooleanBesideGeos<family>/n runs the two side by side in pairs taking turns at going
// first (bench/PairedRatio.h), in processor time: the counter geos_ratio is the median of the
// pairs' ratios ours / GEOS with its quartiles geos_ratio_q1 and geos_ratio_q3, and ours_us and
// geos_us are the median times of one intersection.  PolygonBoolean<family> and
// GeosIntersection<family> time each alone.
#include "KtHxmExport/polygon/PolygonBoolean.h"
#include "KtHxmExport/polygon/tests/PolygonGeos.h"
#include "KtHxmExport/polygon/tests/PolygonShapes.h"

#include "PairedRatio.h"

#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <numbers>
#include <utility>
#include <vector>

namespace {

using polytest::Points;
using Pairs = std::vector<std::pair<Points, Points>>;

constexpr std::size_t kPairs = 64;

Pairs StarPairs(int n)
{
    polytest::Random random(static_cast<uint64_t>(n));
    Pairs pairs;
    while (pairs.size() < kPairs) {
        Points a = polytest::StarPolygon(random, n, {0, 0}, 10);
        Points b = polytest::StarPolygon(random, n, {random.Uniform(-6, 6), random.Uniform(-6, 6)}, 10);
        pairs.emplace_back(std::move(a), std::move(b));
    }
    return pairs;
}

Pairs RegularPairs(int n)
{
    polytest::Random random(static_cast<uint64_t>(n) + 1);
    Pairs pairs;
    while (pairs.size() < kPairs) {
        const double angle = random.Uniform(0, 2 * std::numbers::pi);
        const double distance = random.Uniform(4, 16);
        pairs.emplace_back(polytest::RegularPolygon(n, {0, 0}, 10, random.Uniform(0, 1)),
                           polytest::RegularPolygon(n, {distance * std::cos(angle), distance * std::sin(angle)}, 10,
                                                    random.Uniform(0, 1)));
    }
    return pairs;
}

// A regular polygon of n vertices against a copy of it that offset(random) moves (its center)
// and turns (radians).
Pairs CopyPairs(int n, uint64_t seed, const std::function<std::pair<PolyPoint, double>(polytest::Random&)>& offset)
{
    polytest::Random random(seed);
    Pairs pairs;
    while (pairs.size() < kPairs) {
        const double turn = random.Uniform(0, 1);
        const auto [center, by] = offset(random);
        pairs.emplace_back(polytest::RegularPolygon(n, {0, 0}, 10, turn), polytest::RegularPolygon(n, center, 10, turn + by));
    }
    return pairs;
}

// Turned by 1e-9 to 1e-3 rad, or moved by 1e-8 to 1e-4.
Pairs NearCopyPairs(int n)
{
    return CopyPairs(n, static_cast<uint64_t>(n) + 2, [](polytest::Random& random) {
        const double angle = random.Uniform(0, 2 * std::numbers::pi);
        if (random.Chance(0.5)) {
            return std::pair{PolyPoint{0, 0}, std::pow(10.0, random.Uniform(-9, -3))};
        }
        const double by = std::pow(10.0, random.Uniform(-8, -4));
        return std::pair{PolyPoint{by * std::cos(angle), by * std::sin(angle)}, 0.0};
    });
}

// Moved by the tolerance in some direction.
Pairs ShiftedByTolerancePairs(int n)
{
    return CopyPairs(n, static_cast<uint64_t>(n) + 3, [](polytest::Random& random) {
        const double angle = random.Uniform(0, 2 * std::numbers::pi);
        return std::pair{PolyPoint{kPolyTolerance * std::cos(angle), kPolyTolerance * std::sin(angle)}, 0.0};
    });
}

// A regular polygon against an ellipse of as many vertices, turned some way, whose major axis
// reaches within a tenth of the tolerance of the polygon's edges.
Pairs EllipseInCirclePairs(int n)
{
    polytest::Random random(static_cast<uint64_t>(n) + 4);
    Pairs pairs;
    const double inradius = 10 * std::cos(std::numbers::pi / n);
    while (pairs.size() < kPairs) {
        const double major = inradius - 1e-7;
        const double minor = major * random.Uniform(0.5, 0.99);
        const double turn = random.Uniform(0, std::numbers::pi);
        Points ellipse;
        for (int i = 0; i < n; ++i) {
            const double t = 2 * std::numbers::pi * i / n;
            const double x = major * std::cos(t);
            const double y = minor * std::sin(t);
            ellipse.push_back({x * std::cos(turn) - y * std::sin(turn), x * std::sin(turn) + y * std::cos(turn)});
        }
        pairs.emplace_back(polytest::RegularPolygon(n, {0, 0}, 10, random.Uniform(0, 1)), polytest::Closed(ellipse));
    }
    return pairs;
}

// A comb of t teeth of height t on a base, counterclockwise: the teeth are the strips
// k + 0.25 <= x <= k + 0.75, 0 <= y <= t.
Points Comb(int t)
{
    Points points{{0, -1}, {double(t), -1}, {double(t), 0}};
    for (int k = t - 1; k >= 0; --k) {
        points.push_back({k + 0.75, 0});
        points.push_back({k + 0.75, double(t)});
        points.push_back({k + 0.25, double(t)});
        points.push_back({k + 0.25, 0});
    }
    points.push_back({0, 0});
    return polytest::Closed(points);
}

// The comb against itself mirrored at the diagonal (turned by a right angle, kept
// counterclockwise) and moved a little, so that every tooth crosses every other tooth.
Pairs CombPairs(int t)
{
    Pairs pairs;
    const Points a = Comb(t);
    for (std::size_t i = 0; i < 4; ++i) {
        Points b;
        for (auto it = a.rbegin(); it != a.rend(); ++it) {
            b.push_back({it->y + 0.1 + 0.01 * i, it->x + 0.13});
        }
        pairs.emplace_back(a, std::move(b));
    }
    return pairs;
}

// The contours of the pairs as the intersection takes them.
class BooleanInputs {
public:
    explicit BooleanInputs(const Pairs& pairs)
    {
        for (const auto& [a, b] : pairs) {
            firsts_.emplace_back(a);
            seconds_.emplace_back(b);
        }
    }

    // Intersects the i-th pair (cyclically) and frees the results.
    void Run(std::size_t i)
    {
        i %= firsts_.size();
        int count = 0;
        PolyContour* results = nullptr;
        benchmark::DoNotOptimize(PolygonBoolean(firsts_[i].Record(), seconds_[i].Get(), &count, &results, false));
        for (int c = 0; c < count; ++c) {
            PolyFree(&results[c].vertices);
        }
        PolyFree(&results);
    }

private:
    std::vector<polytest::Contour> firsts_;
    std::vector<polytest::Contour> seconds_;
};

// The same pairs as GEOS geometries.
class GeosInputs {
public:
    explicit GeosInputs(const Pairs& pairs)
    {
        for (const auto& [a, b] : pairs) {
            geometries_.emplace_back(geos_.Polygon(a), geos_.Polygon(b));
        }
    }

    void Run(std::size_t i)
    {
        const auto& [a, b] = geometries_[i % geometries_.size()];
        benchmark::DoNotOptimize(geos_.IntersectionArea(a.get(), b.get()));
    }

private:
    polytest::Geos geos_;
    std::vector<std::pair<polytest::Geos::Geometry, polytest::Geos::Geometry>> geometries_;
};

void Boolean(benchmark::State& state, const Pairs& pairs)
{
    BooleanInputs inputs(pairs);
    std::size_t next = 0;
    for (auto _ : state) {
        inputs.Run(next++);
    }
}

void Geos(benchmark::State& state, const Pairs& pairs)
{
    GeosInputs inputs(pairs);
    std::size_t next = 0;
    for (auto _ : state) {
        inputs.Run(next++);
    }
}

// The processor time of this thread, in seconds.
double ProcessorSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
}

// Processor seconds per call of run over calls calls (run(first), run(first + 1), ...).
template <typename Run>
double SecondsPerCall(Run& run, std::size_t first, std::size_t calls)
{
    const double start = ProcessorSeconds();
    for (std::size_t i = first; i < first + calls; ++i) {
        run.Run(i);
    }
    return (ProcessorSeconds() - start) / static_cast<double>(calls);
}

// Each run of a side lasts about this long, so that the clock's grain and a burst of load
// weigh little in it.
constexpr double kRunSeconds = 0.02;

void BesideGeos(benchmark::State& state, const Pairs& pairs)
{
    BooleanInputs ours(pairs);
    GeosInputs geos(pairs);
    // Each run about kRunSeconds on the slower side, at least one call: the two sides of a pair
    // intersect the same pairs, and the runs go on through the pairs where the last one ended
    // (the large combs take seconds a call).
    const double slower = std::max(SecondsPerCall(ours, 0, 1), SecondsPerCall(geos, 0, 1));
    const auto calls = static_cast<std::size_t>(std::max(1.0, std::ceil(kRunSeconds / slower)));
    for (auto _ : state) {
        std::vector<double> oursSeconds;
        std::vector<double> geosSeconds;
        bench::RunPairs(
            bench::kPairs,
            [&] {
                oursSeconds.push_back(SecondsPerCall(ours, oursSeconds.size() * calls, calls));
                return true;
            },
            [&] {
                geosSeconds.push_back(SecondsPerCall(geos, geosSeconds.size() * calls, calls));
                return true;
            });
        bench::ReportRatio(state, "geos_ratio", oursSeconds, geosSeconds);
        state.counters["ours_us"] = bench::MedianOf(oursSeconds) * 1e6;
        state.counters["geos_us"] = bench::MedianOf(geosSeconds) * 1e6;
        state.SetIterationTime(bench::MedianOf(oursSeconds));
    }
}

void PolygonBooleanStars(benchmark::State& state) { Boolean(state, StarPairs(static_cast<int>(state.range(0)))); }
void GeosIntersectionStars(benchmark::State& state) { Geos(state, StarPairs(static_cast<int>(state.range(0)))); }
void PolygonBooleanRegular(benchmark::State& state) { Boolean(state, RegularPairs(static_cast<int>(state.range(0)))); }
void GeosIntersectionRegular(benchmark::State& state) { Geos(state, RegularPairs(static_cast<int>(state.range(0)))); }
void PolygonBooleanCombs(benchmark::State& state) { Boolean(state, CombPairs(static_cast<int>(state.range(0)))); }
void GeosIntersectionCombs(benchmark::State& state) { Geos(state, CombPairs(static_cast<int>(state.range(0)))); }
void PolygonBooleanBesideGeosStars(benchmark::State& state) { BesideGeos(state, StarPairs(static_cast<int>(state.range(0)))); }
void PolygonBooleanBesideGeosRegular(benchmark::State& state) { BesideGeos(state, RegularPairs(static_cast<int>(state.range(0)))); }
void PolygonBooleanBesideGeosCombs(benchmark::State& state) { BesideGeos(state, CombPairs(static_cast<int>(state.range(0)))); }
void PolygonBooleanBesideGeosNearCopies(benchmark::State& state) { BesideGeos(state, NearCopyPairs(static_cast<int>(state.range(0)))); }
void PolygonBooleanBesideGeosEllipseInCircle(benchmark::State& state) { BesideGeos(state, EllipseInCirclePairs(static_cast<int>(state.range(0)))); }
void PolygonBooleanBesideGeosShiftedByTolerance(benchmark::State& state)
{
    BesideGeos(state, ShiftedByTolerancePairs(static_cast<int>(state.range(0))));
}

BENCHMARK(PolygonBooleanStars)->Arg(8)->Arg(32)->Arg(128)->Arg(512)->Arg(2048);
BENCHMARK(GeosIntersectionStars)->Arg(8)->Arg(32)->Arg(128)->Arg(512)->Arg(2048);
BENCHMARK(PolygonBooleanRegular)->Arg(8)->Arg(32)->Arg(128)->Arg(512)->Arg(2048);
BENCHMARK(GeosIntersectionRegular)->Arg(8)->Arg(32)->Arg(128)->Arg(512)->Arg(2048);
BENCHMARK(PolygonBooleanCombs)->Arg(40)->Arg(80)->Arg(320)->Unit(benchmark::kMillisecond);
BENCHMARK(GeosIntersectionCombs)->Arg(40)->Arg(80)->Arg(320)->Unit(benchmark::kMillisecond);
BENCHMARK(PolygonBooleanBesideGeosStars)->Arg(8)->Arg(32)->Arg(128)->Arg(512)->Arg(2048)->UseManualTime()->Iterations(1);
BENCHMARK(PolygonBooleanBesideGeosRegular)->Arg(8)->Arg(32)->Arg(128)->Arg(512)->Arg(2048)->Arg(8192)->UseManualTime()->Iterations(1);
BENCHMARK(PolygonBooleanBesideGeosNearCopies)->Arg(128)->Arg(512)->Arg(2048)->Arg(8192)->UseManualTime()->Iterations(1);
BENCHMARK(PolygonBooleanBesideGeosEllipseInCircle)->Arg(512)->Arg(2048)->Arg(8192)->UseManualTime()->Iterations(1);
BENCHMARK(PolygonBooleanBesideGeosShiftedByTolerance)->Arg(128)->Arg(512)->Arg(2048)->Arg(8192)->UseManualTime()->Iterations(1);
BENCHMARK(PolygonBooleanBesideGeosCombs)->Arg(40)->Arg(80)->Arg(320)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
