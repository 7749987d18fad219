// The exact area of the intersection of two simple closed contours, in rational arithmetic over
// the doubles as they stand (GMP), as the reference where a tolerance decides: every crossing,
// every touch and every shared piece of boundary is decided without rounding.
//
// By Green's theorem the area is half the integral of x dy - y dx along the boundary of the
// intersection: the pieces of each boundary that lie inside the other contour, and the pieces that
// both boundaries share running the same way (once).  Pieces shared running against each other
// lie between the two interiors and are no boundary of the intersection.
#pragma once

#include "KtHxmExport/polygon/tests/PolygonTestSupport.h"

#include <gmpxx.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace polytest {

struct ExactPoint {
    mpq_class x;
    mpq_class y;
    // The double the vertex was made from (vertices of a ring only): for the box tests that
    // pass over pieces of boundary far apart before any rational arithmetic.
    double fx = 0.0;
    double fy = 0.0;
};

// Whether the rational whose nearest double is v lies certainly below lo or above hi.
inline bool Beyond(double v, double lo, double hi)
{
    const double margin = 1e-12 * std::fabs(v) + 1e-300;
    return v + margin < lo || v - margin > hi;
}

using ExactRing = std::vector<ExactPoint>;

inline mpq_class Cross(const ExactPoint& o, const ExactPoint& a, const ExactPoint& b)
{
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

inline mpq_class TwiceArea(const ExactRing& ring)
{
    mpq_class twice = 0;
    for (std::size_t i = 0; i < ring.size(); ++i) {
        const ExactPoint& a = ring[i];
        const ExactPoint& b = ring[(i + 1) % ring.size()];
        twice += a.x * b.y - b.x * a.y;
    }
    return twice;
}

// The closed contour without its repeated end and without repeated vertices, counterclockwise.
inline ExactRing ExactCounterclockwise(const Points& closed)
{
    ExactRing ring;
    for (std::size_t i = 0; i + 1 < closed.size(); ++i) {
        ExactPoint p{mpq_class(closed[i].x), mpq_class(closed[i].y), closed[i].x, closed[i].y};
        if (ring.empty() || p.x != ring.back().x || p.y != ring.back().y) {
            ring.push_back(std::move(p));
        }
    }
    while (ring.size() > 1 && ring.front().x == ring.back().x && ring.front().y == ring.back().y) {
        ring.pop_back();
    }
    if (TwiceArea(ring) < 0) {
        std::reverse(ring.begin(), ring.end());
    }
    return ring;
}

// The signed area of a closed contour, exactly.
inline mpq_class ExactArea(const Points& closed)
{
    ExactRing ring;
    for (std::size_t i = 0; i + 1 < closed.size(); ++i) {
        ring.push_back({mpq_class(closed[i].x), mpq_class(closed[i].y)});
    }
    return TwiceArea(ring) / 2;
}

enum class Place { Outside, OnBoundary, Inside };

inline bool OnSegment(const ExactPoint& p, const ExactPoint& a, const ExactPoint& b)
{
    return sgn(Cross(a, b, p)) == 0 && std::min(a.x, b.x) <= p.x && p.x <= std::max(a.x, b.x) &&
           std::min(a.y, b.y) <= p.y && p.y <= std::max(a.y, b.y);
}

inline Place Locate(const ExactRing& ring, const ExactPoint& p)
{
    bool inside = false;
    const double py = p.y.get_d();
    for (std::size_t i = 0; i < ring.size(); ++i) {
        const ExactPoint& a = ring[i];
        const ExactPoint& b = ring[(i + 1) % ring.size()];
        if (Beyond(py, std::min(a.fy, b.fy), std::max(a.fy, b.fy))) {
            continue;  // neither on the edge nor level with it
        }
        if (OnSegment(p, a, b)) {
            return Place::OnBoundary;
        }
        if ((a.y > p.y) != (b.y > p.y)) {
            // The edge crosses the horizontal through p; to the right of p when p lies on the
            // edge's left for an upward edge, on its right for a downward one.
            const int side = sgn(Cross(a, b, p));
            if ((b.y > a.y) == (side > 0)) {
                inside = !inside;
            }
        }
    }
    return inside ? Place::Inside : Place::Outside;
}

// Whether the piece from p to q, which lies on the other ring's boundary, runs the way of the
// other ring's edge there.
inline bool RunsWith(const ExactRing& other, const ExactPoint& p, const ExactPoint& q)
{
    const ExactPoint middle{(p.x + q.x) / 2, (p.y + q.y) / 2};
    for (std::size_t i = 0; i < other.size(); ++i) {
        const ExactPoint& a = other[i];
        const ExactPoint& b = other[(i + 1) % other.size()];
        if (OnSegment(middle, a, b) && sgn(Cross(a, b, p)) == 0 && sgn(Cross(a, b, q)) == 0) {
            return sgn((q.x - p.x) * (b.x - a.x) + (q.y - p.y) * (b.y - a.y)) > 0;
        }
    }
    return false;
}

// Twice the integral of x dy - y dx over the pieces of ring's boundary that bound the
// intersection with other; shared pieces count when countShared.
inline mpq_class BoundaryIntegral(const ExactRing& ring, const ExactRing& other, bool countShared)
{
    mpq_class sum = 0;
    for (std::size_t i = 0; i < ring.size(); ++i) {
        const ExactPoint& p0 = ring[i];
        const ExactPoint& p1 = ring[(i + 1) % ring.size()];
        const ExactPoint d{p1.x - p0.x, p1.y - p0.y};
        const mpq_class length2 = d.x * d.x + d.y * d.y;
        std::vector<mpq_class> cuts{mpq_class(0), mpq_class(1)};
        for (std::size_t j = 0; j < other.size(); ++j) {
            const ExactPoint& q0 = other[j];
            const ExactPoint& q1 = other[(j + 1) % other.size()];
            if (std::max(q0.fx, q1.fx) < std::min(p0.fx, p1.fx) || std::min(q0.fx, q1.fx) > std::max(p0.fx, p1.fx) ||
                std::max(q0.fy, q1.fy) < std::min(p0.fy, p1.fy) || std::min(q0.fy, q1.fy) > std::max(p0.fy, p1.fy)) {
                continue;  // boxes apart: no crossing, no shared piece
            }
            const ExactPoint e{q1.x - q0.x, q1.y - q0.y};
            const mpq_class denominator = d.x * e.y - d.y * e.x;
            const ExactPoint w{q0.x - p0.x, q0.y - p0.y};
            if (sgn(denominator) != 0) {
                const mpq_class t = (w.x * e.y - w.y * e.x) / denominator;
                const mpq_class u = (w.x * d.y - w.y * d.x) / denominator;
                if (t > 0 && t < 1 && u >= 0 && u <= 1) {
                    cuts.push_back(t);
                }
                continue;
            }
            if (sgn(w.x * d.y - w.y * d.x) != 0) {
                continue;  // parallel, apart
            }
            for (const ExactPoint* q : {&q0, &q1}) {
                const mpq_class t = ((q->x - p0.x) * d.x + (q->y - p0.y) * d.y) / length2;
                if (t > 0 && t < 1) {
                    cuts.push_back(t);
                }
            }
        }
        std::sort(cuts.begin(), cuts.end());
        cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
        for (std::size_t k = 0; k + 1 < cuts.size(); ++k) {
            const ExactPoint a{p0.x + cuts[k] * d.x, p0.y + cuts[k] * d.y};
            const ExactPoint b{p0.x + cuts[k + 1] * d.x, p0.y + cuts[k + 1] * d.y};
            const ExactPoint middle{(a.x + b.x) / 2, (a.y + b.y) / 2};
            const Place place = Locate(other, middle);
            const bool counts = place == Place::Inside ||
                                (place == Place::OnBoundary && countShared && RunsWith(other, a, b));
            if (counts) {
                sum += a.x * b.y - b.x * a.y;
            }
        }
    }
    return sum;
}

// The area of the intersection of the two simple closed contours, exactly.
inline mpq_class ExactIntersectionArea(const Points& first, const Points& second)
{
    const ExactRing a = ExactCounterclockwise(first);
    const ExactRing b = ExactCounterclockwise(second);
    if (a.size() < 3 || b.size() < 3) {
        return 0;
    }
    return (BoundaryIntegral(a, b, true) + BoundaryIntegral(b, a, false)) / 2;
}

} // namespace polytest
