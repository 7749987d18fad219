// Contours that run nearly tangent: a regular polygon against one of 8,192 vertices whose
// boundary stays within the tolerance of it over long stretches.  There each vertex of the fine
// contour lies within the tolerance of an edge of the coarse one, and the cuts must not walk
// that edge along the fine contour, vertex by vertex, away from where it was given.
#include "KtHxmExport/polygon/PolygonBoolean.h"
#include "KtHxmExport/polygon/tests/PolygonGeos.h"
#include "KtHxmExport/polygon/tests/PolygonShapes.h"
#include "KtHxmExport/polygon/tests/PolygonTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

namespace {

using polytest::Points;

constexpr int kFine = 8192;

double SegmentDistance(const PolyPoint& p, const PolyPoint& a, const PolyPoint& b)
{
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    const double length2 = dx * dx + dy * dy;
    const double t = length2 > 0.0 ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / length2, 0.0, 1.0) : 0.0;
    return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

// A regular polygon as RegularPolygon makes it, with the distance of a point from the region it
// bounds (0 inside), worked out from the few edges around the point's direction.
struct Regular {
    int n;
    PolyPoint center;
    double radius;
    double turn;

    Points Vertices() const { return polytest::RegularPolygon(n, center, radius, turn); }

    double Distance(const PolyPoint& p, const Points& vertices) const
    {
        const double step = 2 * std::numbers::pi / n;
        const double angle = std::atan2(p.y - center.y, p.x - center.x) - turn;
        const auto sector = static_cast<long>(std::floor(angle / step));
        bool inside = true;
        double nearest = std::numeric_limits<double>::max();
        for (long k = sector - 2; k <= sector + 2; ++k) {
            const auto i = static_cast<std::size_t>(((k % n) + n) % n);
            const PolyPoint& a = vertices[i];
            const PolyPoint& b = vertices[i + 1];
            inside = inside && (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x) >= 0.0;
            nearest = std::min(nearest, SegmentDistance(p, a, b));
        }
        return inside ? 0.0 : nearest;
    }
};

struct Pair {
    Regular a;
    Regular b;
};

double AreaSum(const polytest::Intersection& result)
{
    double sum = 0.0;
    for (const Points& contour : result.contours) {
        sum += std::fabs(polytest::SignedArea(contour));
    }
    return sum;
}

// The intersection of the pair in every direction and both orders: its area within the band of
// 1e-6 times the perimeters of the expected one, and every vertex within 2e-6 of both contours.
// An empty text when all holds.
std::string Check(const Pair& pair, double expected)
{
    const Points a = pair.a.Vertices();
    const Points b = pair.b.Vertices();
    const double band = 1e-6 * (polytest::Perimeter(a) + polytest::Perimeter(b));
    std::ostringstream problems;
    problems.precision(12);
    for (const bool swap : {false, true}) {
        for (const bool reverseFirst : {false, true}) {
            for (const bool reverseSecond : {false, true}) {
                const Points& first = swap ? b : a;
                const Points& second = swap ? a : b;
                polytest::Contour one(reverseFirst ? polytest::Reversed(first) : first);
                polytest::Contour two(reverseSecond ? polytest::Reversed(second) : second);
                const polytest::Intersection result = polytest::Intersect(one.Record(), two.Get());
                const std::string way = std::string(swap ? "b with a" : "a with b") + (reverseFirst ? ", first reversed" : "") +
                                        (reverseSecond ? ", second reversed" : "") + ": ";
                const double area = AreaSum(result);
                // Contours whose boxes lie apart give 0 at once.
                const bool refused = result.status == 0 && expected == 0.0 && result.contours.empty();
                if ((result.status != 1 && !refused) || std::fabs(area - expected) > band) {
                    problems << way << "status " << result.status << ", area " << area << " instead of " << expected
                             << " (band " << band << "); ";
                }
                double worst = 0.0;
                for (const Points& contour : result.contours) {
                    for (const PolyPoint& p : contour) {
                        worst = std::max({worst, pair.a.Distance(p, a), pair.b.Distance(p, b)});
                    }
                }
                if (worst > 2e-6) {
                    problems << way << "a vertex " << worst << " outside a contour; ";
                }
            }
        }
    }
    return problems.str();
}

// The fine polygon's inradius exceeds the coarse one's circumradius by gap: the coarse polygon
// lies inside, and it is the intersection.
Pair Nested(int n, PolyPoint center, double radius, double turn, double gap, double fineTurn)
{
    const double fineRadius = (radius + gap) / std::cos(std::numbers::pi / kFine);
    return {{n, center, radius, turn}, {kFine, center, fineRadius, fineTurn}};
}

TEST(PolygonNearlyTangent, ACoarseContourJustInsideAFineOneIsTheIntersection)
{
    std::vector<Pair> pairs = {
        // The fine polygon's radius 1.0000005 times the coarse one's.
        {{256, {0, 0}, 0.1093958141519179, 1.0871859098008958},
         {kFine, {0, 0}, 1.0000005 * 0.1093958141519179, 1.7938068105128973}},
        // The coarse polygon's first edge is the one that the fine contour runs along: the edge
        // that each round meets first must keep the edge it was cut from, as the others do.
        {{256, {0.23007469857100404, -0.88076908740046367}, 0.10627707478214113, 1.061670068702296},
         {kFine, {0.23007469857100404, -0.88076908740046367}, 0.10627754649569933, 3.0978870454973677}},
    };
    polytest::Random random(7101);
    for (int k = 0; k < 24; ++k) {
        const int n = std::array{16, 64, 256, 1024}[static_cast<std::size_t>(random.Below(4))];
        const PolyPoint center{random.Uniform(-1, 1), random.Uniform(-1, 1)};
        const double radius = random.Uniform(0.03, 2);
        const double gap = std::pow(10.0, random.Uniform(-9, -6.1));
        pairs.push_back(Nested(n, center, radius, random.Uniform(0, 7), gap, random.Uniform(0, 7)));
    }
    for (const Pair& pair : pairs) {
        // What the pairs are for: the fine polygon encloses the coarse one by less than the
        // tolerance.
        const double inradius = pair.b.radius * std::cos(std::numbers::pi / kFine);
        ASSERT_GT(inradius, pair.a.radius);
        ASSERT_LT(inradius - pair.a.radius, 1e-6);
        const double exact = polytest::SignedArea(pair.a.Vertices());
        EXPECT_EQ(Check(pair, exact), "") << pair.a.n << "-gon of radius " << pair.a.radius;
    }
}

// Circles of radius 0.03 to 2 with a partner of 8,192 vertices: one nearly inside the other,
// touching it from inside or outside within a few tolerances, or crossing it.
TEST(PolygonNearlyTangent, CirclesWithAFinePartnerAgreeWithGeos)
{
    const polytest::Geos geos;
    polytest::Random random(7102);
    for (int k = 0; k < 40; ++k) {
        const double radius = random.Uniform(0.03, 2);
        const double other = random.Chance(0.3) ? radius * (1 + random.Uniform(-1e-5, 1e-5)) : random.Uniform(0.03, 2);
        const double angle = random.Uniform(0, 2 * std::numbers::pi);
        const int kind = random.Below(3);
        const double near = random.Uniform(-3e-6, 3e-6);
        const double distance = kind == 0   ? std::fabs(radius - other) + near
                                : kind == 1 ? radius + other + near
                                            : random.Uniform(std::fabs(radius - other), radius + other);
        const auto n = static_cast<int>(std::pow(2.0, random.Uniform(4, 13)));
        const Pair pair{{kFine, {0, 0}, radius, random.Uniform(0, 7)},
                        {n, {std::fabs(distance) * std::cos(angle), std::fabs(distance) * std::sin(angle)}, other,
                         random.Uniform(0, 7)}};
        const auto expected =
            geos.IntersectionArea(geos.Polygon(pair.a.Vertices()).get(), geos.Polygon(pair.b.Vertices()).get());
        ASSERT_TRUE(expected.has_value());
        EXPECT_EQ(Check(pair, *expected), "") << "pair " << k << ": " << n << "-gon of radius " << other << " at "
                                              << distance << " from the center of one of radius " << radius;
    }
}

} // namespace
