// The intersection of two contours, in three stages that run in order: the cut
// (PolygonCut.h), the classification (PolygonClassify.h) and the tracing (PolygonTrace.h).
#include "KtHxmExport/polygon/PolygonBoolean.h"

#include "KtHxmExport/polygon/PolygonArrays.h"
#include "KtHxmExport/polygon/PolygonClassify.h"
#include "KtHxmExport/polygon/PolygonCut.h"
#include "KtHxmExport/polygon/PolygonTrace.h"

#include <cmath>
#include <cstddef>

using namespace polyboolean;

namespace {

bool ValidContour(const PolyContour* contour)
{
    if (contour == nullptr || contour->count < 1 || contour->vertices == nullptr) {
        return false;
    }
    for (int32_t i = 0; i < contour->count; ++i) {
        const PolyPoint& v = contour->vertices[i];
        if (!std::isfinite(v.x) || !std::isfinite(v.y)) {
            return false;
        }
    }
    return true;
}

// A working copy of a contour with its own vertex array, running counterclockwise: reversed
// when the contour runs clockwise (or encloses no area: its signed area, given, is not
// positive), so that the caller's vertices stay as they are.  The contour's box must be
// current; the copy has the same.
bool CounterclockwiseCopy(const PolyContour& source, double signedArea, PolyContour* copy,
                          PolyArray<PolyPoint>* vertices)
{
    const auto count = static_cast<std::size_t>(source.count);
    if (!vertices->AllocateUnfilled(count)) {
        return false;
    }
    for (std::size_t i = 0; i < count; ++i) {
        (*vertices)[i] = source.vertices[i];
    }
    *copy = source;
    copy->vertices = vertices->Get();
    if (signedArea <= 0.0) {
        ReverseContour(copy);
    }
    copy->orientation = 1;
    return true;
}

} // namespace

int PolygonBoolean(PolyContour* first, PolyContour second, int* resultCount, PolyContour** results,
                   bool flag)
{
    if (resultCount == nullptr || results == nullptr) {
        return 0;
    }
    *resultCount = 0;
    *results = nullptr;
    if (flag || !ValidContour(first) || !ValidContour(&second)) {
        return 0;
    }
    ContourBoundingBox(first);
    ContourBoundingBox(&second);
    const double firstArea = ContourSignedArea(first);
    first->orientation = firstArea > 0.0 ? 1 : 0;
    // Both contours are worked on as counterclockwise copies.  Decisions within the tolerance
    // (which crossing merges with which vertex, which piece of an edge counts as inside, which
    // way the trace turns where several kept edges leave a vertex) then come out the same for
    // either direction of either contour: reversing a contour twice gives back its vertices in
    // their order.
    PolyArray<PolyPoint> firstVertices;
    PolyArray<PolyPoint> secondVertices;
    PolyContour a{};
    PolyContour b{};
    if (!CounterclockwiseCopy(*first, firstArea, &a, &firstVertices) ||
        !CounterclockwiseCopy(second, ContourSignedArea(&second), &b, &secondVertices)) {
        return 0;
    }
    if (!BoxesOverlap(b.box, a.box, kPolyTolerance)) {
        return 0;
    }

    EdgeLists lists;
    if (!CutEdgeLists(a, b, &lists)) {
        return 0;
    }
    bool shared = false;
    if (!KeepEdgesInside(lists.work, &lists.a, &lists.b, &shared)) {
        return 0;
    }
    if (shared && !ResolveSharedEdges(lists.work, &lists.a, &lists.b)) {
        return 0;
    }
    if (lists.a == nullptr && lists.b == nullptr) {
        return 1;
    }

    // One list: B's remaining edges after A's.
    PolyEdge** end = &lists.a;
    while (*end != nullptr) {
        end = &(*end)->next;
    }
    *end = lists.b;
    lists.b = nullptr;

    ResultSet found;
    if (!TraceContours(lists.work, lists.a, &found)) {
        return 0;
    }
    found.HandOver(resultCount, results);
    return 1;
}
