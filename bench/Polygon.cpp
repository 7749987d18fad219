// The intersection of two contours beside GEOS's intersection and area of the same prebuilt
// pairs of star polygons, in ns per pair.  The overlap test of the ceiling slabs meets building
// outlines of 8 to 32 vertices; 128 and 512 show how the all-pairs splitting grows.
#include "KtHxmExport/polygon/PolygonBoolean.h"
#include "KtHxmExport/polygon/tests/PolygonGeos.h"
#include "KtHxmExport/polygon/tests/PolygonShapes.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

using polytest::Points;

constexpr std::size_t kPairs = 64;

// kPairs pairs of star polygons of n vertices that overlap in part.
std::vector<std::pair<Points, Points>> StarPairs(int n)
{
    polytest::Random random(static_cast<uint64_t>(n));
    std::vector<std::pair<Points, Points>> pairs;
    while (pairs.size() < kPairs) {
        Points a = polytest::StarPolygon(random, n, {0, 0}, 10);
        Points b = polytest::StarPolygon(random, n, {random.Uniform(-6, 6), random.Uniform(-6, 6)}, 10);
        pairs.emplace_back(std::move(a), std::move(b));
    }
    return pairs;
}

void PolygonBooleanStars(benchmark::State& state)
{
    const auto pairs = StarPairs(static_cast<int>(state.range(0)));
    std::vector<polytest::Contour> firsts;
    std::vector<polytest::Contour> seconds;
    for (const auto& [a, b] : pairs) {
        firsts.emplace_back(a);
        seconds.emplace_back(b);
    }
    std::size_t next = 0;
    for (auto _ : state) {
        const std::size_t i = next++ % kPairs;
        int count = 0;
        PolyContour* results = nullptr;
        benchmark::DoNotOptimize(PolygonBoolean(firsts[i].Record(), seconds[i].Get(), &count, &results, false));
        for (int c = 0; c < count; ++c) {
            PolyFree(&results[c].vertices);
        }
        PolyFree(&results);
    }
}

void GeosIntersectionStars(benchmark::State& state)
{
    const auto pairs = StarPairs(static_cast<int>(state.range(0)));
    const polytest::Geos geos;
    std::vector<std::pair<polytest::Geos::Geometry, polytest::Geos::Geometry>> geometries;
    for (const auto& [a, b] : pairs) {
        geometries.emplace_back(geos.Polygon(a), geos.Polygon(b));
    }
    std::size_t next = 0;
    for (auto _ : state) {
        const auto& [a, b] = geometries[next++ % kPairs];
        benchmark::DoNotOptimize(geos.IntersectionArea(a.get(), b.get()));
    }
}

BENCHMARK(PolygonBooleanStars)->Arg(8)->Arg(32)->Arg(128)->Arg(512);
BENCHMARK(GeosIntersectionStars)->Arg(8)->Arg(32)->Arg(128)->Arg(512);

} // namespace

BENCHMARK_MAIN();
