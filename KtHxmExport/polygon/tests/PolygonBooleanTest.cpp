/*
 * Runs the contour intersection on known shapes and compares what comes back: exact vertex cycles
 * for small squares, rational areas from ExactIntersectionArea where the tolerance has a say, and
 * raw result records. Most tests wrap their points in Contour objects and go through Intersect,
 * which gives the status and the contours as point lists; tests of outputs and ownership call
 * PolygonBoolean directly. Contours are built anew for each run because the call writes box and
 * orientation into the first one. The last test makes each allocation fail in turn through the
 * hooks of PolygonTestHook.h, whose state is shared, so it has to switch the failure off again
 * after every call.
 */
#include "KtHxmExport/polygon/PolygonBoolean.h"
#include "KtHxmExport/polygon/PolygonTestHook.h"
#include "KtHxmExport/polygon/tests/PolygonExact.h"
#include "KtHxmExport/polygon/tests/PolygonShapes.h"
#include "KtHxmExport/polygon/tests/PolygonTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

namespace {

using polytest::Closed;
using polytest::Contour;
using polytest::Intersect;
using polytest::Points;
using polytest::Reversed;
using polytest::Square;

// Coordinates are compared as text with the six decimals of std::to_string, so differences too
// small to print do not count, and a mismatch shows both point lists in the message. A negative
// zero would print as -0.000000 and differ from zero.
std::string Text(const Points& points)
{
    std::string text;
    for (const PolyPoint& p : points) {
        text += "(" + std::to_string(p.x) + "," + std::to_string(p.y) + ")";
    }
    return text;
}

// The vertices of a closed contour as a cycle, from its smallest vertex on.
Points Cycle(Points closed)
{
    // The repeated end has to go before the rotation, or it would stay as a duplicate in the
    // middle of the cycle. The list must not be empty.
    closed.pop_back();
    auto smallest = closed.begin();
    for (auto it = closed.begin(); it != closed.end(); ++it) {
        if (it->x < smallest->x || (it->x == smallest->x && it->y < smallest->y)) {
            smallest = it;
        }
    }
    // Rotating changes the start but not the direction, so a contour running the wrong way still
    // fails the comparison. For example (2,2) (1,2) (1,1) (2,1) (2,2) becomes (1,1) (2,1) (2,2)
    // (1,2).
    std::rotate(closed.begin(), smallest, closed.end());
    return closed;
}

TEST(PolygonBoolean, Squares)
{
    struct Case {
        const char* name;
        Points a;
        Points b;
        std::vector<Points> contours;  // each as a cycle from its smallest vertex
    };
    // Squares that share only a side or a corner have no area in common and expect an empty list.
    // In "two pieces" a U open at the top is cut by a band from y = 2 up, which leaves the tops of
    // its two arms.
    const Case cases[] = {
        {"identical", Square(0, 0, 2, 2), Square(0, 0, 2, 2), {Cycle(Square(0, 0, 2, 2))}},
        {"nested", Square(0, 0, 4, 4), Square(1, 1, 2, 2), {Cycle(Square(1, 1, 2, 2))}},
        {"nested the other way", Square(1, 1, 2, 2), Square(0, 0, 4, 4), {Cycle(Square(1, 1, 2, 2))}},
        {"inside along one side", Square(0, 0, 4, 4), Square(0, 1, 2, 2), {Cycle(Square(0, 1, 2, 2))}},
        {"sharing a side", Square(0, 0, 2, 2), Square(2, 0, 4, 2), {}},
        {"sharing part of a side", Square(0, 0, 2, 2), Square(2, 1, 4, 5), {}},
        {"touching at a corner", Square(0, 0, 2, 2), Square(2, 2, 4, 4), {}},
        {"overlapping", Square(0, 0, 2, 2), Square(1, 1, 3, 3), {Cycle(Square(1, 1, 2, 2))}},
        {"crossing", Square(0, 1, 4, 2), Square(1, 0, 2, 4), {Cycle(Square(1, 1, 2, 2))}},
        {"two pieces",
         Closed({{0, 0}, {3, 0}, {3, 3}, {2, 3}, {2, 1}, {1, 1}, {1, 3}, {0, 3}}),
         Square(-1, 2, 4, 4),
         {Cycle(Square(0, 2, 1, 3)), Cycle(Square(2, 2, 3, 3))}},
    };
    for (const Case& c : cases) {
        // Bit 0 reverses the second contour and bit 1 the first, so 0 to 3 covers each pairing of
        // directions.
        for (int directions = 0; directions < 4; ++directions) {
            const bool clockwise = (directions & 1) != 0;
            const bool firstClockwise = (directions & 2) != 0;
            Contour a(firstClockwise ? Reversed(c.a) : c.a);
            Contour b(clockwise ? Reversed(c.b) : c.b);
            const polytest::Intersection result = Intersect(a.Record(), b.Get());
            // The status is 1 even where no contour is expected: touching without common area is a
            // success with an empty result.
            EXPECT_EQ(result.status, 1) << c.name;
            std::vector<Points> cycles;
            for (const Points& contour : result.contours) {
                // The end must repeat the start bit for bit, not merely within the tolerance.
                EXPECT_TRUE(polytest::SameBytes({contour.front()}, {contour.back()})) << c.name;
                cycles.push_back(Cycle(contour));
            }
            // The order in which the contours are returned is not checked. Sorting by the x of the
            // first cycle vertex is enough to pair them, since the two pieces start at x = 0 and x
            // = 2.
            std::sort(cycles.begin(), cycles.end(), [](const Points& x, const Points& y) {
                return x.front().x < y.front().x;
            });
            // Has to stop the test on a mismatch, because the loop below indexes both lists with
            // the same i.
            ASSERT_EQ(cycles.size(), c.contours.size())
                << c.name << (firstClockwise ? ", first clockwise" : "") << (clockwise ? ", second clockwise" : "");
            for (std::size_t i = 0; i < cycles.size(); ++i) {
                EXPECT_EQ(Text(cycles[i]), Text(c.contours[i])) << c.name;
            }
        }
    }
}

TEST(PolygonBoolean, OverlappingSquaresGiveTheirCommonSquareInOrder)
{
    // Either contour may run either way: the result is the same, counterclockwise.
    const Points expected{{2, 2}, {1, 2}, {1, 1}, {2, 1}, {2, 2}};
    for (int directions = 0; directions < 4; ++directions) {
        const bool clockwise = (directions & 1) != 0;
        const Points first = (directions & 2) != 0 ? Reversed(Square(0, 0, 2, 2)) : Square(0, 0, 2, 2);
        Contour a(first);
        const Points second = clockwise ? Reversed(Square(1, 1, 3, 3)) : Square(1, 1, 3, 3);
        Contour b(second);
        const polytest::Intersection result = Intersect(a.Record(), b.Get());
        ASSERT_EQ(result.status, 1);
        ASSERT_EQ(result.contours.size(), 1u);
        // Compared without Cycle, so the starting vertex (2,2) is fixed here too, not only the
        // cyclic order.
        EXPECT_EQ(Text(result.contours[0]), Text(expected)) << "directions " << directions;
        EXPECT_TRUE(polytest::SameBytes(b.Vertices(), second)) << "the caller's vertices keep their order";
        EXPECT_TRUE(polytest::SameBytes(a.Vertices(), first)) << "the caller's vertices keep their order";
    }
}

// A circle of n vertices, counterclockwise, closed.
Points Circle(int n, PolyPoint center, double radius)
{
    return polytest::RegularPolygon(n, center, radius, 0.0);
}

// Pairs against the exact area of their intersection, in every direction of the two contours:
// one contour whose area lies within the tolerance along both boundaries of the exact one.
//  - Two rectangles with exact coordinates that overlap by 6.5 x 4.25, and a strip of 4 mm x 4 m
//    at survey coordinates, moved ever farther from the origin: the same overlap everywhere.
//  - Two circles of 5 mm with 10,000 vertices (3.1e-6 apart) that overlap by 0.5 mm: the arcs
//    are straightened only where the boundary stays within the tolerance.
//  - A square of 40 with a vertex at every unit of its sides (flat runs of edges, and the pieces
//    of the other contour end and have their middles at the heights of its vertices) against a
//    rectangle over its corner.
TEST(PolygonBoolean, AgainstTheExactArea)
{
    struct Case {
        std::string name;
        Points a;
        Points b;
    };
    std::vector<Case> cases;
    for (const double offset : {0.0, 1e3, 1e6, 5.8e6, 1e8, 3e8, 4e8, 5e8, 1e9, -1e9}) {
        const double o = offset;
        // The common part is 20 - 13.5 = 6.5 wide and 10 - 5.75 = 4.25 high, 27.625 in area.
        // Quarters stay exact in a double at all these offsets, so moving the pair does not change
        // its shape.
        cases.push_back({"rectangles at " + std::to_string(o), Square(o, o, o + 20, o + 10),
                         Square(o + 13.5, o + 5.75, o + 30, o + 20)});
    }
    for (const double offset : {0.0, 1e8}) {
        const double x = 3.5e6 + offset;
        const double y = 5.8e6 + offset;
        // Here x + 2.004 does get rounded, but the reference area is computed from the rounded
        // doubles, so that rounding is not counted as an error of the result.
        cases.push_back({"strip at " + std::to_string(x), Square(x, y, x + 2.004, y + 4), Square(x + 2, y - 1, x + 5, y + 3)});
    }
    cases.push_back({"arcs", Circle(10000, {0, 0}, 5e-3), Circle(10000, {9.5e-3, 0}, 5e-3)});
    cases.push_back({"arcs at survey coordinates", Circle(10000, {3.5e6, 5.8e6}, 5e-3),
                     Circle(10000, {3.5e6 + 9.5e-3, 5.8e6}, 5e-3)});
    Points units;
    // Forty steps on each of four sides: i = 45 is side 1, step 5, which gives (40,5). Steps end
    // at 39, so each corner comes once, as the start of its side.
    for (int i = 0; i < 160; ++i) {
        const double step = i % 40;
        const PolyPoint corners[] = {{0, 0}, {40, 0}, {40, 40}, {0, 40}};
        const PolyPoint along[] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
        const PolyPoint corner = corners[i / 40];
        units.push_back({corner.x + step * along[i / 40].x, corner.y + step * along[i / 40].y});
    }
    cases.push_back({"square of units", Closed(units), Square(20, 10, 60, 30)});
    for (const Case& c : cases) {
        const mpq_class exact = polytest::ExactIntersectionArea(c.a, c.b);
        ASSERT_GT(exact, 0);
        // Shifting a boundary by the tolerance changes the area by about the tolerance times its
        // length. For the rectangles the perimeters are 60 and 61.5, so the band is 121.5 times
        // the tolerance.
        const double band = kPolyTolerance * (polytest::Perimeter(c.a) + polytest::Perimeter(c.b));
        for (int directions = 0; directions < 4; ++directions) {
            // The bits are the other way round than in the tests above: bit 0 reverses the first
            // contour, bit 1 the second.
            Contour a((directions & 1) != 0 ? Reversed(c.a) : c.a);
            Contour b((directions & 2) != 0 ? Reversed(c.b) : c.b);
            const polytest::Intersection result = Intersect(a.Record(), b.Get());
            EXPECT_EQ(a.Get().orientation, (directions & 1) != 0 ? 0 : 1) << c.name;
            ASSERT_EQ(result.contours.size(), 1u) << c.name << ", directions " << directions;
            const mpq_class area = polytest::ExactArea(result.contours[0]);
            // ExactArea is signed, so a clockwise result would miss by twice the area. The
            // subtraction is done in rationals and only the difference is rounded to a double.
            EXPECT_LE(mpq_class(abs(area - exact)).get_d(), band)
                << c.name << ", directions " << directions << ": " << area.get_d() << " for " << exact.get_d();
        }
    }
}

TEST(PolygonBoolean, ResultRecords)
{
    Contour a(Square(0, 0, 2, 2));
    Contour b(Square(1, 1, 3, 3));
    int count = 0;
    PolyContour* results = nullptr;
    ASSERT_EQ(PolygonBoolean(a.Record(), b.Get(), &count, &results, false), 1);
    ASSERT_EQ(count, 1);
    const PolyContour& r = results[0];
    EXPECT_EQ(r.vertexKinds, nullptr);
    // Stays 0 although the contour runs counterclockwise: ResultSet::Add starts from an empty
    // record and sets only vertices, count and box. Orientation is written for the first input,
    // checked below.
    EXPECT_EQ(r.orientation, 0);
    // Four corners and the repeated end.
    EXPECT_EQ(r.count, 5);
    EXPECT_EQ(r.box.minX, 1.0);
    EXPECT_EQ(r.box.maxX, 2.0);
    EXPECT_EQ(r.box.minY, 1.0);
    EXPECT_EQ(r.box.maxY, 2.0);
    EXPECT_EQ(a.Get().orientation, 1);
    EXPECT_EQ(a.Get().box.maxX, 2.0);
    // The caller owns both levels; the vertices go first, as their pointer is stored in the array
    // freed next.
    PolyFree(&results[0].vertices);
    PolyFree(&results);
}

TEST(PolygonBoolean, FirstContourChangesOnlyItsBoxAndOrientation)
{
    const Points clockwise = Reversed(Square(0, 0, 2, 2));
    Contour a(clockwise);
    // Neither of the two values the call writes, so the 0 expected below must come from the call.
    a.Record()->orientation = 7;
    Contour b(Square(1, 1, 3, 3));
    const polytest::Intersection result = Intersect(a.Record(), b.Get());
    ASSERT_EQ(result.contours.size(), 1u);
    EXPECT_EQ(a.Get().orientation, 0);
    EXPECT_EQ(a.Get().box.minX, 0.0);
    EXPECT_TRUE(polytest::SameBytes(a.Vertices(), clockwise));
    EXPECT_EQ(a.Get().count, 5);
}

TEST(PolygonBoolean, RefusedInput)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        Points a;
        Points b;
        bool flag;
    };
    // Apart from the flag, the "true flag" pair is the one that ResultRecords intersects
    // successfully. A gap between the boxes gives status 0, unlike squares that touch, which give
    // 1 and no contours.
    const Case cases[] = {
        {"boxes apart", Square(0, 0, 2, 2), Square(2 + 2e-6, 0, 4, 2), false},
        {"true flag", Square(0, 0, 2, 2), Square(1, 1, 3, 3), true},
        {"empty first", {}, Square(1, 1, 3, 3), false},
        {"empty second", Square(0, 0, 2, 2), {}, false},
        {"not a number", Square(0, 0, 2, 2), Closed({{1, 1}, {3, nan}, {3, 3}, {1, 3}}), false},
        {"infinite", Closed({{0, 0}, {inf, 0}, {2, 2}, {0, 2}}), Square(1, 1, 3, 3), false},
    };
    for (const Case& c : cases) {
        Contour a(c.a);
        Contour b(c.b);
        int count = -1;
        // Both outputs start with values that a refusal must replace: a count of -1 and a pointer
        // that is not null.
        PolyContour* results = b.Record();
        EXPECT_EQ(PolygonBoolean(a.Record(), b.Get(), &count, &results, c.flag), 0) << c.name;
        EXPECT_EQ(count, 0) << c.name;
        EXPECT_EQ(results, nullptr) << c.name;
    }

    // A count that promises vertices the record does not have.
    Contour a(Square(0, 0, 2, 2));
    PolyContour hollow{};
    hollow.count = 5;
    int count = -1;
    PolyContour* results = nullptr;
    EXPECT_EQ(PolygonBoolean(a.Record(), hollow, &count, &results, false), 0);
    EXPECT_EQ(count, 0);
    hollow.count = -3;
    EXPECT_EQ(PolygonBoolean(a.Record(), hollow, &count, &results, false), 0);
    EXPECT_EQ(PolygonBoolean(nullptr, a.Get(), &count, &results, false), 0);
    EXPECT_EQ(PolygonBoolean(a.Record(), a.Get(), nullptr, &results, false), 0);
}

