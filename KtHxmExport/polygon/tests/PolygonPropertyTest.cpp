// The intersection against GEOS on thousands of seeded pairs of closed contours: star polygons
// in general position, and simple polygons on a small integer grid (shared vertices, collinear
// and touching edges, one inside the other), each pair also with the second contour clockwise
// and both starting at another vertex.  A failing pair is shrunk and printed with its seed; it
// then stays below as a fixture.
#include "KtHxmExport/polygon/PolygonBoolean.h"
#include "KtHxmExport/polygon/tests/PolygonGeos.h"
#include "KtHxmExport/polygon/tests/PolygonShapes.h"
#include "KtHxmExport/polygon/tests/PolygonTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using polytest::Closed;
using polytest::Contour;
using polytest::Geos;
using polytest::Points;
using polytest::Perimeter;
using polytest::Random;
using polytest::SignedArea;

struct Stats {
    int pairs = 0;
    int overlapping = 0;
    int belowBound = 0;   // GEOS's area between 0 and the bound: no verdict on the count
    int geosFailed = 0;
};

double AreaSum(const polytest::Intersection& result)
{
    double sum = 0.0;
    for (const Points& contour : result.contours) {
        sum += std::fabs(SignedArea(contour));
    }
    return sum;
}

std::string Text(const Points& points)
{
    std::string text = "{";
    char buffer[80];
    for (const PolyPoint& p : points) {
        std::snprintf(buffer, sizeof buffer, "{%.17g, %.17g}, ", p.x, p.y);
        text += buffer;
    }
    return text + "}";
}

// The caller's record as bytes, padding included.
std::vector<unsigned char> Bytes(const PolyContour& record)
{
    std::vector<unsigned char> bytes(sizeof record);
    std::memcpy(bytes.data(), &record, sizeof record);
    return bytes;
}

// Checks every property of one pair; an empty text when all hold.
std::string Check(const Geos& geos, const Points& a, const Points& b, Stats& stats)
{
    const Geos::Geometry geometryA = geos.Polygon(a);
    const Geos::Geometry geometryB = geos.Polygon(b);
    const std::optional<double> expected =
        geometryA && geometryB ? geos.IntersectionArea(geometryA.get(), geometryB.get()) : std::nullopt;
    if (!expected) {
        ++stats.geosFailed;
        return {};
    }
    ++stats.pairs;
    const double bound = 1e-6 * (Perimeter(a) + Perimeter(b));
    const bool overlap = *expected > bound;
    if (!overlap && *expected > 0.0) {
        ++stats.belowBound;
    }
    stats.overlapping += overlap ? 1 : 0;

    std::ostringstream problems;
    Contour first(a);
    Contour second(b);
    const PolyContour firstBefore = first.Get();
    const std::vector<unsigned char> secondBefore = Bytes(second.Get());
    const polytest::Intersection result = polytest::Intersect(first.Record(), second.Get());

    if (Bytes(second.Get()) != secondBefore || !polytest::SameBytes(second.Vertices(), b)) {
        problems << "the second record changed; ";
    }
    if (first.Get().count != firstBefore.count || first.Get().vertices != firstBefore.vertices ||
        first.Get().vertexKinds != firstBefore.vertexKinds || !polytest::SameBytes(first.Vertices(), a)) {
        problems << "the first record changed beyond box and orientation; ";
    }
    const double area = AreaSum(result);
    if (std::fabs(area - *expected) > bound) {
        problems << "area " << area << " instead of " << *expected << "; ";
    }
    if (overlap != !result.contours.empty() && (overlap || *expected == 0.0)) {
        problems << result.contours.size() << " contours for an overlap of " << *expected << "; ";
    }
    for (const Points& contour : result.contours) {
        if (contour.size() < 4 || !polytest::SameBytes({contour.front()}, {contour.back()})) {
            problems << "contour " << Text(contour) << " not closed or too small; ";
            continue;
        }
        for (const PolyPoint& p : contour) {
            const Geos::Geometry point = geos.Point(p);
            if (geos.Distance(point.get(), geometryA.get()) > 2e-6 ||
                geos.Distance(point.get(), geometryB.get()) > 2e-6) {
                problems << "vertex (" << p.x << "," << p.y << ") outside; ";
            }
        }
    }

    Contour swappedFirst(b);
    Contour swappedSecond(a);
    const double swapped = AreaSum(polytest::Intersect(swappedFirst.Record(), swappedSecond.Get()));
    if (std::fabs(swapped - area) > bound) {
        problems << "B with A gives area " << swapped << ", A with B " << area << "; ";
    }

    // Both contours the other way round: the same contours, whatever the tolerance decided.
    Contour mirroredFirst(polytest::Reversed(a));
    Contour mirroredSecond(polytest::Reversed(b));
    const polytest::Intersection mirrored = polytest::Intersect(mirroredFirst.Record(), mirroredSecond.Get());
    bool same = mirrored.status == result.status && mirrored.contours.size() == result.contours.size();
    for (std::size_t i = 0; same && i < result.contours.size(); ++i) {
        same = polytest::SameBytes(mirrored.contours[i], result.contours[i]);
    }
    if (!same) {
        problems << "both reversed give " << mirrored.contours.size() << " contours of area " << AreaSum(mirrored)
                 << ", as given " << result.contours.size() << " of " << area << "; ";
    }
    return problems.str();
}

