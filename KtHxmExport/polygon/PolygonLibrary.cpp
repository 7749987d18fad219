#include "KtHxmExport/polygon/PolygonLibrary.h"

#include "KtHxmExport/polygon/PolygonTestHook.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <malloc.h>
#include <type_traits>

// The records keep their C layout.
static_assert(std::is_standard_layout_v<PolyContour> && std::is_standard_layout_v<PolyEdge> &&
              std::is_standard_layout_v<PolyWork>);
static_assert(offsetof(PolyContour, count) == 8 && offsetof(PolyContour, orientation) == 12 &&
              offsetof(PolyContour, vertices) == 16 && offsetof(PolyContour, box) == 24 &&
              sizeof(PolyContour) == 56);
static_assert(offsetof(PolyEdge, box) == 8 && offsetof(PolyEdge, next) == 40 && sizeof(PolyEdge) == 48);
static_assert(offsetof(PolyWork, pool) == 16 && offsetof(PolyWork, poolCapacity) == 28);

namespace {

// The largest float: the start of a box before any vertex widens it.
constexpr double kBoxStart = 3.4028234663852886e38;
// Line directions count as parallel at or below this determinant.
constexpr double kParallel = 1e-12;
// The pool grows by this many points, or by half its capacity once that is more: growing by a
// fixed step would copy the pool of many crossings over and over.
constexpr int32_t kPoolGrowth = 100;

std::atomic<long> g_failAt{0};
std::atomic<long> g_attempts{0};
std::atomic<long> g_live{0};

bool AllocationRefused()
{
    const long attempt = g_attempts.fetch_add(1, std::memory_order_relaxed) + 1;
    const long failAt = g_failAt.load(std::memory_order_relaxed);
    return failAt > 0 && attempt == failAt;
}

void SetEdgeBox(const PolyWork& work, PolyEdge* edge)
{
    const PolyPoint& a = work.pool[edge->start];
    const PolyPoint& b = work.pool[edge->end];
    edge->box = {std::min(a.x, b.x), std::max(a.x, b.x), std::min(a.y, b.y), std::max(a.y, b.y)};
}

PolyEdge* NewEdge(const PolyWork& work, int32_t start, int32_t end, PolyEdgePool* pool)
{
    auto* edge = pool != nullptr ? pool->New() : static_cast<PolyEdge*>(PolyCalloc(sizeof(PolyEdge), 1));
    if (edge == nullptr) {
        return nullptr;
    }
    edge->start = start;
    edge->end = end;
    SetEdgeBox(work, edge);
    return edge;
}

// Gives the pool room for capacity points; on failure the pool is freed and emptied.
bool ResizePool(PolyWork* work, int32_t capacity)
{
    void* grown = PolyRealloc(work->pool, static_cast<std::size_t>(capacity) * sizeof(PolyPoint));
    if (grown == nullptr) {
        PolyFree(&work->pool);
        work->poolCount = 0;
        work->poolCapacity = 0;
        return false;
    }
    work->pool = static_cast<PolyPoint*>(grown);
    work->poolCapacity = capacity;
    return true;
}

bool GrowPool(PolyWork* work)
{
    const int32_t capacity = work->poolCapacity;
    const int32_t growth = std::max(kPoolGrowth, capacity / 2);
    if (capacity > std::numeric_limits<int32_t>::max() - growth) {
        PolyFree(&work->pool);
        work->poolCount = 0;
        work->poolCapacity = 0;
        return false;
    }
    return ResizePool(work, capacity + growth);
}

// Blocks freed by this thread, kept for its next allocations: one operation allocates and frees
// its working arrays (large for contours of thousands of vertices) and the next allocates them
// again.  Given back to the C heap, they would let it shrink and grow again on every operation,
// and its memory be mapped and zero-filled anew by the system each time.  The cache keeps the
// larger blocks up to a bound and hands out the smallest one that fits.  Under the address
// sanitizer every block goes back at once, so that a use after free is still caught.
class BlockCache {
public:
    BlockCache() = default;
    BlockCache(const BlockCache&) = delete;
    BlockCache& operator=(const BlockCache&) = delete;
    ~BlockCache()
    {
        for (std::size_t i = 0; i < count_; ++i) {
            std::free(blocks_[i].block);
        }
    }

