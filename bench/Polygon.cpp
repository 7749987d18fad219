// The intersection of two contours beside GEOS's intersection and area of the same prebuilt
// pairs, in ns per pair.  The overlap test of the ceiling slabs meets building outlines of 8 to
// 32 vertices; the larger contours show how the splitting and the vertex pool grow:
//   Stars      pairs of star polygons of n vertices that overlap in part (many crossings);
//   Regular    pairs of regular polygons of n vertices whose boundaries cross twice;
//   Combs      a comb of t teeth against the same comb turned by a right angle (4t^2 crossings).
#include "KtHxmExport/polygon/PolygonBoolean.h"
#include "KtHxmExport/polygon/tests/PolygonGeos.h"
#include "KtHxmExport/polygon/tests/PolygonShapes.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <numbers>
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

Points Regular(int n, PolyPoint center, double radius, double turn)
{
    Points points;
    for (int i = 0; i < n; ++i) {
        const double angle = turn + 2 * std::numbers::pi * i / n;
        points.push_back({center.x + radius * std::cos(angle), center.y + radius * std::sin(angle)});
    }
    return polytest::Closed(points);
}

Pairs RegularPairs(int n)
{
    polytest::Random random(static_cast<uint64_t>(n) + 1);
    Pairs pairs;
    while (pairs.size() < kPairs) {
        const double angle = random.Uniform(0, 2 * std::numbers::pi);
        const double distance = random.Uniform(4, 16);
        pairs.emplace_back(Regular(n, {0, 0}, 10, random.Uniform(0, 1)),
                           Regular(n, {distance * std::cos(angle), distance * std::sin(angle)}, 10,
                                   random.Uniform(0, 1)));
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

void Boolean(benchmark::State& state, const Pairs& pairs)
{
    std::vector<polytest::Contour> firsts;
    std::vector<polytest::Contour> seconds;
    for (const auto& [a, b] : pairs) {
        firsts.emplace_back(a);
        seconds.emplace_back(b);
    }
    std::size_t next = 0;
    for (auto _ : state) {
        const std::size_t i = next++ % pairs.size();
        int count = 0;
        PolyContour* results = nullptr;
        benchmark::DoNotOptimize(PolygonBoolean(firsts[i].Record(), seconds[i].Get(), &count, &results, false));
        for (int c = 0; c < count; ++c) {
            PolyFree(&results[c].vertices);
        }
        PolyFree(&results);
    }
}

void Geos(benchmark::State& state, const Pairs& pairs)
{
    const polytest::Geos geos;
    std::vector<std::pair<polytest::Geos::Geometry, polytest::Geos::Geometry>> geometries;
    for (const auto& [a, b] : pairs) {
        geometries.emplace_back(geos.Polygon(a), geos.Polygon(b));
    }
    std::size_t next = 0;
    for (auto _ : state) {
        const auto& [a, b] = geometries[next++ % pairs.size()];
        benchmark::DoNotOptimize(geos.IntersectionArea(a.get(), b.get()));
    }
}

void PolygonBooleanStars(benchmark::State& state) { Boolean(state, StarPairs(static_cast<int>(state.range(0)))); }
void GeosIntersectionStars(benchmark::State& state) { Geos(state, StarPairs(static_cast<int>(state.range(0)))); }
void PolygonBooleanRegular(benchmark::State& state) { Boolean(state, RegularPairs(static_cast<int>(state.range(0)))); }
void GeosIntersectionRegular(benchmark::State& state) { Geos(state, RegularPairs(static_cast<int>(state.range(0)))); }
void PolygonBooleanCombs(benchmark::State& state) { Boolean(state, CombPairs(static_cast<int>(state.range(0)))); }
void GeosIntersectionCombs(benchmark::State& state) { Geos(state, CombPairs(static_cast<int>(state.range(0)))); }

BENCHMARK(PolygonBooleanStars)->Arg(8)->Arg(32)->Arg(128)->Arg(512)->Arg(2048);
BENCHMARK(GeosIntersectionStars)->Arg(8)->Arg(32)->Arg(128)->Arg(512)->Arg(2048);
BENCHMARK(PolygonBooleanRegular)->Arg(8)->Arg(32)->Arg(128)->Arg(512)->Arg(2048);
BENCHMARK(GeosIntersectionRegular)->Arg(8)->Arg(32)->Arg(128)->Arg(512)->Arg(2048);
BENCHMARK(PolygonBooleanCombs)->Arg(40)->Arg(80)->Arg(320)->Unit(benchmark::kMillisecond);
BENCHMARK(GeosIntersectionCombs)->Arg(40)->Arg(80)->Arg(320)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