TEST(PolygonBoolean, ContoursWithoutArea)
{
    // A single point or a lone segment inside the other contour encloses nothing.
    const Points cases[] = {
        {{1, 1}},
        {{1, 1}, {1.5, 1.5}},
        Closed({{1, 1}, {1.5, 1.5}}),
    };
    for (const Points& points : cases) {
        Contour a(Square(0, 0, 2, 2));
        Contour b(points);
        const polytest::Intersection result = Intersect(a.Record(), b.Get());
        // The sizes 1, 2 and 3 tell the cases apart in a message. Only the absence of contours is
        // required, not a particular status.
        EXPECT_EQ(result.contours.size(), 0u) << points.size();
    }
}

TEST(PolygonBoolean, ContoursBelowTheToleranceSquared)
{
    // Triangles whose vertices lie more than the tolerance apart and off the opposite sides, inside
    // a square: of 8.25e-13 no contour, of twice the size one.
    struct Case {
        double scale;
        std::size_t contours;
    };
    for (const Case c : {Case{1.0, 0}, Case{2.0, 1}}) {
        // The scale stretches base and height alike, so the area grows with its square: 1.5e-6 *
        // 1.1e-6 / 2 = 8.25e-13 at scale 1 and 3.3e-12 at scale 2.
        const Points triangle = Closed({{0.5, 0.5}, {0.5 + 1.5e-6 * c.scale, 0.5}, {0.5 + 0.75e-6 * c.scale, 0.5 + 1.1e-6 * c.scale}});
        for (const bool clockwise : {false, true}) {
            Contour a(Square(0, 0, 1, 1));
            Contour b(clockwise ? Reversed(triangle) : triangle);
            const polytest::Intersection result = Intersect(a.Record(), b.Get());
            // Dropping the tiny contour is a success, not a failure.
            EXPECT_EQ(result.status, 1);
            EXPECT_EQ(result.contours.size(), c.contours) << "scale " << c.scale;
        }
    }
}

