/*
 * Drives DrawShadow with two small visitors: one hands out the edges of a polygon and judges moved
 * corners, the other collects the faces it is sent. A test builds both, calls DrawShadow with an
 * angle in degrees and a length, and compares the recorded points. The recorder keeps adding faces
 * across calls, so a test that looks at one call alone takes a fresh recorder.
 */
#include "ksStandard/KSShadow.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <utility>
#include <vector>

namespace {

struct Point {
    double x;
    double y;
};

// A polygon given by its corners; every moved corner is accepted unless a rejecting test says no.
class Polygon : public CShadowVisitorPolygon {
public:
    explicit Polygon(std::vector<Point> corners, int mode = 1)
        : m_corners(std::move(corners)), m_mode(mode) {}

    int GetEdgeCount() override
    {
        ++edgeCountCalls;
        // With shrinkBy 0 this is the plain corner count; otherwise each further call reports
        // shrinkBy edges fewer, which shows how often the caller asks.
        return static_cast<int>(m_corners.size()) - shrinkBy * (edgeCountCalls - 1);
    }
    void GetEdge(int index, double& x1, double& y1, double& x2, double& y2) override
    {
        const Point a = m_corners[static_cast<std::size_t>(index)];
        // The modulo closes the outline: edge 3 of the square runs from corner 3 back to corner 0.
        const Point b = m_corners[(static_cast<std::size_t>(index) + 1) % m_corners.size()];
        x1 = a.x, y1 = a.y, x2 = b.x, y2 = b.y;
    }
    bool IncludePoint(double x, double y) override { return !reject || !reject(x, y); }
    int GetPolygonMode() override { return m_mode; }

    std::function<bool(double, double)> reject;
    int shrinkBy = 0;
    int edgeCountCalls = 0;

private:
    std::vector<Point> m_corners;
    int m_mode;
};

// Records the faces and the Finish calls.
class Recorder : public CShadowVisitorGrafik {
public:
    explicit Recorder(int mode = 1) : m_mode(mode) {}

    void Begin() override { faces.emplace_back(); }
    // Needs a Begin before it, because back() on an empty list of faces is undefined.
    void AddPoint(double x, double y) override { faces.back().push_back({x, y}); }
    int GetGraphicsMode() override { return m_mode; }
    void Finish() override { ++finished; }

    std::vector<std::vector<Point>> faces;
    int finished = 0;

private:
    int m_mode;
};

const std::vector<Point> cSquare = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};

void ExpectFace(const std::vector<Point>& face, const std::vector<Point>& expected)
{
    // The size is asserted first so that the loop cannot index past the end of expected.
    ASSERT_EQ(face.size(), expected.size());
    for (std::size_t i = 0; i < face.size(); ++i) {
        EXPECT_NEAR(face[i].x, expected[i].x, 1e-12) << i;
        EXPECT_NEAR(face[i].y, expected[i].y, 1e-12) << i;
    }
}

TEST(KSShadow, NothingIsDrawnWithoutLengthModeOrVisitors)
{
    Polygon square(cSquare);
    Polygon off(cSquare, 0);
    Recorder out;
    DrawShadow(&square, &out, 0, 0);
    DrawShadow(&off, &out, 0, 1);
    DrawShadow(nullptr, &out, 0, 1);
    DrawShadow(&square, nullptr, 0, 1);
    Polygon none({});
    DrawShadow(&none, &out, 0, 1);
    EXPECT_TRUE(out.faces.empty());
    EXPECT_EQ(out.finished, 0);
}

TEST(KSShadow, FacesOfTheSquare)
{
    Polygon square(cSquare);
    Recorder out;
    DrawShadow(&square, &out, 0, 1);
    ASSERT_EQ(out.faces.size(), 4u);
    // Edge (0,0)-(1,0) moved by 1 at angle 0: both corners, the moved end (2,0), the moved start
    // (1,0), then the start again to close the face.
    ExpectFace(out.faces[0], {{0, 0}, {1, 0}, {2, 0}, {1, 0}, {0, 0}});
    ExpectFace(out.faces[2], {{1, 1}, {0, 1}, {1, 1}, {2, 1}, {1, 1}});

    Recorder up;
    DrawShadow(&square, &up, 90, 2);
    ASSERT_EQ(up.faces.size(), 4u);
    ExpectFace(up.faces[0], {{0, 0}, {1, 0}, {1, 2}, {0, 2}, {0, 0}});
}

TEST(KSShadow, RejectedCornersAreLeftOut)
{
    Polygon square(cSquare);
    square.reject = [](double x, double) { return x > 1.5; };
    Recorder out;
    DrawShadow(&square, &out, 0, 1);
    ASSERT_EQ(out.faces.size(), 4u);
    ExpectFace(out.faces[0], {{0, 0}, {1, 0}, {1, 0}, {0, 0}});
    square.reject = [](double, double) { return true; };
    Recorder line;
    DrawShadow(&square, &line, 0, 1);
    // Even with every moved corner rejected, the edge and its closing point remain, so
    // IncludePoint has no say over the original corners.
    ExpectFace(line.faces[1], {{1, 0}, {1, 1}, {1, 0}});
}

TEST(KSShadow, FinishOnlyWhenTheModesMultiplyToOne)
{
    struct Case {
        int polygonMode;
        int graphicsMode;
        int finished;
    };
    // Finish is expected once per face, hence 4 for a product of 1; -1 times -1 counts, while -1
    // times 1 does not.
    for (const Case& c : {Case{1, 1, 4}, Case{-1, -1, 4}, Case{2, 1, 0}, Case{1, 2, 0},
                          Case{1, 0, 0}, Case{-1, 1, 0}}) {
        Polygon square(cSquare, c.polygonMode);
        Recorder out(c.graphicsMode);
        DrawShadow(&square, &out, 45, 1);
        EXPECT_EQ(out.faces.size(), 4u);
        EXPECT_EQ(out.finished, c.finished) << c.polygonMode << " " << c.graphicsMode;
    }
}

TEST(KSShadow, EdgeCountIsAskedAfterEveryEdge)
{
    Polygon square(cSquare);
    square.shrinkBy = 1;  // 4, then 3, then 2: the loop stops after the second edge
    Recorder out;
    DrawShadow(&square, &out, 0, 1);
    EXPECT_EQ(out.faces.size(), 2u);
    EXPECT_EQ(square.edgeCountCalls, 3);
}

} // namespace