    // A cached block of at least size bytes (its contents as they were), or null.
    void* Take(std::size_t size)
    {
        std::size_t best = count_;
        for (std::size_t i = 0; i < count_; ++i) {
            if (blocks_[i].size >= size && (best == count_ || blocks_[i].size < blocks_[best].size)) {
                best = i;
            }
        }
        if (best == count_) {
            return nullptr;
        }
        void* block = blocks_[best].block;
        bytes_ -= blocks_[best].size;
        blocks_[best] = blocks_[--count_];
        return block;
    }

    // Keeps the block when it is large and there is room, else frees it.
    void Give(void* block)
    {
        const std::size_t size = malloc_usable_size(block);
        if (!kEnabled || size < kSmallest || count_ == kBlocks || bytes_ + size > kBytes) {
            std::free(block);
            return;
        }
        blocks_[count_++] = {block, size};
        bytes_ += size;
    }

private:
#if defined(__SANITIZE_ADDRESS__)
    static constexpr bool kEnabled = false;
#else
    static constexpr bool kEnabled = true;
#endif
    static constexpr std::size_t kSmallest = 512;
    static constexpr std::size_t kBlocks = 64;
    static constexpr std::size_t kBytes = std::size_t{32} << 20;

    struct Cached {
        void* block;
        std::size_t size;
    };
    Cached blocks_[kBlocks]{};
    std::size_t count_ = 0;
    std::size_t bytes_ = 0;
};

thread_local BlockCache t_blocks;

// A block of at least size bytes (size above 0), its contents undefined; null when out of memory.
void* NewBlock(std::size_t size)
{
    void* block = t_blocks.Take(size);
    return block != nullptr ? block : std::malloc(size);
}

} // namespace

void PolyFailAllocation(long k)
{
    g_attempts.store(0, std::memory_order_relaxed);
    g_failAt.store(k, std::memory_order_relaxed);
}

long PolyAllocationCount()
{
    return g_attempts.load(std::memory_order_relaxed);
}

long PolyLiveBlocks()
{
    return g_live.load(std::memory_order_relaxed);
}

void* PolyCalloc(std::size_t elementSize, std::size_t count)
{
    if (AllocationRefused()) {
        return nullptr;
    }
    if (count != 0 && elementSize > std::numeric_limits<std::size_t>::max() / count) {
        return nullptr;
    }
    const std::size_t size = std::max<std::size_t>(count * elementSize, 1);
    void* block = NewBlock(size);
    if (block == nullptr) {
        return nullptr;
    }
    std::memset(block, 0, size);
    g_live.fetch_add(1, std::memory_order_relaxed);
    return block;
}

void* PolyRealloc(void* block, std::size_t newSize)
{
    if (newSize == 0) {
        PolyFreeBlock(block);
        return nullptr;
    }
    if (AllocationRefused()) {
        return nullptr;
    }
    if (block == nullptr) {
        void* fresh = NewBlock(newSize);
        if (fresh != nullptr) {
            g_live.fetch_add(1, std::memory_order_relaxed);
        }
        return fresh;
    }
    const std::size_t size = malloc_usable_size(block);
    if (size >= newSize) {
        return block;
    }
    void* moved = NewBlock(newSize);
    if (moved == nullptr) {
        return nullptr;
    }
    std::memcpy(moved, block, size);
    t_blocks.Give(block);
    return moved;
}

void PolyFreeBlock(void* block)
{
    if (block == nullptr) {
        return;
    }
    g_live.fetch_sub(1, std::memory_order_relaxed);
    t_blocks.Give(block);
}

void ContourBoundingBox(PolyContour* contour)
{
    PolyBox box{kBoxStart, -kBoxStart, kBoxStart, -kBoxStart};
    if (contour->vertices != nullptr) {
        for (int32_t i = 0; i < contour->count; ++i) {
            const PolyPoint& v = contour->vertices[i];
            if (v.x < box.minX) {
                box.minX = v.x;
            }
            if (v.x > box.maxX) {
                box.maxX = v.x;
            }
            if (v.y < box.minY) {
                box.minY = v.y;
            }
            if (v.y > box.maxY) {
                box.maxY = v.y;
            }
        }
    }
    contour->box = box;
}

double SignedAreaAbout(const PolyPoint* vertices, std::size_t count)
{
    if (count < 2) {
        return 0.0;
    }
    // Relative to the first vertex the terms are as small as the contour, whatever its place:
    // the raw coordinates of a survey (1e6 .. 1e9) would give products whose rounding outweighs
    // the area.  The edges sum to the area of the closed contour; for a contour that does not
    // come back to its start the term of the missing edge back is added, so that the sum is
    // that of the raw coordinates (for a closed contour that term is exactly 0).
    const PolyPoint& o = vertices[0];
    double sum = 0.0;
    for (std::size_t i = 2; i < count; ++i) {
        const double ax = vertices[i - 1].x - o.x;
        const double ay = vertices[i - 1].y - o.y;
        const double bx = vertices[i].x - o.x;
        const double by = vertices[i].y - o.y;
        sum += ax * by - bx * ay;
    }
    const PolyPoint& last = vertices[count - 1];
    sum += o.x * last.y - last.x * o.y;
    return sum * 0.5;
}

