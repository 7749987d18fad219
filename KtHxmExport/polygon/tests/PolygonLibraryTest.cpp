#include "KtHxmExport/polygon/PolygonLibrary.h"
#include "KtHxmExport/polygon/PolygonTestHook.h"
#include "KtHxmExport/polygon/tests/PolygonShapes.h"
#include "KtHxmExport/polygon/tests/PolygonTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {

using polytest::Closed;
using polytest::Contour;
using polytest::Points;
using polytest::Reversed;

const Points kUnitSquare = Closed({{1, 1}, {2, 1}, {2, 2}, {1, 2}});

// Frees the work's list and pool at the end of a test.
struct Work {
    PolyWork work{};
    ~Work()
    {
        FreeEdgeList(&work.head);
        PolyFree(&work.pool);
    }
    std::vector<std::pair<int32_t, int32_t>> Edges() const
    {
        std::vector<std::pair<int32_t, int32_t>> edges;
        for (const PolyEdge* e = work.head; e != nullptr; e = e->next) {
            edges.emplace_back(e->start, e->end);
        }
        return edges;
    }
};

TEST(PolygonLibrary, SignedAreaCountsNoClosingTerm)
{
    struct Case {
        Points points;
        double area;
    };
    const Case cases[] = {
        {kUnitSquare, 1.0},
        {Reversed(kUnitSquare), -1.0},
        {{{1, 1}, {2, 1}, {2, 2}, {1, 2}}, 1.5},  // open: the edge back to the start is missing
        {{{1, 1}}, 0.0},
        // Far from the origin the area and its sign stay those of the same contour near it.
        {polytest::Square(1e9, 1e9, 1e9 + 6.5, 1e9 + 4.25), 27.625},
        {Reversed(polytest::Square(1e9, 1e9, 1e9 + 6.5, 1e9 + 4.25)), -27.625},
        {polytest::Square(3.5e6 + 0.25, 5.8e6, 3.5e6 + 0.2578125, 5.8e6 + 4), 0.03125},
        {Reversed(polytest::Square(-1e9 - 1, 1e9, -1e9, 1e9 + 0x1p-10)), -0x1p-10},
    };
    for (const Case& c : cases) {
        Contour contour(c.points);
        EXPECT_NEAR(ContourSignedArea(contour.Record()), c.area, 1e-12 * std::fabs(c.area)) << c.points.size() << " points from " << c.points[0].x;
    }
}

TEST(PolygonLibrary, ReverseTurnsTheVertexOrder)
{
    Contour contour(kUnitSquare);
    ReverseContour(contour.Record());
    EXPECT_DOUBLE_EQ(ContourSignedArea(contour.Record()), -1.0);
    EXPECT_TRUE(polytest::SameBytes(Points(contour.Record()->vertices, contour.Record()->vertices + 5),
                                    Reversed(kUnitSquare)));
}

TEST(PolygonLibrary, BoundingBoxAndOverlap)
{
    Contour square(kUnitSquare);
    ContourBoundingBox(square.Record());
    const PolyBox& box = square.Get().box;
    EXPECT_EQ(box.minX, 1.0);
    EXPECT_EQ(box.maxX, 2.0);
    EXPECT_EQ(box.minY, 1.0);
    EXPECT_EQ(box.maxY, 2.0);

    Contour empty(Points{});
    ContourBoundingBox(empty.Record());
    EXPECT_EQ(empty.Get().box.minX, 3.4028234663852886e38);
    EXPECT_EQ(empty.Get().box.maxY, -3.4028234663852886e38);

    const PolyBox touching{2, 3, 1, 2};
    const PolyBox nearlyTouching{2 + 0.9e-6, 3, 1, 2};
    const PolyBox apart{2 + 2e-6, 3, 1, 2};
    EXPECT_TRUE(BoxesOverlap(box, touching, 1e-6));
    EXPECT_TRUE(BoxesOverlap(box, nearlyTouching, 1e-6));
    EXPECT_FALSE(BoxesOverlap(box, apart, 1e-6));
    EXPECT_FALSE(BoxesOverlap(apart, box, 1e-6));
}

