// A contour against a near copy of itself, whose vertices moved by about the tolerance, against the
// exact area of the intersection (rational arithmetic): what the tolerance cannot decide may move
// the boundary by the tolerance, but gives neither a failure nor a contour of neither contour.
#include "KtHxmExport/polygon/PolygonBoolean.h"
#include "KtHxmExport/polygon/tests/PolygonExact.h"
#include "KtHxmExport/polygon/tests/PolygonGeos.h"
#include "KtHxmExport/polygon/tests/PolygonNearCopies.h"
#include "KtHxmExport/polygon/tests/PolygonTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>

namespace {

using polytest::Closed;
using polytest::Points;
using polytest::Reversed;
using polytest::Square;

// Turns one outcome into the verdict shared by the tests below: an empty text means the pair
// passed. The conditions are tested independently, so one pair can report several problems at
// once.
std::string Problems(const polytest::NearOutcome& o)
{
    std::ostringstream text;
    // With 17 significant digits, two different doubles print differently. With the default of
    // six, an area that is off by a few 1e-6 would print the same as the expected one.
    text.precision(17);
    if (o.failed) {
        text << "failed; ";
    }
    // CheckNearPair compares byte by byte with the run in which neither contour is reversed, so
    // even a different starting vertex or a difference in the last bit counts here.
    if (o.directionsDiffer) {
        text << "the directions differ; ";
    }
    // The area behind this count is signed, so a clockwise contour counts as a sliver too, however
    // large it is.
    if (o.slivers > 0) {
        text << o.slivers << " slivers; ";
    }
    // The allowed error grows with the boundary, not with the area: two squares of side 2 have
    // perimeters of 8 each, which gives a band of 1.6e-5.
    if (o.BeyondBand()) {
        text << "area " << o.area << " instead of " << o.exact << "; ";
    }
    // An overlap no larger than the band may vanish, as when two grid contours only touch. Above
    // the band an empty result also trips the area check, since its sum is 0; this text then tells
    // that nothing came back, rather than contours of a wrong size.
    if (o.exact > o.band && o.contours.empty()) {
        text << "no contour; ";
    }
    return text.str();
}

// Tests the reference and not the intersection: the other tests in this group measure against
// ExactIntersectionArea, so their verdicts mean something only while these known areas hold.
TEST(PolygonNearCopies, ExactAreaOfKnownPairs)
{
    struct Case {
        const char* name;
        Points a;
        Points b;
        double area;
    };
    // The areas can be worked out by hand. In the last case the U has legs over x 0 to 1 and 2 to
    // 3, and the rectangle covers them from y = 2 to 3, which leaves two unit squares.
    const Case cases[] = {
        {"identical", Square(0, 0, 2, 2), Square(0, 0, 2, 2), 4},
        {"overlapping", Square(0, 0, 2, 2), Square(1, 1, 3, 3), 1},
        {"the second clockwise", Square(0, 0, 2, 2), Reversed(Square(1, 1, 3, 3)), 1},
        {"nested along a side", Square(0, 0, 4, 4), Square(0, 1, 2, 2), 2},
        {"sharing a side", Square(0, 0, 2, 2), Square(2, 0, 4, 2), 0},
        {"touching at a corner", Square(0, 0, 2, 2), Square(2, 2, 4, 4), 0},
        {"two pieces", Closed({{0, 0}, {3, 0}, {3, 3}, {2, 3}, {2, 1}, {1, 1}, {1, 3}, {0, 3}}), Square(-1, 2, 4, 4), 2},
    };
    for (const Case& c : cases) {
        // Equality without a tolerance is right here, because the coordinates and areas are small
        // integers, which doubles hold exactly.
        EXPECT_EQ(polytest::ExactIntersectionArea(c.a, c.b), mpq_class(c.area)) << c.name;
    }
    // Rational, not rounded: the triangle cut at y = 1/3 (as the double nearest to it).
    const double third = 1.0 / 3;
    // Below height t the triangle has the area t - t*t/2, about 5/18 for t near 1/3. The expected
    // value is built from the same double, taken over exactly, because the fraction 1/3 itself
    // would not compare equal.
    const mpq_class cut = polytest::ExactIntersectionArea(Closed({{0, 0}, {1, 0}, {0, 1}}), Square(0, 0, 1, third));
    EXPECT_EQ(cut, mpq_class(third) - mpq_class(third) * mpq_class(third) / 2);
}

// Pairs the intersection once got wrong, each a contour and its copy with every vertex moved by at
// most the distance named.
TEST(PolygonNearCopies, Fixtures)
{
    struct Fixture {
        const char* name;
        Points a;
        Points b;
    };
    // Keep all digits: the two contours differ by only a few 1e-6, so rounding a coordinate would
    // make a different pair. Each list repeats its first vertex as its last, and an edit must
    // change both.
    const Fixture fixtures[] = {
        {"a 10-vertex outline moved by 2e-6 gave no result: its edges were cut without end",
         {{-0.64936416407355058, -8.7853778436752528}, {-4.1414531313828871, -8.2929064370185763},
          {-5.4063442761577907, -8.4788449564119226}, {-7.3602670140114865, -11.219511852897798},
          {-8.626650960882877, -11.834588482018262}, {-9.2890905059759348, -12.379710325622277},
          {-8.8329814151242729, -12.873767615517897}, {-5.9182588176781374, -15.241399703698693},
          {-4.5213883072116294, -15.348509806937475}, {-4.4356620536780778, -15.756350833116842},
          {-0.64936416407355058, -8.7853778436752528}},
         {{-0.64936443281892453, -8.7853762836482563}, {-4.1414537371671214, -8.2929045806069777},
          {-5.4063426946196547, -8.4788450938229136}, {-7.3602654673227645, -11.219513019875585},
          {-8.6266494700939536, -11.834588831588432}, {-9.2890899989594207, -12.379710101231273},
          {-8.8329819992555336, -12.87376894633946}, {-5.9182586406336277, -15.241400766465089},
          {-4.5213870223690416, -15.348509561681777}, {-4.4356615464310902, -15.756352041738127},
          {-0.64936443281892453, -8.7853762836482563}}},
        {"a pentagon moved by 2e-6 gave no result",
         {{6.6716065140450933, -4.297557380250705}, {1.532176149723012, -3.9513418487481693},
          {0.030511999437448978, -5.9432217508130423}, {2.6486455978316692, -11.183584537658088},
          {4.9674782907192343, -11.231287819109371}, {6.6716065140450933, -4.297557380250705}},
         {{6.6716072611649837, -4.2975585006016566}, {1.5321758297587718, -3.9513447934740409},
          {0.030512547824435639, -5.9432234906483208}, {2.6486427749830965, -11.183585422469399},
          {4.9674783635578459, -11.231287936994836}, {6.6716072611649837, -4.2975585006016566}}},
        {"a quadrilateral moved by 1.5e-6 gave 151.7 for 83.5",
         {{9.1682081224169174, -13.463806850639607}, {4.2319880788842923, -8.9145601292136831},
          {-1.9186102512220753, -9.4735273662126005}, {-4.9225042721032217, -20.690253727913351},
          {9.1682081224169174, -13.463806850639607}},
         {{9.1682093699394311, -13.463807776439783}, {4.2319880044675635, -8.9145618423179904},
          {-1.9186096043885217, -9.4735295293440736}, {-4.9225057132015131, -20.690255048392235},
          {9.1682093699394311, -13.463807776439783}}},
        {"an L moved by 3e-6 gave a triangle beside it",
         {{-27.600713570462897, 25.467910800246869}, {-21.100713570462897, 25.467910800246869},
          {-21.100713570462897, 26.567910800246871}, {-24.300713570462896, 26.567910800246871},
          {-24.300713570462896, 29.067910800246871}, {-27.600713570462897, 29.067910800246871},
          {-27.600713570462897, 25.467910800246869}},
         {{-27.600712124486428, 25.467909004875665}, {-21.100714375209932, 25.467910578395504},
          {-21.100711974900122, 26.567912534304917}, {-24.300714509247975, 26.567910284043592},
          {-24.300712749811044, 29.067912210350698}, {-27.600714804639221, 29.067909871657964},
          {-27.600712124486428, 25.467909004875665}}},
        {"an outline moved by 3e-6 gave a sliver",
         {{-2.2096480686305737, 20.909888377891424}, {-5.0601833728723484, 21.372401646546681},
          {-7.5542792332239115, 24.464289828098806}, {-7.4477302736143711, 21.753211625940686},
          {-9.15404500679408, 21.679428731813623}, {-10.333258563593896, 21.354432776114415},
          {-8.8102342139062557, 17.98906143210186}, {-9.2123443321356859, 16.072995683389223},
          {-7.574172703150464, 15.876256138034227}, {-4.7271979999840674, 15.208310696396111},
          {-2.2096480686305737, 20.909888377891424}},
         {{-2.2096500812218478, 20.90988927340609}, {-5.0601843783511233, 21.372401283560201},
          {-7.5542785110342834, 24.464287915334587}, {-7.4477318697710118, 21.753211281577727},
          {-9.1540444105601306, 21.679428889678483}, {-10.333260295823504, 21.354434699872577},
          {-8.8102339614112246, 17.989059432876349}, {-9.2123446751425444, 16.072997825380924},
          {-7.57417281458783, 15.876256064332615}, {-4.7272005625115341, 15.208311349377219},
          {-2.2096500812218478, 20.90988927340609}}},
    };
    for (const Fixture& f : fixtures) {
        // Comparing the text with an empty one, instead of testing a flag, makes a failure print
        // what went wrong.
        EXPECT_EQ(Problems(polytest::CheckNearPair(f.a, f.b)), "") << f.name;
    }
}

// Seeded pairs, a thousand of each shape over the distances the copies move by, in all four
// directions against the exact area.  A pair that overlaps by more than the tolerance along its
// boundaries gives contours (Problems).
TEST(PolygonNearCopies, SeededPairsAgreeWithTheExactArea)
{
    const polytest::Geos geos;
    const struct {
        polytest::NearShape shape;
        const char* name;
    } shapes[] = {
        {polytest::NearShape::Star, "star"},
        {polytest::NearShape::Convex, "convex"},
        {polytest::NearShape::L, "L"},
        {polytest::NearShape::Grid, "grid"},
    };
    // The fixed seed repeats the same pairs on each run. All shapes draw from this one generator,
    // so an added or removed draw changes every pair after it.
    polytest::Random random(4711);
    int pairs = 0;
    int overlapping = 0;
    int failures = 0;
    for (const auto& [shape, name] : shapes) {
        // The loop header does not advance n, so n counts only the pairs that were checked. The
        // failures are counted over all shapes together: after the fifth, the remaining shapes are
        // skipped.
        for (int n = 0; n < 1000 && failures < 5;) {
            const polytest::NearPair pair = polytest::NearCopyPair(random, shape);
            // A contour that crosses itself is not a valid polygon, and moving vertices can
            // produce one. Such a pair is dropped before it is counted, and the next round draws a
            // new one.
            if (!geos.Valid(geos.Polygon(pair.a).get()) || !geos.Valid(geos.Polygon(pair.b).get())) {
                continue;
            }
            ++n;
            ++pairs;
            const polytest::NearOutcome outcome = polytest::CheckNearPair(pair.a, pair.b);
            overlapping += outcome.exact > outcome.band ? 1 : 0;
            const std::string problems = Problems(outcome);
            if (!problems.empty()) {
                ++failures;
                ADD_FAILURE() << name << " pair " << n << " moved by " << pair.distance << ": " << problems;
            }
        }
    }
    std::printf("%d of %d pairs overlap\n", overlapping, pairs);
    // Guards against a run that passes because its pairs hardly meet: a full run of 4,000 pairs
    // needs more than 2,000 with an overlap beyond the band.
    EXPECT_GT(overlapping, pairs / 2);
}

// The same families at survey coordinates, and strips of about 4 mm x 4 m that overlap a
// rectangle: every overlap that the exact area shows is found as near the origin.
TEST(PolygonNearCopies, SeededPairsAtSurveyCoordinates)
{
    const polytest::Geos geos;
    polytest::Random random(4712);
    // Takes the points by value and returns the shifted copy. The first and last vertex get the
    // same sum, so a closed contour stays closed.
    const auto moved = [](Points points, PolyPoint by) {
        for (PolyPoint& p : points) {
            p = {p.x + by.x, p.y + by.y};
        }
        return points;
    };
    int failures = 0;
    // The farther out, the coarser the coordinates: near 1e9 neighboring doubles lie about 1.2e-7
    // apart, so a move of 0.5e-6 is only a few steps.
    for (const PolyPoint place : {PolyPoint{3.5e6, 5.8e6}, PolyPoint{1e8, 1e8}, PolyPoint{-4e8, 1e9}}) {
        int overlapping = 0;
        // The limit of five failures spans all places. Once it is reached, a later place checks no
        // pairs, and its overlap count of 0 fails the expectation below as well.
        for (int n = 0; n < 400 && failures < 5;) {
            Points a;
            Points b;
            // The remainders 0 to 3 are cast to NearShape in the order of its declaration and 4
            // makes a strip, so each place gets 80 pairs of each kind. A new shape in the enum
            // needs a new modulus here.
            if (n % 5 == 4) {
                const double x = random.Uniform(0, 2);
                const double y = random.Uniform(-2, 2);
                const double angle = random.Uniform(-0.5, 0.5);
                const double width = random.Uniform(0.002, 0.006);
                a = Square(0, 0, 2 + x, 4);
                // The angle serves as a slope. At 0 and a width of 0.004, b reaches 0.002 into a
                // along its right side; a positive slope leans b's left side further into a, a
                // negative one away from it, so that some pairs may not overlap at all.
                b = Closed({{2 + x - width / 2, y}, {2 + x + 3, y + 3 * angle}, {2 + x + 3, y + 4 + 3 * angle},
                            {2 + x - width / 2 - 4 * angle, y + 4}});
            } else {
                const polytest::NearPair pair = polytest::NearCopyPair(random, static_cast<polytest::NearShape>(n % 5));
                a = pair.a;
                b = pair.b;
            }
            a = moved(a, place);
            b = moved(b, place);
            // Checked after the shift, because the rounding at the new place can itself spoil a
            // contour. The exact area is also taken from the shifted points, so this rounding does
            // not count as an error of the intersection.
            if (!geos.Valid(geos.Polygon(a).get()) || !geos.Valid(geos.Polygon(b).get())) {
                continue;
            }
            ++n;
            const polytest::NearOutcome outcome = polytest::CheckNearPair(a, b);
            overlapping += outcome.exact > outcome.band ? 1 : 0;
            const std::string problems = Problems(outcome);
            if (!problems.empty()) {
                ++failures;
                ADD_FAILURE() << "pair " << n << " at (" << place.x << ", " << place.y << "): " << problems;
            }
        }
        // The star, convex and L pairs are near copies and make up 240 of the 400, so more than
        // 200 overlaps can be asked for even if many grid pairs and strips miss each other.
        EXPECT_GT(overlapping, 200) << "at (" << place.x << ", " << place.y << ")";
    }
}

} // namespace