double ContourSignedArea(const PolyContour* contour)
{
    if (contour->count < 2 || contour->vertices == nullptr) {
        return 0.0;
    }
    return SignedAreaAbout(contour->vertices, static_cast<std::size_t>(contour->count));
}

void ReverseContour(PolyContour* contour)
{
    if (contour->count < 2 || contour->vertices == nullptr) {
        return;
    }
    std::reverse(contour->vertices, contour->vertices + contour->count);
}

int PointInContour(const PolyContour* contour, const PolyPoint& point)
{
    constexpr double eps = kPolyTolerance;
    const PolyBox& box = contour->box;
    if (point.x < box.minX - eps || point.x > box.maxX + eps || point.y < box.minY - eps ||
        point.y > box.maxY + eps) {
        return -1;
    }
    if (contour->count < 1 || contour->vertices == nullptr) {
        return -1;
    }
    const PolyPoint* v = contour->vertices;
    if (SamePoint(point, v[0])) {
        return 0;
    }
    int crossings = 0;
    for (int32_t i = 1; i < contour->count; ++i) {
        const double d0x = point.x - v[i - 1].x;
        const double d0y = point.y - v[i - 1].y;
        const double d1x = point.x - v[i].x;
        const double d1y = point.y - v[i].y;
        const double ex = v[i - 1].x - v[i].x;
        const double ey = v[i - 1].y - v[i].y;
        if (std::fabs(d1x) < eps && std::fabs(d1y) < eps) {
            return 0;
        }
        const bool above0 = d0y <= -eps;
        const bool above1 = d1y <= -eps;
        if (above0 != above1) {
            const double c = ex * d1y - ey * d1x;
            if (c * c < (ex * ex + ey * ey) * 1e-12 && d0x * d1x + d0y * d1y <= 0.0) {
                return 0;
            }
            if (c * ey > 0.0) {
                ++crossings;
            }
        } else if (std::fabs(d0y) < eps && std::fabs(d1y) < eps && (d0x < 0.0) != (d1x < 0.0)) {
            return 0;
        }
    }
    return crossings % 2 == 1 ? 1 : -1;
}

int LineIntersection(const PolyPoint& p1, const PolyPoint& p2, const PolyPoint& q1,
                     const PolyPoint& q2, PolyPoint* intersection)
{
    const double pLength = std::fabs(p2.x - p1.x) + std::fabs(p2.y - p1.y);
    const double qLength = std::fabs(q2.x - q1.x) + std::fabs(q2.y - q1.y);
    const PolyPoint u{(p2.x - p1.x) / pLength, (p2.y - p1.y) / pLength};
    const PolyPoint v{(q2.x - q1.x) / qLength, (q2.y - q1.y) / qLength};
    const double det = v.x * u.y - v.y * u.x;
    if (!(std::fabs(det) > kParallel)) {
        return 0;
    }
    const double t = (v.x * (q1.y - p1.y) - v.y * (q1.x - p1.x)) / det;
    *intersection = {p1.x + t * u.x, p1.y + t * u.y};
    return 1;
}

double SegmentParameter(const PolyPoint& x, const PolyPoint& a, const PolyPoint& b)
{
    if (SamePoint(x, a)) {
        return 0.0;
    }
    if (SamePoint(x, b)) {
        return 1.0;
    }
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    if (std::fabs(dy) > std::fabs(dx)) {
        return (x.y - a.y) / dy;
    }
    if (dx == 0.0) {
        return 0.0;
    }
    return (x.x - a.x) / dx;
}

int ClassifySegmentIntersection(const PolyPoint& p1, const PolyPoint& p2, const PolyPoint& q1,
                                const PolyPoint& q2, PolyPoint* intersection)
{
    PolyPoint x{};
    if (LineIntersection(p1, p2, q1, q2, &x) == 0) {
        return 0;
    }
    *intersection = x;
    const double sQ = SegmentParameter(x, q1, q2);
    if (sQ < 0.0 || sQ > 1.0) {
        return 0;
    }
    const double sP = SegmentParameter(x, p1, p2);
    if (sP < 0.0 || sP > 1.0) {
        return 0;
    }
    const bool endOfQ = sQ == 0.0 || sQ == 1.0;
    const bool endOfP = sP == 0.0 || sP == 1.0;
    if (endOfQ) {
        return endOfP ? 1 : 2;
    }
    return endOfP ? 3 : 4;
}

