// Contours for the property test and the benchmark: star polygons in general position from a
// seeded generator that gives the same numbers on every machine, and regular polygons.
#pragma once

#include "KtHxmExport/polygon/tests/PolygonTestSupport.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>

namespace polytest {

class Random {
public:
    explicit Random(uint64_t seed) : engine_(seed) {}

    // Uniform in [low, high).
    double Uniform(double low, double high)
    {
        const double unit = static_cast<double>(engine_() >> 11) * 0x1.0p-53;
        return low + (high - low) * unit;
    }
    // Uniform in 0 .. n-1.
    int Below(int n) { return static_cast<int>(engine_() % static_cast<uint64_t>(n)); }
    bool Chance(double p) { return Uniform(0, 1) < p; }

private:
    std::mt19937_64 engine_;
};

// A counterclockwise star polygon of n vertices around the center: random angles in order and
// random radii between 0.3 and 1 times the radius; closed.
// n random angles of a full turn, in ascending order.
inline std::vector<double> SortedAngles(Random& random, int n)
{
    std::vector<double> angles;
    for (int i = 0; i < n; ++i) {
        angles.push_back(random.Uniform(0, 2 * std::numbers::pi));
    }
    std::sort(angles.begin(), angles.end());
    return angles;
}

inline Points StarPolygon(Random& random, int n, PolyPoint center, double radius)
{
    Points points;
    for (double angle : SortedAngles(random, n)) {
        const double r = radius * random.Uniform(0.3, 1.0);
        points.push_back({center.x + r * std::cos(angle), center.y + r * std::sin(angle)});
    }
    return Closed(points);
}

// A counterclockwise regular polygon of n vertices around the center, its first vertex turned
// by turn (radians) from the x axis; closed.
inline Points RegularPolygon(int n, PolyPoint center, double radius, double turn)
{
    Points points;
    for (int i = 0; i < n; ++i) {
        const double angle = turn + 2 * std::numbers::pi * i / n;
        points.push_back({center.x + radius * std::cos(angle), center.y + radius * std::sin(angle)});
    }
    return Closed(points);
}

} // namespace polytest