TEST(PolygonLibrary, PointInContour)
{
    struct Case {
        PolyPoint point;
        int where;
    };
    const Case cases[] = {
        {{1.5, 1.5}, 1},
        {{1.5, 1.0}, 0},          // midpoint of the bottom edge
        {{2.0, 1.5}, 0},          // midpoint of a vertical edge
        {{2.0, 2.0}, 0},          // a vertex
        {{1.0, 1.0}, 0},          // the first vertex
        {{1.0 + 5e-7, 1.5}, 0},   // within the tolerance of an edge
        {{1.0 - 2e-6, 1.5}, -1},  // 2e-6 outside the box
        {{1.5, 2.0 + 2e-6}, -1},
        {{1.5, 1.0 + 2e-6}, 1},
    };
    for (bool clockwise : {false, true}) {
        Contour square(clockwise ? Reversed(kUnitSquare) : kUnitSquare);
        ContourBoundingBox(square.Record());
        for (const Case& c : cases) {
            EXPECT_EQ(PointInContour(square.Record(), c.point), c.where)
                << c.point.x << "," << c.point.y << (clockwise ? " clockwise" : "");
        }
    }

    // A point outside a concave contour but inside its box.
    Contour notch(Closed({{0, 0}, {3, 0}, {3, 3}, {2, 3}, {2, 1}, {1, 1}, {1, 3}, {0, 3}}));
    ContourBoundingBox(notch.Record());
    EXPECT_EQ(PointInContour(notch.Record(), {1.5, 2}), -1);
    EXPECT_EQ(PointInContour(notch.Record(), {0.5, 2}), 1);
    EXPECT_EQ(PointInContour(notch.Record(), {1.5, 1}), 0);

    // Fewer than two vertices: only the first vertex itself is not outside.
    Contour single(Points{{1, 1}});
    ContourBoundingBox(single.Record());
    EXPECT_EQ(PointInContour(single.Record(), {1, 1}), 0);
    EXPECT_EQ(PointInContour(single.Record(), {1, 1 + 2e-6}), -1);
}

TEST(PolygonLibrary, ClassifySegmentIntersection)
{
    struct Case {
        PolyPoint p1, p2, q1, q2;
        int code;
        PolyPoint x;
    };
    const Case cases[] = {
        {{0, 0}, {2, 0}, {1, -1}, {1, 1}, 4, {1, 0}},     // crossing inside both
        {{0, 0}, {2, 0}, {2, 0}, {2, 5}, 1, {2, 0}},      // at an end of both
        {{0, 0}, {2, 0}, {1, 0}, {1, 5}, 2, {1, 0}},      // at an end of Q, inside P
        {{1, 0}, {1, 5}, {0, 0}, {2, 0}, 3, {1, 0}},      // inside Q, at an end of P
        {{0, 0}, {2, 0}, {3, -1}, {3, 1}, 0, {3, 0}},     // lines cross beyond P
        {{0, 0}, {2, 0}, {1, 1}, {1, 5}, 0, {1, 0}},      // lines cross beyond Q
        {{0, 0}, {2, 0}, {2 + 5e-7, 0}, {3, 1}, 1, {2, 0}},  // snapped to the ends
    };
    for (const Case& c : cases) {
        PolyPoint x{};
        EXPECT_EQ(ClassifySegmentIntersection(c.p1, c.p2, c.q1, c.q2, &x), c.code)
            << c.q1.x << "," << c.q1.y;
        EXPECT_NEAR(x.x, c.x.x, 1e-6);
        EXPECT_NEAR(x.y, c.x.y, 1e-6);
    }
    PolyPoint x{};
    EXPECT_EQ(ClassifySegmentIntersection({0, 0}, {2, 0}, {1, 0}, {3, 0}, &x), 0) << "collinear";
    EXPECT_EQ(ClassifySegmentIntersection({0, 0}, {2, 0}, {0, 1}, {2, 1}, &x), 0) << "parallel";
    EXPECT_EQ(ClassifySegmentIntersection({1, -1}, {1, -1}, {0, 0}, {2, 0}, &x), 0) << "zero length";
    EXPECT_EQ(LineIntersection({1, -1}, {1, -1}, {0, 0}, {2, 0}, &x), 0);
}

