// Plain functions over 2D contours in double precision: the contour record and its memory
// routines, boxes, signed area, point location, segment intersection, a shared vertex pool with
// tolerant point identity and singly linked edge lists that can be split at vertices.
//
// The records keep their C layout; memory comes from the C heap (zero-filled allocation,
// reallocation, free), and blocks handed to callers are released with PolyFree.  Each thread
// keeps some of the larger blocks it freed for its next allocations.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>

// One tolerance for coordinates and distances.
inline constexpr double kPolyTolerance = 1e-6;

struct PolyPoint {
    double x;
    double y;
};

// An axis-aligned box; valid after ContourBoundingBox (or AppendEdge/SplitEdge for edges).
struct PolyBox {
    double minX;
    double maxX;
    double minY;
    double maxY;
};

// A contour: a closed contour repeats its first vertex at the end; its edges run from vertex
// i-1 to vertex i for i = 1 .. count-1.  Positive signed area means counterclockwise (y up).
struct PolyContour {
    int* vertexKinds;     // one entry per vertex; never read here, null in results
    int32_t count;        // number of vertices
    uint8_t orientation;  // 1 when the signed area is positive
    PolyPoint* vertices;  // count points, owned by the record's owner
    PolyBox box;
};

// One directed edge between two vertices of the pool.
struct PolyEdge {
    int32_t start;
    int32_t end;
    PolyBox box;
    PolyEdge* next;
};

// The work context of one operation: an edge list and the vertex pool its edges index.
struct PolyWork {
    PolyEdge* head;
    PolyEdge* tail;
    PolyPoint* pool;
    int32_t poolCount;
    int32_t poolCapacity;
};

// Memory routines.  PolyCalloc gives a zero-filled block (null on failure or when
// elementSize * count overflows); PolyRealloc with size 0 frees the block and gives null.
void* PolyCalloc(std::size_t elementSize, std::size_t count);
void* PolyRealloc(void* block, std::size_t newSize);
void PolyFreeBlock(void* block);

// Frees the block when the pointer is not null and sets the pointer to null.
template <typename T>
void PolyFree(T** pointer)
{
    if (pointer == nullptr) {
        return;
    }
    PolyFreeBlock(*pointer);
    *pointer = nullptr;
}

// Boxes and orientation.
void ContourBoundingBox(PolyContour* contour);
// Inline: the search for meeting edges tests it for every pair and every stretch of chains.
inline bool BoxesOverlap(const PolyBox& a, const PolyBox& b, double tolerance)
{
    return !(b.maxX + tolerance < a.minX || b.maxY + tolerance < a.minY || b.minX - tolerance > a.maxX ||
             b.minY - tolerance > a.maxY);
}
// One half of the sum over the edges of x[i-1]*y[i] - x[i]*y[i-1] (no closing term), computed
// relative to the first vertex, so that a contour far from the origin gives the area it has
// near it.
double ContourSignedArea(const PolyContour* contour);
// The same over count points.
double SignedAreaAbout(const PolyPoint* vertices, std::size_t count);
void ReverseContour(PolyContour* contour);

// Points and segments.
// Inline: the vertex lookups test it in their innermost loops.
inline bool SamePoint(const PolyPoint& a, const PolyPoint& b)
{
    return std::fabs(b.x - a.x) < kPolyTolerance && std::fabs(b.y - a.y) < kPolyTolerance;
}
// -1 outside, 0 on the boundary, 1 inside; the contour's box must be current.
int PointInContour(const PolyContour* contour, const PolyPoint& point);
// 1 and the intersection of the lines P1P2 and Q1Q2, or 0 when they count as parallel.
int LineIntersection(const PolyPoint& p1, const PolyPoint& p2, const PolyPoint& q1,
                     const PolyPoint& q2, PolyPoint* intersection);
double SegmentParameter(const PolyPoint& x, const PolyPoint& a, const PolyPoint& b);
// 0 no intersection; 1 at an end of both; 2 at an end of Q inside P; 3 inside Q at an end of P;
// 4 inside both.
int ClassifySegmentIntersection(const PolyPoint& p1, const PolyPoint& p2, const PolyPoint& q1,
                                const PolyPoint& q2, PolyPoint* intersection);
bool PointNearSegment(const PolyPoint& point, const PolyPoint& a, const PolyPoint& b,
                      double tolerance);

// An index of the vertex pool of one work for FindOrAddVertex: the pool vertices by the cell of
// a grid of twice the tolerance that they lie in (a point can be SamePoint only with vertices
// of its own and the eight cells around), hashed.  It follows the pool as it grows (vertices
// added without it are taken in at the next lookup) and gives the same answers as the linear
// search.  Its memory comes from PolyCalloc and is freed with the index.
class PolyVertexIndex {
public:
    PolyVertexIndex() = default;
    PolyVertexIndex(const PolyVertexIndex&) = delete;
    PolyVertexIndex& operator=(const PolyVertexIndex&) = delete;
    ~PolyVertexIndex();

