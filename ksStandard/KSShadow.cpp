/*
 * Draws the shadow of a polygon edge by edge as closed outlines, each running along the edge and
 * back over its end points moved by one common offset.
 */
#include "ksStandard/KSShadow.h"

#include <cmath>

CShadowVisitorPolygon::~CShadowVisitorPolygon() = default;
CShadowVisitorGrafik::~CShadowVisitorGrafik() = default;

namespace {

constexpr double cDegreesToRadians = 0.017453292519943295;

struct Offset {
    double dx;
    double dy;
};

void DrawFace(CShadowVisitorPolygon& polygon, CShadowVisitorGrafik& grafik, int index,
              Offset offset)
{
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    polygon.GetEdge(index, x1, y1, x2, y2);
    grafik.Begin();
    grafik.AddPoint(x1, y1);
    grafik.AddPoint(x2, y2);
    // Each moved corner is tested on its own: with one rejected the face is a triangle, with both
    // rejected it only runs along the edge and back.
    if (polygon.IncludePoint(x2 + offset.dx, y2 + offset.dy))
        grafik.AddPoint(x2 + offset.dx, y2 + offset.dy);
    if (polygon.IncludePoint(x1 + offset.dx, y1 + offset.dy))
        grafik.AddPoint(x1 + offset.dx, y1 + offset.dy);
    grafik.AddPoint(x1, y1);
    if (polygon.GetPolygonMode() * grafik.GetGraphicsMode() == 1)
        grafik.Finish();
}

} // namespace

void DrawShadow(CShadowVisitorPolygon* polygon, CShadowVisitorGrafik* grafik, double angle,
                double length)
{
    if (polygon == nullptr || grafik == nullptr)
        return;
    if (length == 0 || polygon->GetPolygonMode() == 0)
        return;
    // At 90 degrees and length 2 the offset is about (0, 2), so the edge from (0, 0) to (4, 0)
    // gets the moved corners (4, 2) and (0, 2).
    const Offset offset{std::cos(angle * cDegreesToRadians) * length,
                        std::sin(angle * cDegreesToRadians) * length};
    // The count is asked again after every edge: a polygon may shrink while it is drawn.
    for (int i = 0; i < polygon->GetEdgeCount(); ++i)
        DrawFace(*polygon, *grafik, i, offset);
}
