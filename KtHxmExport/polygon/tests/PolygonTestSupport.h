// Contours owned by the tests and the intersection's results copied out of the library's records.
#pragma once

#include "KtHxmExport/polygon/PolygonBoolean.h"

#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

namespace polytest {

using Points = std::vector<PolyPoint>;

// A contour record over vertices that the test owns.
class Contour {
public:
    explicit Contour(Points points) : points_(std::move(points))
    {
        record_.count = static_cast<int32_t>(points_.size());
        record_.vertices = points_.data();
    }
    Contour(const Contour& other) : Contour(other.points_) {}
    Contour& operator=(const Contour&) = delete;

    PolyContour* Record() { return &record_; }
    const PolyContour& Get() const { return record_; }
    const Points& Vertices() const { return points_; }

private:
    Points points_;
    PolyContour record_{};
};

// The points with the first one repeated at the end.
inline Points Closed(Points points)
{
    if (!points.empty()) {
        points.push_back(points.front());
    }
    return points;
}

inline Points Reversed(Points points)
{
    return Points(points.rbegin(), points.rend());
}

inline Points Square(double x0, double y0, double x1, double y1)
{
    return Closed({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}});
}

struct Intersection {
    int status = -1;
    std::vector<Points> contours;
};

// Runs the intersection and copies its results; the library's records are freed at once.
inline Intersection Intersect(PolyContour* first, const PolyContour& second)
{
    int count = -1;
    PolyContour* results = nullptr;
    Intersection out;
    out.status = PolygonBoolean(first, second, &count, &results, false);
    for (int i = 0; i < count; ++i) {
        PolyContour& r = results[i];
        out.contours.emplace_back(r.vertices, r.vertices + r.count);
        PolyFree(&r.vertices);
    }
    PolyFree(&results);
    return out;
}

// The signed area of a closed point list, relative to its first point so that contours far
// from the origin keep their digits.
inline double SignedArea(const Points& closed)
{
    double sum = 0.0;
    for (std::size_t i = 1; i < closed.size(); ++i) {
        const PolyPoint a{closed[i - 1].x - closed[0].x, closed[i - 1].y - closed[0].y};
        const PolyPoint b{closed[i].x - closed[0].x, closed[i].y - closed[0].y};
        sum += a.x * b.y - b.x * a.y;
    }
    return sum / 2;
}

inline double Perimeter(const Points& closed)
{
    double length = 0.0;
    for (std::size_t i = 1; i < closed.size(); ++i) {
        length += std::hypot(closed[i].x - closed[i - 1].x, closed[i].y - closed[i - 1].y);
    }
    return length;
}

inline bool SameBytes(const Points& a, const Points& b)
{
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(PolyPoint)) == 0;
}

} // namespace polytest