TEST(PolygonBoolean, EveryFailedAllocationLeavesNothingAllocated)
{
    polytest::Random random(15);
    const Points first = polytest::StarPolygon(random, 24, {0, 0}, 10);
    const Points second = polytest::StarPolygon(random, 24, {3, 1}, 9);
    // Taken before the contours are made, yet compared while they exist, so the storage of a
    // Contour must not be among the blocks counted.
    const long live = PolyLiveBlocks();

    Contour a(first);
    Contour b(second);
    // With 0 nothing is made to fail; this complete run tells how many allocations the loop below
    // has to go through.
    PolyFailAllocation(0);
    const polytest::Intersection whole = Intersect(a.Record(), b.Get());
    const long allocations = PolyAllocationCount();
    ASSERT_EQ(whole.status, 1);
    ASSERT_FALSE(whole.contours.empty());
    ASSERT_GT(allocations, 50);

    // Both bounds matter: allocations are numbered from 1, and past the last one nothing would
    // fail and the status would be 1. Each pass uses the same points, so the k-th allocation is
    // the same one as in the complete run.
    for (long k = 1; k <= allocations; ++k) {
        Contour fresh(first);
        int count = -1;
        PolyContour* results = b.Record();
        PolyFailAllocation(k);
        const int status = PolygonBoolean(fresh.Record(), b.Get(), &count, &results, false);
        // Switched off before the checks, so that no failure reaches beyond the one call.
        PolyFailAllocation(0);
        EXPECT_EQ(status, 0) << "allocation " << k;
        EXPECT_EQ(count, 0) << "allocation " << k;
        EXPECT_EQ(results, nullptr) << "allocation " << k;
        // Checked in each pass, so a leaked block is reported with the allocation whose failure
        // caused it.
        EXPECT_EQ(PolyLiveBlocks(), live) << "allocation " << k;
    }
    EXPECT_EQ(PolyLiveBlocks(), live);
}

} // namespace