bool PointNearSegment(const PolyPoint& point, const PolyPoint& a, const PolyPoint& b,
                      double tolerance)
{
    const double sx = a.x - b.x;
    const double sy = a.y - b.y;
    const double length2 = sx * sx + sy * sy;
    double dx = point.x - b.x;
    double dy = point.y - b.y;
    if (length2 > tolerance * tolerance) {
        const double t = (dx * sx + dy * sy) / length2;
        if (t <= -tolerance || t >= 1.0 + tolerance) {
            return false;
        }
        dx -= t * sx;
        dy -= t * sy;
    }
    return tolerance > std::sqrt(dx * dx + dy * dy);
}

namespace {

// AddVertex, inline in the lookups of this file.
[[gnu::always_inline]] inline int32_t AppendToPool(PolyWork* work, const PolyPoint& point)
{
    if (work->poolCount >= work->poolCapacity && !GrowPool(work)) [[unlikely]] {
        return -1;
    }
    work->pool[work->poolCount] = point;
    return work->poolCount++;
}

} // namespace

int32_t AddVertex(PolyWork* work, const PolyPoint& point)
{
    return AppendToPool(work, point);
}

int ReservePool(PolyWork* work, int32_t points)
{
    if (points <= work->poolCapacity) {
        return 1;
    }
    return ResizePool(work, points) ? 1 : 0;
}

int32_t FindOrAddVertex(PolyWork* work, const PolyPoint& point, PolyVertexIndex* index)
{
    if (index != nullptr) {
        return index->FindOrAdd(work, point);
    }
    for (int32_t i = 0; i < work->poolCount; ++i) {
        if (SamePoint(work->pool[i], point)) {
            return i;
        }
    }
    return AddVertex(work, point);
}

namespace {

// Cells are 32 tolerances wide, so that most points lie far enough inside their cells for a
// lookup to look at the one cell.  Below kCellLimit the scaled coordinates lie below 2^52 and
// are rounded by far less than a cell, so that coordinates less than the tolerance apart lie in
// the same or neighbouring cells.  From 2^33 on two coordinates within the tolerance are equal
// (their spacing, 2^-19, is larger than the tolerance): beyond kCellLimit the cell is the
// coordinate's bit pattern, and no coordinate below it is within the tolerance of one beyond.
constexpr double kCellScale = 0.03125 / kPolyTolerance;
constexpr double kCellLimit = 0x1p52 / kCellScale;
static_assert(kCellLimit > 0x1p33);
// The tolerance in cells.
constexpr double kNearInCells = kPolyTolerance * kCellScale;

// The cell of a coordinate, and the neighbouring cells (-1 the one below, 1 the one above) that
// can hold a coordinate within the tolerance of it: only a neighbour less than the tolerance
// away, with room for the rounding of the scaled value.  Beyond kCellLimit the cell is the
// coordinate's bit pattern and both neighbours are looked at.
struct CellSpan {
    int64_t cell;
    int64_t low;
    int64_t high;
};

CellSpan CellOf(double coordinate)
{
    if (!(std::fabs(coordinate) < kCellLimit)) {
        int64_t bits = 0;
        std::memcpy(&bits, &coordinate, sizeof bits);
        return {bits ^ static_cast<int64_t>(0x5bd1e9955bd1e995), -1, 1};
    }
    const double scaled = coordinate * kCellScale;
    // The floor through the integer, exact below 2^52 (and cheaper than the library's call).
    double floored = static_cast<double>(static_cast<int64_t>(scaled));
    if (floored > scaled) {
        floored -= 1.0;
    }
    const double within = scaled - floored;  // exact below 2^52
    const double room = std::fabs(scaled) * 0x1p-48 + 1e-6;
    return {static_cast<int64_t>(floored), within - kNearInCells - room > 0.0 ? 0 : -1,
            within + kNearInCells + room < 1.0 ? 0 : 1};
}

std::size_t BucketOf(int64_t cellX, int64_t cellY, std::size_t buckets)
{
    uint64_t h = static_cast<uint64_t>(cellX) * 0x9e3779b97f4a7c15ull + static_cast<uint64_t>(cellY) * 0xc2b2ae3d27d4eb4full;
    h ^= h >> 32;
    h *= 0xbf58476d1ce4e5b9ull;
    return static_cast<std::size_t>(h >> 32) & (buckets - 1);
}

} // namespace