// The pair in every direction: each contour as given and reversed.
std::string CheckEveryDirection(const Geos& geos, const Points& a, const Points& b, Stats& stats)
{
    std::string problems;
    for (const bool reverseA : {false, true}) {
        for (const bool reverseB : {false, true}) {
            const std::string found = Check(geos, reverseA ? polytest::Reversed(a) : a,
                                            reverseB ? polytest::Reversed(b) : b, stats);
            if (!found.empty()) {
                problems += std::string(reverseA ? "A reversed, " : "A as given, ") +
                            (reverseB ? "B reversed: " : "B as given: ") + found;
            }
        }
    }
    return problems;
}

// The same closed contour starting at another vertex.
Points Rotated(const Points& closed, int by)
{
    Points open(closed.begin(), closed.end() - 1);
    std::rotate(open.begin(), open.begin() + by % static_cast<int>(open.size()), open.end());
    return Closed(open);
}

Points WithoutVertex(const Points& closed, std::size_t i)
{
    Points open(closed.begin(), closed.end() - 1);
    open.erase(open.begin() + static_cast<std::ptrdiff_t>(i));
    return Closed(open);
}

// Removes vertices from either contour as long as the pair stays valid and still fails.
std::pair<Points, Points> Shrink(const Geos& geos, Points a, Points b)
{
    const auto fails = [&](const Points& x, const Points& y) {
        Stats ignored;
        return x.size() >= 4 && y.size() >= 4 && geos.Valid(geos.Polygon(x).get()) &&
               geos.Valid(geos.Polygon(y).get()) && !Check(geos, x, y, ignored).empty();
    };
    for (bool smaller = true; smaller;) {
        smaller = false;
        for (Points* side : {&a, &b}) {
            for (std::size_t i = 0; i + 1 < side->size() && !smaller; ++i) {
                const Points candidate = WithoutVertex(*side, i);
                if (side == &a ? fails(candidate, b) : fails(a, candidate)) {
                    *side = candidate;
                    smaller = true;
                }
            }
        }
    }
    return {a, b};
}

