// The intersection of two closed contours as a list of result contours.
#pragma once

#include "KtHxmExport/polygon/PolygonLibrary.h"

// Intersects the closed contours first and second.  *resultCount and *results are set to 0 and
// null first; on success (1, also with no result contour) *results holds *resultCount contours
// made with PolyCalloc, each closed, with its own vertex array and its box; the caller frees each
// record's vertex array and then the array with PolyFree.  Gives 0 with no results when the boxes
// lie apart, on invalid input (a count below 1, no vertex array, a coordinate that is not finite),
// when memory runs out and for a true flag: only the intersection exists, and flag must be false.
// The first contour's box and orientation are rewritten; the second contour, vertices included,
// stays as the caller gave it.  The result contours run counterclockwise, each encloses at least
// the tolerance squared, and they are the same for either direction of either contour.  Points
// within the tolerance of each other count as one, so where the two boundaries run within the
// tolerance of each other the result's boundary lies within the tolerance of the true one.
int PolygonBoolean(PolyContour* first, PolyContour second, int* resultCount, PolyContour** results,
                   bool flag);