PolyVertexIndex::~PolyVertexIndex()
{
    Reset();
}

void PolyVertexIndex::Reset()
{
    PolyFree(&heads_);
    PolyFree(&next_);
    buckets_ = 0;
    nextCapacity_ = 0;
    indexed_ = 0;
}

void PolyVertexIndex::Link(const PolyWork& work, int32_t vertex)
{
    const PolyPoint& p = work.pool[vertex];
    LinkInto(vertex, BucketOf(CellOf(p.x).cell, CellOf(p.y).cell, buckets_));
}

void PolyVertexIndex::LinkInto(int32_t vertex, std::size_t bucket)
{
    next_[vertex] = heads_[bucket];
    heads_[bucket] = vertex + 1;
}

bool PolyVertexIndex::Rehash(const PolyWork& work, std::size_t buckets)
{
    auto* heads = static_cast<int32_t*>(PolyCalloc(sizeof(int32_t), buckets));
    if (heads == nullptr) {
        return false;
    }
    PolyFree(&heads_);
    heads_ = heads;
    buckets_ = buckets;
    for (int32_t v = 0; v < indexed_; ++v) {
        Link(work, v);
    }
    return true;
}

bool PolyVertexIndex::Reserve(const PolyWork& work, std::size_t vertices)
{
    if (work.poolCount < indexed_) {
        Reset();
    }
    const std::size_t wanted = vertices + 1;
    if (wanted > nextCapacity_) {
        const std::size_t capacity = std::max<std::size_t>(2 * nextCapacity_, std::max<std::size_t>(wanted, 64));
        void* grown = PolyRealloc(next_, capacity * sizeof(int32_t));
        if (grown == nullptr) {
            return false;
        }
        next_ = static_cast<int32_t*>(grown);
        nextCapacity_ = capacity;
    }
    // At most one vertex per two buckets.
    if (2 * wanted > buckets_) {
        std::size_t buckets = std::max<std::size_t>(buckets_, 64);
        while (buckets < 2 * wanted) {
            buckets *= 2;
        }
        if (!Rehash(work, buckets)) {
            return false;
        }
    }
    return true;
}

// Links the pool vertices added since the last lookup; starts afresh when the pool was freed.
inline bool PolyVertexIndex::CatchUp(const PolyWork& work)
{
    // Mostly every vertex is linked and there is room for one more already.
    const auto wanted = static_cast<std::size_t>(std::max(work.poolCount, 0)) + 1;
    if (indexed_ == work.poolCount && wanted <= nextCapacity_ && 2 * wanted <= buckets_) [[likely]] {
        return true;
    }
    return LinkAll(work);
}

bool PolyVertexIndex::LinkAll(const PolyWork& work)
{
    if (!Reserve(work, static_cast<std::size_t>(std::max(work.poolCount, 0)))) {
        return false;
    }
    for (; indexed_ < work.poolCount; ++indexed_) {
        Link(work, indexed_);
    }
    return true;
}

[[gnu::always_inline]] inline int32_t PolyVertexIndex::FindIn(const PolyWork& work, const PolyPoint& point, std::size_t bucket, int32_t found) const
{
    for (int32_t linked = heads_[bucket]; linked > 0; linked = next_[linked - 1]) {
        const int32_t v = linked - 1;
        if ((found < 0 || v < found) && SamePoint(work.pool[v], point)) {
            found = v;
        }
    }
    return found;
}

// The smallest index of a pool vertex that is SamePoint with the point, or -1.
[[gnu::always_inline]] inline int32_t PolyVertexIndex::Find(const PolyWork& work, const PolyPoint& point, std::size_t* ownBucket) const
{
    const CellSpan x = CellOf(point.x);
    const CellSpan y = CellOf(point.y);
    *ownBucket = BucketOf(x.cell, y.cell, buckets_);
    int32_t found = FindIn(work, point, *ownBucket, -1);
    // Mostly the point lies well inside its cell, and no neighbour can hold a match.
    if ((x.low | x.high | y.low | y.high) == 0) {
        return found;
    }
    for (int64_t dx = x.low; dx <= x.high; ++dx) {
        for (int64_t dy = y.low; dy <= y.high; ++dy) {
            if (dx != 0 || dy != 0) {
                found = FindIn(work, point, BucketOf(x.cell + dx, y.cell + dy, buckets_), found);
            }
        }
    }
    return found;
}