// Checks pairs of the generator with their second contour clockwise and both rotated; reports
// the first failures shrunk.
void CheckPairs(uint64_t seed, int pairs,
                const std::function<std::pair<Points, Points>(Random&, const Geos&)>& generate)
{
    const Geos geos;
    Random random(seed);
    Stats stats;
    int failures = 0;
    for (int n = 0; n < pairs && failures < 3; ++n) {
        const auto [a, b] = generate(random, geos);
        const int rotateA = 1 + random.Below(static_cast<int>(a.size()) - 2);
        const int rotateB = 1 + random.Below(static_cast<int>(b.size()) - 2);
        // Each contour in both directions (Check also runs both reversed).
        const Points variants[][2] = {
            {a, b},
            {Rotated(a, rotateA), polytest::Reversed(Rotated(b, rotateB))},
            {polytest::Reversed(a), b},
        };
        for (const auto& [x, y] : variants) {
            if (Check(geos, x, y, stats).empty()) {
                continue;
            }
            const auto [smallA, smallB] = Shrink(geos, x, y);
            Stats ignored;
            ADD_FAILURE() << "seed " << seed << ", pair " << n << ": "
                          << Check(geos, smallA, smallB, ignored) << "\n  a = " << Text(smallA)
                          << "\n  b = " << Text(smallB);
            ++failures;
            break;
        }
    }
    std::printf("seed %llu: %d pairs, %d overlapping, %d with an overlap between 0 and the bound, "
                "%d that GEOS could not intersect\n",
                static_cast<unsigned long long>(seed), stats.pairs, stats.overlapping,
                stats.belowBound, stats.geosFailed);
    EXPECT_GT(stats.overlapping, stats.pairs / 4);
}

bool Acceptable(const Geos& geos, const Points& contour)
{
    return contour.size() >= 4 && SignedArea(contour) > 0 && geos.Valid(geos.Polygon(contour).get());
}

std::pair<Points, Points> StarPair(Random& random, const Geos& geos)
{
    for (;;) {
        Points a = polytest::StarPolygon(random, 3 + random.Below(22), {0, 0}, 10);
        Points b = polytest::StarPolygon(random, 3 + random.Below(22),
                                         {random.Uniform(-12, 12), random.Uniform(-12, 12)},
                                         random.Uniform(3, 15));
        if (Acceptable(geos, a) && Acceptable(geos, b)) {
            return {a, b};
        }
    }
}

constexpr int kGrid = 6;

// The boundary of a random set of connected cells of the grid, counterclockwise, with some of
// its straight-through vertices left out; empty when the cells leave a hole or touch at a corner.
Points Polyomino(Random& random)
{
    std::vector<std::pair<int, int>> cells{{random.Below(kGrid), random.Below(kGrid)}};
    const int size = 1 + random.Below(10);
    const auto has = [&](int x, int y) {
        return std::find(cells.begin(), cells.end(), std::pair{x, y}) != cells.end();
    };
    while (static_cast<int>(cells.size()) < size) {
        const auto [x, y] = cells[static_cast<std::size_t>(random.Below(static_cast<int>(cells.size())))];
        const int step = random.Below(4);
        const int nx = x + (step == 0) - (step == 1);
        const int ny = y + (step == 2) - (step == 3);
        if (nx >= 0 && ny >= 0 && nx < kGrid && ny < kGrid && !has(nx, ny)) {
            cells.emplace_back(nx, ny);
        }
    }
    std::map<std::pair<int, int>, std::vector<std::pair<int, int>>> next;
    std::size_t edges = 0;
    const auto edge = [&](int x0, int y0, int x1, int y1) {
        next[{x0, y0}].emplace_back(x1, y1);
        ++edges;
    };
    for (const auto& [x, y] : cells) {
        if (!has(x, y - 1)) edge(x, y, x + 1, y);
        if (!has(x + 1, y)) edge(x + 1, y, x + 1, y + 1);
        if (!has(x, y + 1)) edge(x + 1, y + 1, x, y + 1);
        if (!has(x - 1, y)) edge(x, y + 1, x, y);
    }
    std::vector<std::pair<int, int>> ring;
    auto at = next.begin()->first;
    do {
        const auto& out = next[at];
        if (out.size() != 1) {
            return {};
        }
        ring.push_back(at);
        at = out.front();
    } while (at != ring.front() && ring.size() <= edges);
    if (ring.size() != edges) {
        return {};
    }
    Points points;
    const std::size_t n = ring.size();
    for (std::size_t i = 0; i < n; ++i) {
        const auto [px, py] = ring[(i + n - 1) % n];
        const auto [x, y] = ring[i];
        const auto [qx, qy] = ring[(i + 1) % n];
        const bool straight = (x - px) * (qy - y) - (y - py) * (qx - x) == 0;
        if (!straight || random.Chance(0.5)) {
            points.push_back({double(x), double(y)});
        }
    }
    return Closed(points);
}