TEST(PolygonLibrary, SegmentParameterSnapsToTheEnds)
{
    EXPECT_EQ(SegmentParameter({5e-7, 0}, {0, 0}, {2, 0}), 0.0);
    EXPECT_EQ(SegmentParameter({2, 5e-7}, {0, 0}, {2, 0}), 1.0);
    EXPECT_DOUBLE_EQ(SegmentParameter({1.5, 0}, {0, 0}, {2, 0}), 0.75);
    EXPECT_DOUBLE_EQ(SegmentParameter({0, 3}, {0, 0}, {0, 4}), 0.75);  // along the longer y
    EXPECT_EQ(SegmentParameter({1, 1}, {0, 0}, {0, 0}), 0.0);
}

TEST(PolygonLibrary, PointNearSegment)
{
    struct Case {
        PolyPoint p;
        PolyPoint a, b;
        bool near;
    };
    const Case cases[] = {
        {{1, 5e-7}, {0, 0}, {2, 0}, true},
        {{1, 2e-6}, {0, 0}, {2, 0}, false},
        {{2 + 5e-7, 0}, {0, 0}, {2, 0}, true},  // just past an end
        {{2.1, 0}, {0, 0}, {2, 0}, false},      // on the line, beyond the end
        {{-0.1, 0}, {0, 0}, {2, 0}, false},
        {{1, 1 + 5e-7}, {1, 1}, {1, 1}, true},  // a segment of zero length is its point
        {{1, 1 + 2e-6}, {1, 1}, {1, 1}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PointNearSegment(c.p, c.a, c.b, 1e-6), c.near) << c.p.x << "," << c.p.y;
    }
}

TEST(PolygonLibrary, PoolSharesPointsWithinTheTolerance)
{
    Work w;
    EXPECT_EQ(FindOrAddVertex(&w.work, {0, 0}), 0);
    EXPECT_EQ(FindOrAddVertex(&w.work, {9e-7, -9e-7}), 0);
    EXPECT_EQ(FindOrAddVertex(&w.work, {1e-6, 0}), 1);  // the comparison is strict
    EXPECT_EQ(w.work.poolCount, 2);
    EXPECT_EQ(w.work.poolCapacity, 100);
    for (int i = 2; i < 101; ++i) {
        EXPECT_EQ(FindOrAddVertex(&w.work, {double(i), 5}), i);
    }
    EXPECT_EQ(w.work.poolCapacity, 200);
    EXPECT_EQ(w.work.pool[1].x, 1e-6);
    // Beyond 200 points the pool grows by half its capacity.
    for (int i = 101; i < 301; ++i) {
        EXPECT_EQ(FindOrAddVertex(&w.work, {double(i), 5}), i);
    }
    EXPECT_EQ(w.work.poolCapacity, 450);
}

// The indexed lookup finds the same first vertex as the linear search: points in clusters
// smaller and larger than the tolerance, on the edges of the index's cells, near and far from
// the origin (from 2^33 on the spacing of doubles exceeds the tolerance; 2^52 / 1.25e5 is where
// the index stops scaling coordinates, 2^52 / 5e5 where an index of finer cells would).
TEST(PolygonLibrary, IndexedPoolGivesTheLinearAnswers)
{
    polytest::Random random(58);
    for (const double place : {0.0, -3.5e6, 5.8e6, 1e9, 0x1p33, -0x1p52 / 5e5, 0x1p52 / 1.25e5, -1e12}) {
        for (const double spread : {1.5e-6, 4e-6, 1e-4}) {
            Work linear;
            Work indexed;
            PolyVertexIndex index;
            for (int i = 0; i < 3000; ++i) {
                // Multiples of the tolerance (and of the cell width, 8e-6) now and then.
                const double snap = random.Chance(0.3) ? 1e-6 * std::round(random.Uniform(-50, 50)) : 0.0;
                const PolyPoint p{place + snap + random.Uniform(-spread, spread), place - snap + random.Uniform(-spread, spread)};
                const int32_t expected = FindOrAddVertex(&linear.work, p);
                ASSERT_EQ(FindOrAddVertex(&indexed.work, p, &index), expected)
                    << "point " << i << " at " << place << ", spread " << spread;
            }
            EXPECT_EQ(linear.work.poolCount, indexed.work.poolCount);
        }
    }
}

