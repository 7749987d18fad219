// Pairs of a contour and a near copy of it, whose vertices moved by about the tolerance, and the
// check of the intersection of such a pair against the exact area: for the property test (a few
// thousand pairs) and the tool polygon-near-copies (as many as asked for).
#pragma once

#include "KtHxmExport/polygon/PolygonBoolean.h"
#include "KtHxmExport/polygon/tests/PolygonExact.h"
#include "KtHxmExport/polygon/tests/PolygonShapes.h"
#include "KtHxmExport/polygon/tests/PolygonTestSupport.h"

#include <array>
#include <cmath>
#include <numbers>
#include <string>

namespace polytest {

// A convex contour of n vertices on a circle, counterclockwise, closed.
inline Points ConvexPolygon(Random& random, int n, PolyPoint center, double radius)
{
    Points points;
    for (double angle : SortedAngles(random, n)) {
        points.push_back({center.x + radius * std::cos(angle), center.y + radius * std::sin(angle)});
    }
    return Closed(points);
}

// An L of grid sizes (steps of 0.1), counterclockwise, closed, at a random place.
inline Points LShape(Random& random)
{
    const double w = 0.1 * (20 + random.Below(60));
    const double h = 0.1 * (20 + random.Below(60));
    const double w1 = 0.1 * (5 + random.Below(static_cast<int>(std::lround(w * 10)) - 10));
    const double h1 = 0.1 * (5 + random.Below(static_cast<int>(std::lround(h * 10)) - 10));
    const double x = random.Uniform(-50, 50);
    const double y = random.Uniform(-50, 50);
    return Closed({{x, y}, {x + w, y}, {x + w, y + h1}, {x + w1, y + h1}, {x + w1, y + h}, {x, y + h}});
}

// The contour with every vertex moved by at most distance in a random direction; a closed
// contour stays closed.
inline Points Moved(Random& random, const Points& closed, double distance)
{
    Points moved = closed;
    for (std::size_t i = 0; i + 1 < moved.size(); ++i) {
        const double r = distance * std::sqrt(random.Uniform(0, 1));
        const double angle = random.Uniform(0, 2 * std::numbers::pi);
        moved[i] = {moved[i].x + r * std::cos(angle), moved[i].y + r * std::sin(angle)};
    }
    moved.back() = moved.front();
    return moved;
}

// An L or a rectangle with corners on the integer grid 0 .. 6, counterclockwise, closed.
inline Points GridL(Random& random)
{
    const int x = random.Below(4);
    const int y = random.Below(4);
    const int w = 1 + random.Below(6 - x);
    const int h = 1 + random.Below(6 - y);
    if (w == 1 || h == 1 || random.Chance(0.3)) {
        return Closed({{double(x), double(y)}, {double(x + w), double(y)}, {double(x + w), double(y + h)}, {double(x), double(y + h)}});
    }
    const int w1 = 1 + random.Below(w - 1);
    const int h1 = 1 + random.Below(h - 1);
    return Closed({{double(x), double(y)}, {double(x + w), double(y)}, {double(x + w), double(y + h1)},
                   {double(x + w1), double(y + h1)}, {double(x + w1), double(y + h)}, {double(x), double(y + h)}});
}

// Star, convex and L contours against a near copy; grid Ls against another grid L, both moved,
// so that sides lie along each other, end on each other and touch within about the tolerance.
enum class NearShape { Star, Convex, L, Grid };

struct NearPair {
    Points a;
    Points b;
    double distance;
};

// How far the copy's vertices move: at most one of these, mostly just beyond the tolerance.
inline constexpr std::array kNearDistances{0.5e-6, 1e-6, 1.2e-6, 1.5e-6, 2e-6, 3e-6, 5e-6, 1e-5};

// A contour of the shape and a copy of it, each vertex moved by at most one of kNearDistances,
// some copies also shifted as a whole by up to that distance; for grid shapes two different
// contours, both moved.
inline NearPair NearCopyPair(Random& random, NearShape shape)
{
    Points a;
    switch (shape) {
    case NearShape::Star:
        a = StarPolygon(random, 10, {random.Uniform(-20, 20), random.Uniform(-20, 20)}, 5.5);
        break;
    case NearShape::Convex:
        a = ConvexPolygon(random, 3 + random.Below(10), {random.Uniform(-20, 20), random.Uniform(-20, 20)},
                          random.Uniform(0.5, 8));
        break;
    case NearShape::L:
        a = LShape(random);
        break;
    case NearShape::Grid:
        a = GridL(random);
        break;
    }
    const double distance = kNearDistances[static_cast<std::size_t>(random.Below(kNearDistances.size()))];
    if (shape == NearShape::Grid) {
        const Points b = GridL(random);
        return {Moved(random, a, distance), Moved(random, b, distance), distance};
    }
    Points b = Moved(random, a, distance);
    if (random.Chance(0.25)) {
        const double angle = random.Uniform(0, 2 * std::numbers::pi);
        for (PolyPoint& p : b) {
            p = {p.x + distance * std::cos(angle), p.y + distance * std::sin(angle)};
        }
    }
    return {a, b, distance};
}

// What the intersection of one pair gave, in all four directions of the two contours.
struct NearOutcome {
    bool failed = false;        // a direction gave 0 for contours whose boxes overlap
    bool directionsDiffer = false;
    int slivers = 0;            // contours of a signed area below the tolerance squared
    double area = 0.0;          // the sum of the signed areas of the contours
    double exact = 0.0;
    double band = 0.0;          // the tolerance along both boundaries: 1e-6 * (perimeter a + b)
    std::vector<Points> contours;

    double Error() const { return std::fabs(area - exact); }
    bool BeyondBand() const { return Error() > band; }
    bool BeyondRelative(double relative) const { return Error() > relative * std::fabs(exact); }
};

inline PolyBox BoxOf(const Points& points)
{
    Contour contour(points);
    ContourBoundingBox(contour.Record());
    return contour.Get().box;
}

inline NearOutcome CheckNearPair(const Points& a, const Points& b)
{
    NearOutcome outcome;
    const bool boxesOverlap = BoxesOverlap(BoxOf(a), BoxOf(b), kPolyTolerance);
    for (int directions = 0; directions < 4; ++directions) {
        Contour first((directions & 1) != 0 ? Reversed(a) : a);
        Contour second((directions & 2) != 0 ? Reversed(b) : b);
        const Intersection result = Intersect(first.Record(), second.Get());
        if (result.status != 1 && boxesOverlap) {
            outcome.failed = true;
        }
        if (directions == 0) {
            outcome.contours = result.contours;
            continue;
        }
        bool same = result.contours.size() == outcome.contours.size();
        for (std::size_t i = 0; same && i < result.contours.size(); ++i) {
            same = SameBytes(result.contours[i], outcome.contours[i]);
        }
        outcome.directionsDiffer = outcome.directionsDiffer || !same;
    }
    for (const Points& contour : outcome.contours) {
        const double area = SignedArea(contour);
        outcome.area += area;
        if (area < kPolyTolerance * kPolyTolerance) {
            ++outcome.slivers;
        }
    }
    outcome.exact = ExactIntersectionArea(a, b).get_d();
    outcome.band = kPolyTolerance * (Perimeter(a) + Perimeter(b));
    return outcome;
}

} // namespace polytest