// A few grid points in their angular order around a point near their middle.
Points GridStar(Random& random)
{
    const int n = 3 + random.Below(6);
    Points points;
    double cx = 0.0;
    double cy = 0.0;
    for (int i = 0; i < n; ++i) {
        points.push_back({double(random.Below(kGrid + 1)), double(random.Below(kGrid + 1))});
        cx += points.back().x / n;
        cy += points.back().y / n;
    }
    cx += 0.0123;
    cy += 0.0071;
    std::sort(points.begin(), points.end(), [&](const PolyPoint& p, const PolyPoint& q) {
        return std::atan2(p.y - cy, p.x - cx) < std::atan2(q.y - cy, q.x - cx);
    });
    return Closed(points);
}

std::pair<Points, Points> GridPair(Random& random, const Geos& geos)
{
    const auto one = [&] {
        for (;;) {
            Points p = random.Chance(0.5) ? Polyomino(random) : GridStar(random);
            if (Acceptable(geos, p)) {
                return p;
            }
        }
    };
    Points a = one();
    Points b = one();
    // Grid steps such as 0.1 that have no exact binary form leave collinear vertices a little off
    // their lines.
    const double step = std::array{1.0, 0.1, 0.3, 2.5}[static_cast<std::size_t>(random.Below(4))];
    for (Points* p : {&a, &b}) {
        for (PolyPoint& v : *p) {
            v = {v.x * step, v.y * step};
        }
    }
    return {a, b};
}

// Regular polygons of many vertices, whose boundaries run in a few long monotone stretches:
// one crossing another anywhere, or against a copy of itself with a vertex inside each of its
// edges, the copy moved by nothing, by less than the tolerance or by a little more, or by some
// way along or across.
std::pair<Points, Points> RoundPair(Random& random, const Geos& geos)
{
    for (;;) {
        const int n = 72 + random.Below(200);
        const PolyPoint center{random.Uniform(-1, 1), random.Uniform(-1, 1)};
        Points a = polytest::RegularPolygon(n, center, 10, random.Uniform(0, 1));
        Points b;
        if (random.Chance(0.4)) {
            b = polytest::RegularPolygon(72 + random.Below(200), {random.Uniform(-12, 12), random.Uniform(-12, 12)},
                                         random.Uniform(3, 15), random.Uniform(0, 1));
        } else {
            const double shift = std::array{0.0, 4e-7, 1.5e-6, 0.3, 4.0}[static_cast<std::size_t>(random.Below(5))];
            const double angle = random.Uniform(0, 2 * std::numbers::pi);
            const PolyPoint move{shift * std::cos(angle), shift * std::sin(angle)};
            for (std::size_t i = 0; i + 1 < a.size(); ++i) {
                const double t = random.Uniform(0.1, 0.9);
                b.push_back({a[i].x + move.x, a[i].y + move.y});
                b.push_back({a[i].x + t * (a[i + 1].x - a[i].x) + move.x, a[i].y + t * (a[i + 1].y - a[i].y) + move.y});
            }
            b = Closed(b);
        }
        if (Acceptable(geos, a) && Acceptable(geos, b)) {
            return {a, b};
        }
    }
}

TEST(PolygonProperty, StarPolygonsAgreeWithGeos)
{
    CheckPairs(1501, 2000, StarPair);
}

TEST(PolygonProperty, GridPolygonsAgreeWithGeos)
{
    CheckPairs(1502, 3000, GridPair);
}

TEST(PolygonProperty, RoundPolygonsAgreeWithGeos)
{
    CheckPairs(1503, 400, RoundPair);
}

