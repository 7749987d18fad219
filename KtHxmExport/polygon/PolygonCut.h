// The first stage of the intersection, the cut: takes the two contours, both running
// counterclockwise, and gives their edge lists over one vertex pool, cut at each other as snap
// rounding does, so that the two lists meet only at shared vertices and every edge runs through
// every vertex within the tolerance of it.
#pragma once

#include "KtHxmExport/polygon/PolygonLibrary.h"

namespace polyboolean {

// The two edge lists, the edges they are made of and the vertex pool of one operation.
struct EdgeLists {
    PolyEdgePool edges;
    PolyWork work{};
    PolyEdge* a = nullptr;
    PolyEdge* b = nullptr;

    EdgeLists() = default;
    EdgeLists(const EdgeLists&) = delete;
    EdgeLists& operator=(const EdgeLists&) = delete;
    ~EdgeLists()
    {
        FreeEdgeList(&a, &edges);
        FreeEdgeList(&b, &edges);
        FreeEdgeList(&work.head, &edges);
        PolyFree(&work.pool);
    }
};

// Builds the edge lists of both contours and cuts them at each other.  The vertex index and
// the splitter's work arrays are freed before the edges are classified and traced, whose
// arrays then take the same memory.
bool CutEdgeLists(const PolyContour& a, const PolyContour& b, EdgeLists* lists);

} // namespace polyboolean