TEST(PolygonLibrary, PoolThatCannotGrowIsFreed)
{
    Work w;
    const long live = PolyLiveBlocks();
    ASSERT_EQ(FindOrAddVertex(&w.work, {0, 0}), 0);
    PolyFailAllocation(1);
    for (int i = 1; i < 100; ++i) {
        ASSERT_EQ(FindOrAddVertex(&w.work, {double(i), 0}), i);
    }
    EXPECT_EQ(FindOrAddVertex(&w.work, {100, 0}), -1);
    PolyFailAllocation(0);
    EXPECT_EQ(w.work.pool, nullptr);
    EXPECT_EQ(w.work.poolCount, 0);
    EXPECT_EQ(PolyLiveBlocks(), live);
}

TEST(PolygonLibrary, EdgeListsAndSplits)
{
    Work w;
    Contour square(kUnitSquare);
    ASSERT_EQ(BuildEdgeList(square.Record(), &w.work), 1);
    using E = std::vector<std::pair<int32_t, int32_t>>;
    EXPECT_EQ(w.Edges(), (E{{0, 1}, {1, 2}, {2, 3}, {3, 0}}));

    PolyEdge* first = w.work.head;
    ASSERT_EQ(SplitEdge(&w.work, 0, first), 1);  // at its own start
    ASSERT_EQ(SplitEdge(&w.work, 1, first), 1);  // at its own end
    EXPECT_EQ(w.Edges(), (E{{0, 1}, {1, 2}, {2, 3}, {3, 0}}));

    const int32_t middle = FindOrAddVertex(&w.work, {1.5, 1});
    ASSERT_EQ(SplitEdge(&w.work, middle, first), 1);
    EXPECT_EQ(w.Edges(), (E{{0, 4}, {4, 1}, {1, 2}, {2, 3}, {3, 0}}));
    EXPECT_EQ(first->box.maxX, 1.5);
    EXPECT_EQ(first->next->box.minX, 1.5);
    EXPECT_EQ(first->next->box.maxX, 2.0);

    const int32_t onLast = FindOrAddVertex(&w.work, {1, 1.5});
    ASSERT_EQ(SplitEdge(&w.work, onLast, w.work.tail), 1);
    EXPECT_EQ(w.work.tail->start, onLast);  // the tail follows the new piece

    PolyEdge* current = first->next;
    RemoveEdge(&w.work.head, first, &current);
    EXPECT_EQ(current, first->next);
    current = w.work.head;
    RemoveEdge(&w.work.head, nullptr, &current);
    EXPECT_EQ(w.Edges(), (E{{1, 2}, {2, 3}, {3, 5}, {5, 0}}));
    EXPECT_EQ(current, w.work.head);

    Contour single(Points{{7, 7}});
    ASSERT_EQ(BuildEdgeList(single.Record(), &w.work), 1);  // the list is set empty first
    EXPECT_EQ(w.work.head, nullptr);
    FreeEdgeList(&current);
}

TEST(PolygonLibrary, FailedEdgeListLeavesNothingBehind)
{
    Contour square(kUnitSquare);
    for (long k = 1; k <= 5; ++k) {
        const long live = PolyLiveBlocks();
        {
            Work w;
            PolyFailAllocation(k);
            EXPECT_EQ(BuildEdgeList(square.Record(), &w.work), 0) << k;
            PolyFailAllocation(0);
            EXPECT_EQ(w.work.head, nullptr);
            EXPECT_EQ(w.work.tail, nullptr);
        }
        EXPECT_EQ(PolyLiveBlocks(), live) << k;
    }
}

