// The second stage of the intersection, the classification: takes the two cut edge lists and
// keeps of them only the edges that bound the intersection: the edges inside the other contour
// (folded spikes cancelled), and of the edges that run along each other one copy where the
// interiors lie on the same side, none where they lie on either side.
#pragma once

#include "KtHxmExport/polygon/PolygonLibrary.h"

namespace polyboolean {

// Removes from both lists the edges that do not bound the intersection, each decided against
// the other list as it was cut (its folded spikes cancelled).  *shared tells whether an edge of
// A's list runs between the same two vertices as an edge of B's list: only then has the
// resolution of shared edges anything to do.
bool KeepEdgesInside(const PolyWork& work, PolyEdge** listA, PolyEdge** listB, bool* shared);

// An edge that runs along an edge of the other list: against it, both go (the interiors lie on
// either side); with it, one copy stays.  Each edge of A's list, in order, takes the first
// remaining edge of B's list between the same two vertices (either way), as long as B's list
// has edges: B's edges are looked up by their two vertices, and within one pair of vertices
// they are taken in list order.
bool ResolveSharedEdges(const PolyWork& work, PolyEdge** listA, PolyEdge** listB);

} // namespace polyboolean