int32_t PolyVertexIndex::FindOrAdd(PolyWork* work, const PolyPoint& point)
{
    if (!CatchUp(*work)) {
        return -1;
    }
    std::size_t bucket = 0;
    const int32_t found = Find(*work, point, &bucket);
    if (found >= 0) {
        return found;
    }
    const int32_t added = AppendToPool(work, point);
    if (added < 0) {
        Reset();
        return -1;
    }
    // The lookup left room for one more vertex; the point's cell is known already.
    if (added == indexed_) {
        LinkInto(added, bucket);
        ++indexed_;
    }
    return added;
}

int AppendEdge(PolyWork* work, int32_t start, int32_t end, PolyEdgePool* pool)
{
    PolyEdge* edge = NewEdge(*work, start, end, pool);
    if (edge == nullptr) {
        return 0;
    }
    if (work->head == nullptr) {
        work->head = edge;
    } else {
        work->tail->next = edge;
    }
    work->tail = edge;
    return 1;
}

int SplitEdge(PolyWork* work, int32_t vertex, PolyEdge* edge, PolyEdgePool* pool)
{
    if (vertex == edge->start || vertex == edge->end) {
        return 1;
    }
    PolyEdge* piece = NewEdge(*work, vertex, edge->end, pool);
    if (piece == nullptr) {
        return 0;
    }
    piece->next = edge->next;
    edge->next = piece;
    edge->end = vertex;
    SetEdgeBox(*work, edge);
    if (work->tail == edge) {
        work->tail = piece;
    }
    return 1;
}

int BuildEdgeList(const PolyContour* contour, PolyWork* work, PolyVertexIndex* index, PolyEdgePool* pool)
{
    work->head = nullptr;
    work->tail = nullptr;
    int32_t previous = -1;
    for (int32_t i = 0; i < contour->count; ++i) {
        const int32_t vertex = FindOrAddVertex(work, contour->vertices[i], index);
        const bool added = vertex >= 0 && (previous < 0 || AppendEdge(work, previous, vertex, pool) != 0);
        if (!added) {
            FreeEdgeList(&work->head, pool);
            work->tail = nullptr;
            return 0;
        }
        previous = vertex;
    }
    return 1;
}

void RemoveEdge(PolyEdge** head, PolyEdge* previous, PolyEdge** current, PolyEdgePool* pool)
{
    PolyEdge* edge = *current;
    PolyEdge* next = edge->next;
    if (previous == nullptr) {
        *head = next;
    } else {
        previous->next = next;
    }
    if (pool == nullptr) {
        PolyFree(&edge);
    }
    *current = next;
}

void FreeEdgeList(PolyEdge** head, PolyEdgePool* pool)
{
    PolyEdge* edge = *head;
    while (pool == nullptr && edge != nullptr) {
        PolyEdge* next = edge->next;
        PolyFree(&edge);
        edge = next;
    }
    *head = nullptr;
}

// A block of the pool: its edges follow the header.
struct PolyEdgePool::Block {
    Block* previous;
    PolyEdge* Edges()
    {
        static_assert(sizeof(Block) % alignof(PolyEdge) == 0);
        return reinterpret_cast<PolyEdge*>(this + 1);
    }
};

PolyEdgePool::~PolyEdgePool()
{
    while (last_ != nullptr) {
        Block* previous = last_->previous;
        PolyFree(&last_);
        last_ = previous;
    }
}

bool PolyEdgePool::Reserve(std::size_t edges)
{
    if (last_ != nullptr && static_cast<std::size_t>(end_ - free_) >= edges) {
        return true;
    }
    if (edges > (std::numeric_limits<std::size_t>::max() - sizeof(Block)) / sizeof(PolyEdge)) {
        return false;
    }
    // Not zero-filled: each edge is as it is handed out.
    auto* block = static_cast<Block*>(PolyRealloc(nullptr, sizeof(Block) + edges * sizeof(PolyEdge)));
    if (block == nullptr) {
        return false;
    }
    block->previous = last_;
    last_ = block;
    free_ = block->Edges();
    end_ = free_ + edges;
    return true;
}

PolyEdge* PolyEdgePool::NewInNextBlock()
{
    // Each new block holds as many edges as all before it (at least 64), so that the blocks stay
    // few however many edges the cuts make.
    if (!Reserve(std::max<std::size_t>(taken_, 64))) {
        return nullptr;
    }
    return New();
}