    // As FindOrAddVertex; -1 also when the index cannot grow.
    int32_t FindOrAdd(PolyWork* work, const PolyPoint& point);
    // Room for a pool of this many vertices without growing the index; false when out of memory.
    bool Reserve(const PolyWork& work, std::size_t vertices);

private:
    bool CatchUp(const PolyWork& work);
    // CatchUp's part when a vertex is to be linked or the index to grow.
    bool LinkAll(const PolyWork& work);
    bool Rehash(const PolyWork& work, std::size_t buckets);
    void Link(const PolyWork& work, int32_t vertex);
    void LinkInto(int32_t vertex, std::size_t bucket);
    // ownBucket is set to the bucket of the point's own cell.
    int32_t Find(const PolyWork& work, const PolyPoint& point, std::size_t* ownBucket) const;
    // The smallest index below found (-1: any) of a vertex of the bucket that is SamePoint with
    // the point, else found.
    int32_t FindIn(const PolyWork& work, const PolyPoint& point, std::size_t bucket, int32_t found) const;
    void Reset();

    // Vertices are linked by their index plus one, so that 0, as the zero-filled arrays start,
    // ends a bucket's list.
    int32_t* heads_ = nullptr;  // per bucket: the last vertex linked into it
    int32_t* next_ = nullptr;   // per vertex: the vertex linked before it into its bucket
    std::size_t buckets_ = 0;   // a power of two
    std::size_t nextCapacity_ = 0;
    int32_t indexed_ = 0;       // pool vertices 0 .. indexed_-1 are linked
};

// The vertex pool: index of the first pool vertex that is SamePoint with the point, else the
// index of the appended point; -1 when the pool cannot grow (its array is then freed).  With
// an index the lookup goes through it, with the same answer.
int32_t FindOrAddVertex(PolyWork* work, const PolyPoint& point, PolyVertexIndex* index = nullptr);
// Gives the pool room for this many points without growing: 1, or 0 when out of memory (the
// pool is then freed and emptied, as when it cannot grow).
int ReservePool(PolyWork* work, int32_t points);
// Appends the point to the pool without looking for it: its index, or -1 as above.
int32_t AddVertex(PolyWork* work, const PolyPoint& point);

// Edges taken from blocks of many at a time instead of one allocation each: an operation that
// cuts thousands of edges allocates a few blocks.  An edge of the pool is never freed on its own;
// the pool frees all its blocks with it, so that no edge may be used after the pool is gone.
// The blocks come from PolyCalloc.
class PolyEdgePool {
public:
    PolyEdgePool() = default;
    PolyEdgePool(const PolyEdgePool&) = delete;
    PolyEdgePool& operator=(const PolyEdgePool&) = delete;
    ~PolyEdgePool();

    // A zero-filled edge; null when out of memory.  Inline: the edge lists take one per vertex.
    PolyEdge* New()
    {
        if (free_ == end_) [[unlikely]] {
            return NewInNextBlock();
        }
        ++taken_;
        PolyEdge* edge = free_++;
        *edge = PolyEdge{};
        return edge;
    }
    // Room for this many more edges in one block; false when out of memory.
    bool Reserve(std::size_t edges);

private:
    struct Block;
    PolyEdge* NewInNextBlock();

    Block* last_ = nullptr;      // the newest block; each block links the one before it
    PolyEdge* free_ = nullptr;   // the newest block's first edge not taken
    PolyEdge* end_ = nullptr;    // the end of the newest block's edges
    std::size_t taken_ = 0;      // edges taken from all blocks
};

// Edge lists.  The functions returning int give 1 on success and 0 when out of memory.  Given a
// pool, the new edges come from it, and removing or freeing edges only unlinks them: a list
// holds edges of one pool or none.
int AppendEdge(PolyWork* work, int32_t start, int32_t end, PolyEdgePool* pool = nullptr);
int SplitEdge(PolyWork* work, int32_t vertex, PolyEdge* edge, PolyEdgePool* pool = nullptr);
// Sets the work's list empty and builds count-1 edges of the contour (at least one vertex).
int BuildEdgeList(const PolyContour* contour, PolyWork* work, PolyVertexIndex* index = nullptr,
                  PolyEdgePool* pool = nullptr);
// Unlinks and frees *current (previous is its predecessor or null at the head) and advances
// *current to its successor.
void RemoveEdge(PolyEdge** head, PolyEdge* previous, PolyEdge** current, PolyEdgePool* pool = nullptr);
void FreeEdgeList(PolyEdge** head, PolyEdgePool* pool = nullptr);