// Edges from a pool: the same lists as edges allocated one by one, from a few blocks, freed
// with the pool and not by removing or freeing the list; a block that cannot be had fails the
// list as an edge that cannot be had does.
TEST(PolygonLibrary, PooledEdgeLists)
{
    Points ring;
    for (int i = 0; i < 300; ++i) {
        ring.push_back({std::cos(i * 0.021), std::sin(i * 0.021)});
    }
    Contour contour(polytest::Closed(ring));
    Work single;
    ASSERT_EQ(BuildEdgeList(contour.Record(), &single.work), 1);

    const long live = PolyLiveBlocks();
    {
        Work pooled;
        PolyEdgePool pool;
        ASSERT_EQ(BuildEdgeList(contour.Record(), &pooled.work, nullptr, &pool), 1);
        EXPECT_EQ(pooled.Edges(), single.Edges());
        const long blocks = PolyLiveBlocks() - live;  // the pool's and the vertex pool's
        EXPECT_LE(blocks, 6);

        const int32_t middle = FindOrAddVertex(&pooled.work, {2, 2});
        ASSERT_EQ(SplitEdge(&pooled.work, middle, pooled.work.tail, &pool), 1);
        EXPECT_EQ(pooled.work.tail->start, middle);
        PolyEdge* current = pooled.work.head;
        RemoveEdge(&pooled.work.head, nullptr, &current, &pool);
        EXPECT_EQ(pooled.work.head, current);
        EXPECT_EQ(pooled.Edges().size(), single.Edges().size());
        FreeEdgeList(&pooled.work.head, &pool);
        EXPECT_EQ(pooled.work.head, nullptr);
        EXPECT_GE(PolyLiveBlocks() - live, blocks - 1);  // the edges stay with the pool
    }
    EXPECT_EQ(PolyLiveBlocks(), live);

    long allocations = 0;
    {
        Work w;
        PolyEdgePool pool;
        PolyFailAllocation(0);
        ASSERT_EQ(BuildEdgeList(contour.Record(), &w.work, nullptr, &pool), 1);
        allocations = PolyAllocationCount();
        FreeEdgeList(&w.work.head, &pool);
    }
    ASSERT_GT(allocations, 3);  // vertex pool and edge blocks grow several times
    for (long k = 1; k <= allocations; ++k) {
        {
            Work w;
            PolyEdgePool pool;
            PolyFailAllocation(k);
            EXPECT_EQ(BuildEdgeList(contour.Record(), &w.work, nullptr, &pool), 0) << k;
            PolyFailAllocation(0);
            EXPECT_EQ(w.work.head, nullptr) << k;
            EXPECT_EQ(w.work.tail, nullptr) << k;
            FreeEdgeList(&w.work.head, &pool);
        }
        EXPECT_EQ(PolyLiveBlocks(), live) << k;
    }
}

// Freed blocks are handed out again: a zero-filled block is zero-filled whatever its block held
// before, and a grown block keeps what it held.
TEST(PolygonLibrary, ReusedBlocksAreZeroFilledAndGrowKeepingTheirContents)
{
    const long live = PolyLiveBlocks();
    for (const std::size_t count : {std::size_t{16}, std::size_t{1000}, std::size_t{100000}}) {
        auto* dirty = static_cast<unsigned char*>(PolyCalloc(1, count));
        ASSERT_NE(dirty, nullptr);
        std::fill(dirty, dirty + count, 0xab);
        PolyFree(&dirty);

        auto* clean = static_cast<unsigned char*>(PolyCalloc(1, count));
        ASSERT_NE(clean, nullptr);
        EXPECT_EQ(std::count(clean, clean + count, 0), static_cast<long>(count)) << count;
        for (std::size_t i = 0; i < count; ++i) {
            clean[i] = static_cast<unsigned char>(i * 7);
        }
        auto* grown = static_cast<unsigned char*>(PolyRealloc(clean, 3 * count));
        ASSERT_NE(grown, nullptr);
        std::size_t kept = 0;
        for (std::size_t i = 0; i < count; ++i) {
            kept += grown[i] == static_cast<unsigned char>(i * 7) ? 1 : 0;
        }
        EXPECT_EQ(kept, count) << count;
        PolyFree(&grown);
    }
    EXPECT_EQ(PolyLiveBlocks(), live);
}

TEST(PolygonLibrary, MemoryRoutines)
{
    const long live = PolyLiveBlocks();
    auto* block = static_cast<double*>(PolyCalloc(sizeof(double), 4));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block[3], 0.0);
    block = static_cast<double*>(PolyRealloc(block, 8 * sizeof(double)));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(PolyLiveBlocks(), live + 1);
    EXPECT_EQ(PolyRealloc(block, 0), nullptr);  // frees it
    EXPECT_EQ(PolyLiveBlocks(), live);

    EXPECT_EQ(PolyCalloc(std::numeric_limits<std::size_t>::max() / 2, 4), nullptr);
    void* fresh = PolyRealloc(nullptr, 16);
    ASSERT_NE(fresh, nullptr);
    PolyFree(&fresh);
    EXPECT_EQ(fresh, nullptr);
    PolyFree(&fresh);
    PolyFree<void>(nullptr);
    EXPECT_EQ(PolyLiveBlocks(), live);
}

} // namespace