// Pairs that the test once found wrong, shrunk: a vertex of one contour inside a straight edge of
// the other, where the edges run along the same line and nothing cut them apart.  The last one
// comes from grid polygons whose vertices were moved by up to 4e-7.
TEST(PolygonProperty, Fixtures)
{
    struct Fixture {
        Points a;
        Points b;
    };
    const Fixture fixtures[] = {
        {{{1, 0}, {3, 0}, {4, 0}, {4, 1}, {4, 2}, {1, 0}}, {{2, 0}, {4, 0}, {4, 3}, {2, 0}}},
        {{{3, 2}, {3, 0}, {5, 0}, {3, 2}}, {{3, 0}, {4, 0}, {5, 0}, {3, 2}, {3, 1}, {3, 0}}},
        {{{3, 4}, {3, 2}, {6, 2}, {3, 4}}, {{5, 2}, {4, 2}, {3, 2}, {3, 3}, {3, 4}, {5, 2}}},
        // The same with the vertices a little off the grid: the edges along x = 3 are not quite
        // parallel and meet only at their shared end.
        {{{6.0000003501308354, 3.0000003554754859}, {3.0000003826076469, 2.9999997325031775},
          {2.9999999056180249, 1.6119167519875238e-07}, {6.0000003501308354, 3.0000003554754859}},
         {{2.9999997413139368, 0.9999996289529538}, {2.9999996712542911, 1.999999917838539},
          {2.9999997022840423, 2.9999999767188057}, {3.9999997687570303, 2.9999998989923253},
          {4.9999997000333032, 3.0000002395051908}, {2.9999997413139368, 0.9999996289529538}}},
    };
    const Geos geos;
    for (const Fixture& f : fixtures) {
        Stats stats;
        EXPECT_EQ(CheckEveryDirection(geos, f.a, f.b, stats), "") << Text(f.a) << " with " << Text(f.b);
        EXPECT_EQ(stats.overlapping, 4);
    }
}

// A vertex of the second contour 1.6e-6 from an edge of the first, a little more than the
// tolerance: the crossings beside it and the pieces of the edge between them lie within the
// tolerance of each other, and what the intersection keeps of them must not depend on the way
// the contours run.
TEST(PolygonProperty, AVertexJustBeyondTheToleranceFromAnEdge)
{
    const Points a = Closed({{0.006852039146914902, 0.0010331069099541546},
                             {0.0074756497656550897, 0.0016968220455288094},
                             {0.00066331084535522881, 0.0045940823934470885},
                             {-0.00057923786011012334, 0.0068470907093219286},
                             {-0.00073911680297573772, 0.0059911409708268181},
                             {-0.0024713471708106829, 0.0089995853253549869},
                             {0.0022192348859127, -0.00390348411587918},
                             {0.0039713580552148868, -0.0046872114997075637},
                             {0.0082925689883898337, -0.0019061967203674642}});
    const Points b = Closed({{0.011398017964428906, 0.0058773707101151297},
                             {0.011408009974282901, 0.0061642072003632916},
                             {0.0046300821163535151, 0.0029087692141077548},
                             {0.010444841237917774, -0.0025012594324993484},
                             {0.011066199240358759, 0.00028603535438978837},
                             {0.011194587565411713, 0.00068534139125797167}});
    // What the pair is for: b's third vertex lies 1.6e-6 from a's second edge.
    const PolyPoint& v = b[2];
    const PolyPoint& s = a[1];
    const PolyPoint& e = a[2];
    const double distance = std::fabs((e.x - s.x) * (v.y - s.y) - (e.y - s.y) * (v.x - s.x)) /
                            std::hypot(e.x - s.x, e.y - s.y);
    EXPECT_NEAR(distance, 1.6e-6, 1e-9);
    const Geos geos;
    Stats stats;
    EXPECT_EQ(CheckEveryDirection(geos, a, b, stats), "");
    EXPECT_EQ(stats.overlapping, 4);
}

} // namespace
