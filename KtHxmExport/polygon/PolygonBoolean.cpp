#include "KtHxmExport/polygon/PolygonBoolean.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <numbers>
#include <utility>

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;

// A zero-filled array from PolyCalloc, freed when it goes out of scope.  An array allocated
// again keeps its block when that is large enough (and is zero-filled again), so that the
// phases and rounds of one operation do not give memory back and take it again.
template <typename T>
class PolyArray {
public:
    PolyArray() = default;
    PolyArray(const PolyArray&) = delete;
    PolyArray& operator=(const PolyArray&) = delete;
    ~PolyArray() { PolyFree(&data_); }

    bool Allocate(std::size_t count)
    {
        if (data_ != nullptr && count <= capacity_) {
            std::fill(data_, data_ + count, T{});
            return true;
        }
        PolyFree(&data_);
        capacity_ = 0;
        data_ = static_cast<T*>(PolyCalloc(sizeof(T), count));
        if (data_ == nullptr) {
            return false;
        }
        capacity_ = count;
        return true;
    }
    // As Allocate, but the items are left as they are: for arrays whose items are written before
    // they are read, which need not be filled twice.
    bool AllocateUnfilled(std::size_t count)
    {
        if (data_ != nullptr && count <= capacity_) {
            return true;
        }
        PolyFree(&data_);
        capacity_ = 0;
        if (count > std::numeric_limits<std::size_t>::max() / sizeof(T)) {
            return false;
        }
        data_ = static_cast<T*>(PolyRealloc(nullptr, std::max<std::size_t>(count, 1) * sizeof(T)));
        if (data_ == nullptr) {
            return false;
        }
        capacity_ = count;
        return true;
    }
    T& operator[](std::size_t i) { return data_[i]; }
    const T& operator[](std::size_t i) const { return data_[i]; }
    T* Get() { return data_; }
    T* Release()
    {
        T* data = data_;
        data_ = nullptr;
        capacity_ = 0;
        return data;
    }

private:
    T* data_ = nullptr;
    std::size_t capacity_ = 0;
};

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

// The result contours made so far; freed unless handed to the caller.
class ResultSet {
public:
    ResultSet() = default;
    ResultSet(const ResultSet&) = delete;
    ResultSet& operator=(const ResultSet&) = delete;
    ~ResultSet()
    {
        for (int32_t i = 0; i < count_; ++i) {
            PolyFree(&items_[static_cast<std::size_t>(i)].vertices);
        }
    }

    bool Allocate(std::size_t capacity)
    {
        capacity_ = capacity;
        return items_.AllocateUnfilled(capacity);
    }

    // Adds a contour of the pool vertices indices[0 .. length-1]; false when out of memory or
    // when every slot is taken.
    bool Add(const PolyWork& work, const int32_t* indices, int32_t length)
    {
        if (static_cast<std::size_t>(count_) + 1 >= capacity_) {
            return false;
        }
        PolyContour& contour = items_[static_cast<std::size_t>(count_)];
        contour = PolyContour{};
        contour.vertices =
            static_cast<PolyPoint*>(PolyCalloc(sizeof(PolyPoint), static_cast<std::size_t>(length)));
        if (contour.vertices == nullptr) {
            return false;
        }
        for (int32_t i = 0; i < length; ++i) {
            contour.vertices[i] = work.pool[indices[i]];
        }
        contour.count = length;
        ContourBoundingBox(&contour);
        ++count_;
        return true;
    }

    void HandOver(int* resultCount, PolyContour** results)
    {
        if (count_ == 0) {
            return;
        }
        *resultCount = count_;
        *results = items_.Release();
        count_ = 0;
    }

private:
    PolyArray<PolyContour> items_;
    std::size_t capacity_ = 0;
    int32_t count_ = 0;
};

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

// A growable array over PolyRealloc; Push gives false when memory runs out.
template <typename T>
class PolyVector {
public:
    PolyVector() = default;
    PolyVector(const PolyVector&) = delete;
    PolyVector& operator=(const PolyVector&) = delete;
    ~PolyVector() { PolyFree(&data_); }

    bool Push(const T& item)
    {
        if (size_ == capacity_ && !Reserve(capacity_ == 0 ? 16 : 2 * capacity_)) {
            return false;
        }
        data_[size_++] = item;
        return true;
    }
    // Room for capacity items without growing; false when out of memory.
    bool Reserve(std::size_t capacity)
    {
        if (capacity <= capacity_) {
            return true;
        }
        if (capacity > std::numeric_limits<std::size_t>::max() / sizeof(T)) {
            return false;
        }
        void* grown = PolyRealloc(data_, capacity * sizeof(T));
        if (grown == nullptr) {
            return false;
        }
        data_ = static_cast<T*>(grown);
        capacity_ = capacity;
        return true;
    }
    // Makes it hold count items, those beyond the old size left as they are (to be written
    // before they are read); false when out of memory.
    bool ResizeUnfilled(std::size_t count)
    {
        if (!Reserve(count)) {
            return false;
        }
        size_ = count;
        return true;
    }
    void Clear() { size_ = 0; }
    std::size_t Size() const { return size_; }
    T* begin() { return data_; }
    T* end() { return data_ + size_; }
    const T* begin() const { return data_; }
    T& operator[](std::size_t i) { return data_[i]; }
    const T& operator[](std::size_t i) const { return data_[i]; }

private:
    T* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

// Where the pool vertex lies along the edge: 0 at its start, 1 at its end.
double Along(const PolyWork& work, int32_t vertex, const PolyEdge& edge)
{
    const PolyPoint& v = work.pool[vertex];
    const PolyPoint& start = work.pool[edge.start];
    const PolyPoint& end = work.pool[edge.end];
    const double dx = end.x - start.x;
    const double dy = end.y - start.y;
    const double length2 = dx * dx + dy * dy;
    return length2 > 0.0 ? ((v.x - start.x) * dx + (v.y - start.y) * dy) / length2 : 0.0;
}

// Whether the pool vertex lies on the edge between its ends: within the tolerance of the edge,
// and its projection strictly inside.
bool InsideEdge(const PolyWork& work, int32_t vertex, const PolyEdge& edge)
{
    const PolyPoint& v = work.pool[vertex];
    const PolyBox& box = edge.box;
    if (v.x < box.minX - kPolyTolerance || v.x > box.maxX + kPolyTolerance || v.y < box.minY - kPolyTolerance ||
        v.y > box.maxY + kPolyTolerance) {
        return false;
    }
    const PolyPoint& start = work.pool[edge.start];
    const PolyPoint& end = work.pool[edge.end];
    const double dx = end.x - start.x;
    const double dy = end.y - start.y;
    const double length2 = dx * dx + dy * dy;
    const double cross = (v.x - start.x) * dy - (v.y - start.y) * dx;
    const double along = (v.x - start.x) * dx + (v.y - start.y) * dy;
    // Far from the line (with room for rounding; the distance itself decides below), or not
    // strictly between the ends.
    if (cross * cross > 4.0 * kPolyTolerance * kPolyTolerance * length2 || !(along > 0.0 && along < length2)) {
        return false;
    }
    return PointNearSegment(v, start, end, kPolyTolerance);
}

// A uniform grid over the boxes of items 0 .. count-1 (edges, or vertices as boxes of no
// size): each item lies in every cell that its box, widened, covers.  A query gives every item
// whose widened box meets the query box (and some whose cells only do), each once.  The cells
// are some sixteen times as many as the items (as many for few items), fewer where long items
// would lie in many cells: all items together lie in at most about eight times as many places
// as there are items.
class BoxGrid {
public:
    template <typename BoxOf>
    bool Build(std::size_t count, double widen, BoxOf boxOf)
    {
        count_ = count;
        query_ = 0;
        if (!stamps_.Allocate(count + 1) || !ranges_.AllocateUnfilled(count + 1)) {
            return false;
        }
        PolyBox all{std::numeric_limits<double>::max(), std::numeric_limits<double>::lowest(),
                    std::numeric_limits<double>::max(), std::numeric_limits<double>::lowest()};
        for (std::size_t i = 0; i < count; ++i) {
            const PolyBox b = Widened(boxOf(i), widen);
            all = {std::min(all.minX, b.minX), std::max(all.maxX, b.maxX), std::min(all.minY, b.minY),
                   std::max(all.maxY, b.maxY)};
        }
        const double finer = count < kFineFrom ? 1.0 : kFiner;
        auto side = static_cast<std::size_t>(std::ceil(finer * std::sqrt(static_cast<double>(count))));
        std::size_t members = 0;
        for (side = std::max<std::size_t>(side, 1);; side = std::max<std::size_t>(side / 2, 1)) {
            SetCells(all, side);
            members = 0;
            for (std::size_t i = 0; i < count; ++i) {
                ranges_[i] = Cells(Widened(boxOf(i), widen));
                members += ranges_[i].Size();
            }
            if (members <= 8 * count + 64 || side == 1) {
                break;
            }
        }
        if (!offsets_.Allocate(cellsX_ * cellsY_ + 2) || !members_.AllocateUnfilled(members + 1)) {
            return false;
        }
        onePlaceEach_ = members == count;
        for (std::size_t i = 0; i < count; ++i) {
            const Range& r = ranges_[i];
            for (std::size_t y = r.y0; y <= r.y1; ++y) {
                for (std::size_t x = r.x0; x <= r.x1; ++x) {
                    ++offsets_[y * cellsX_ + x + 2];
                }
            }
        }
        const std::size_t cells = cellsX_ * cellsY_;
        for (std::size_t c = 0; c <= cells; ++c) {
            offsets_[c + 1] += offsets_[c];
        }
        // The cells' counts were put two places on, so that the sums give each cell's start one
        // place on: there it serves as the cell's cursor while it fills, which leaves it at the
        // cell's end, the next cell's start.
        for (std::size_t i = 0; i < count; ++i) {
            const Range& r = ranges_[i];
            for (std::size_t y = r.y0; y <= r.y1; ++y) {
                for (std::size_t x = r.x0; x <= r.x1; ++x) {
                    members_[offsets_[y * cellsX_ + x + 1]++] = static_cast<int32_t>(i);
                }
            }
        }
        return true;
    }

    // The items met by the box, into found in ascending order; false when out of memory.
    bool Query(const PolyBox& box, PolyVector<int32_t>* found)
    {
        found->Clear();
        // Every widened box lies within the grid's box: a box beyond it meets none (the cells of
        // the border would give all theirs).
        if (count_ == 0 || box.maxX < origin_.minX || box.minX > origin_.maxX || box.maxY < origin_.minY ||
            box.minY > origin_.maxY) {
            return true;
        }
        ++query_;
        const Range r = Cells(box);
        for (std::size_t y = r.y0; y <= r.y1; ++y) {
            for (std::size_t x = r.x0; x <= r.x1; ++x) {
                const std::size_t cell = y * cellsX_ + x;
                for (std::size_t k = offsets_[cell]; k < offsets_[cell + 1]; ++k) {
                    const int32_t item = members_[k];
                    if (!onePlaceEach_) {
                        if (stamps_[static_cast<std::size_t>(item)] == query_) {
                            continue;
                        }
                        stamps_[static_cast<std::size_t>(item)] = query_;
                    }
                    if (!found->Push(item)) {
                        return false;
                    }
                }
            }
        }
        std::sort(found->begin(), found->end());
        return true;
    }

private:
    // Cells per side for each square root of the items: contours mostly run along rings and
    // lines, which meet only a few of the cells of a square grid, so that cells about as many as
    // the items would each hold many.  A finer grid only costs more where items are long, and
    // the bound on the places coarsens it again there.  Below kFineFrom items the cells would
    // cost more to fill than the items they spare a query.
    static constexpr double kFiner = 4.0;
    static constexpr std::size_t kFineFrom = 4096;
    struct Range {
        std::size_t x0, x1, y0, y1;
        std::size_t Size() const { return (x1 - x0 + 1) * (y1 - y0 + 1); }
    };

    static PolyBox Widened(const PolyBox& b, double widen)
    {
        return {b.minX - widen, b.maxX + widen, b.minY - widen, b.maxY + widen};
    }

    void SetCells(const PolyBox& all, std::size_t side)
    {
        origin_ = all;
        cellsX_ = all.maxX > all.minX ? side : 1;
        cellsY_ = all.maxY > all.minY ? side : 1;
        scaleX_ = all.maxX > all.minX ? static_cast<double>(cellsX_) / (all.maxX - all.minX) : 0.0;
        scaleY_ = all.maxY > all.minY ? static_cast<double>(cellsY_) / (all.maxY - all.minY) : 0.0;
    }

    // The cell of a coordinate: monotone, so that boxes that meet have cell ranges that meet.
    static std::size_t CellOf(double value, double origin, double scale, std::size_t cells)
    {
        const double at = (value - origin) * scale;
        if (!(at > 0.0)) {
            return 0;
        }
        return at >= static_cast<double>(cells - 1) ? cells - 1 : static_cast<std::size_t>(at);
    }

    Range Cells(const PolyBox& b) const
    {
        return {CellOf(b.minX, origin_.minX, scaleX_, cellsX_), CellOf(b.maxX, origin_.minX, scaleX_, cellsX_),
                CellOf(b.minY, origin_.minY, scaleY_, cellsY_), CellOf(b.maxY, origin_.minY, scaleY_, cellsY_)};
    }

    std::size_t count_ = 0;
    std::size_t cellsX_ = 1;
    std::size_t cellsY_ = 1;
    PolyBox origin_{};
    double scaleX_ = 0.0;
    double scaleY_ = 0.0;
    PolyArray<std::size_t> offsets_;
    PolyArray<int32_t> members_;
    PolyArray<uint32_t> stamps_;
    PolyArray<Range> ranges_;  // per item: its cells
    uint32_t query_ = 0;
    bool onePlaceEach_ = false;  // no item lies in two cells (as points do): none is met twice
};

// The edges edges[begin .. end-1] of a list cut into chains: runs of consecutive edges, each
// starting where the one before ends, along which neither coordinate turns back.  The box of any
// stretch of a chain is the box of its first and last edges together, so that the edges of two
// chains whose boxes meet are found by halving the chains.  A convex contour makes four chains
// whatever its number of vertices.
class MonotoneChains {
public:
    struct Chain {
        std::size_t first;
        std::size_t last;
    };

    bool Build(const PolyWork& work, PolyEdge* const* edges, std::size_t begin, std::size_t end)
    {
        chains_.Clear();
        int signX = 0;
        int signY = 0;
        for (std::size_t i = begin; i < end; ++i) {
            const PolyPoint& s = work.pool[edges[i]->start];
            const PolyPoint& t = work.pool[edges[i]->end];
            const int x = Sign(t.x - s.x);
            const int y = Sign(t.y - s.y);
            const bool goesOn = i > begin && edges[i - 1]->end == edges[i]->start && Agrees(signX, x) && Agrees(signY, y);
            if (goesOn) {
                chains_[chains_.Size() - 1].last = i;
                signX = signX != 0 ? signX : x;
                signY = signY != 0 ? signY : y;
                continue;
            }
            if (!chains_.Push(Chain{i, i})) {
                return false;
            }
            signX = x;
            signY = y;
        }
        return true;
    }

    std::size_t Size() const { return chains_.Size(); }
    const Chain& operator[](std::size_t c) const { return chains_[c]; }
    PolyBox Box(PolyEdge* const* edges, std::size_t c) const { return Span(edges, chains_[c].first, chains_[c].last); }

    // The box of the edges first .. last of one chain.
    static PolyBox Span(PolyEdge* const* edges, std::size_t first, std::size_t last)
    {
        const PolyBox& a = edges[first]->box;
        const PolyBox& b = edges[last]->box;
        return {std::min(a.minX, b.minX), std::max(a.maxX, b.maxX), std::min(a.minY, b.minY), std::max(a.maxY, b.maxY)};
    }

private:
    static int Sign(double d) { return (d > 0.0) - (d < 0.0); }
    static bool Agrees(int chain, int edge) { return chain == 0 || edge == 0 || chain == edge; }

    PolyVector<Chain> chains_;
};

// A place where an edge is to be cut: the edge by its number, the pool vertex, and where the
// vertex lies along the edge.
struct Cut {
    std::size_t edge;
    int32_t vertex;
    double along;
};

// Cuts the edges of both lists at their intersections, as snap rounding does: the crossings of
// an edge of one list with an edge of the other become pool vertices (points within the
// tolerance of a vertex are that vertex), and every edge runs through every pool vertex that
// lies within the tolerance of it.  Edges that nearly coincide then share their vertices and
// become the same edges, and no crossing is left but at a vertex.  Cutting an edge at a vertex
// that was moved to it can make crossings of its own; they are cut in the next round.  Each round
// works on the edges as they were at its start, so that no cut is met again as a crossing; after
// a few rounds the edges are taken as they are.
class Splitter {
public:
    Splitter(PolyWork* work, PolyVertexIndex* index, PolyEdgePool* edges) : work_(work), index_(index), pool_(edges) {}

    bool Run(PolyEdge* listA, PolyEdge* listB)
    {
        for (int round = 0; round < kRounds; ++round) {
            edges_.Clear();
            fresh_.Clear();
            cuts_.Clear();
            displaced_ = false;
            if (!Collect(listA, round == 0)) {
                return false;
            }
            const std::size_t countA = edges_.Size();
            if (!Collect(listB, round == 0) || !CrossingCuts(countA, round == 0) || !VertexCuts()) {
                return false;
            }
            if (cuts_.Size() == 0) {
                return true;
            }
            if (!Apply()) {
                return false;
            }
            if (!displaced_) {
                return true;
            }
        }
        return true;
    }

private:
    static constexpr int kRounds = 8;
    // Edges per chain, on average, from which the pairs and the vertices near edges are looked
    // for along the chains.
    static constexpr std::size_t kLongChains = 16;
    // A vertex this close to an edge's line lies on it: crossings computed in double are
    // closer to both lines by orders of magnitude.
    static constexpr double kOnLine = 1e-3 * kPolyTolerance;

    // The edges of the list in order, each marked fresh when the last round made or cut it (in
    // the first round all are fresh).
    bool Collect(PolyEdge* list, bool allFresh)
    {
        PolyEdge* const* const cutBegin = cutEdges_.begin();
        PolyEdge* const* const cutEnd = cutBegin + cutEdges_.Size();
        for (PolyEdge* e = list; e != nullptr; e = e->next) {
            const bool fresh = allFresh || std::binary_search(cutBegin, cutEnd, e, std::less<PolyEdge*>());
            if (!edges_.Push(e) || !fresh_.Push(fresh ? 1 : 0)) {
                return false;
            }
        }
        return true;
    }

    // A cut of the edge at a pool vertex other than its ends.  A vertex that lies within the
    // tolerance of the edge lies inside it; a crossing that was merged with a vertex near an end
    // of the edge can lie a little beyond that end, and the edge still runs through it, since
    // the other edge does.  A vertex off the edge's line moves the pieces off it: they can cross
    // edges that the edge did not cross, and the next round looks for such crossings.  (Pieces
    // that stay on the line cross only what the edge crossed, and were cut there.)
    bool AddCut(std::size_t edge, int32_t vertex)
    {
        const PolyEdge& e = *edges_[edge];
        if (vertex == e.start || vertex == e.end) {
            return true;
        }
        const PolyPoint& v = work_->pool[vertex];
        const PolyPoint& s = work_->pool[e.start];
        const PolyPoint& t = work_->pool[e.end];
        const double dx = t.x - s.x;
        const double dy = t.y - s.y;
        const double offLine = std::fabs((v.x - s.x) * dy - (v.y - s.y) * dx);
        displaced_ = displaced_ || offLine > kOnLine * std::sqrt(dx * dx + dy * dy);
        return cuts_.Push(Cut{edge, vertex, Along(*work_, vertex, e)});
    }

    // The vertex of a crossing of p and q: an end of either edge within the tolerance of it (the
    // ends that the classification took it for), else the pool vertex within the tolerance or a
    // new one.
    int32_t CrossingVertex(const PolyEdge& p, const PolyEdge& q, const PolyPoint& x)
    {
        for (const int32_t end : {p.start, p.end, q.start, q.end}) {
            if (SamePoint(work_->pool[end], x)) {
                return end;
            }
        }
        return FindOrAddVertex(work_, x, index_);
    }

    // The crossings of each edge of the first list with each edge of the second.  A crossing at
    // an end of both edges cuts nothing when the edges share that end; when it lies within the
    // tolerance of two different ends, both edges run through one of them.  After the first
    // round only proper crossings count, and only of pairs with a fresh edge: two edges that no
    // cut changed were compared before.  The pairs whose boxes meet are taken in the order of
    // the first list and then of the second, however they were found: which crossings merge
    // into which vertex depends on the order in which the vertices are made.
    bool CrossingCuts(std::size_t countA, bool touches)
    {
        if (!MeetingPairs(countA, touches)) {
            return false;
        }
        for (const uint64_t pair : pairs_) {
            const auto i = static_cast<std::size_t>(pair >> 32);
            const auto j = static_cast<std::size_t>(pair & 0xffffffffu);
            const PolyEdge& p = *edges_[i];
            const PolyEdge& q = *edges_[j];
            PolyPoint x{};
            const int code = ClassifySegmentIntersection(work_->pool[p.start], work_->pool[p.end],
                                                         work_->pool[q.start], work_->pool[q.end], &x);
            if (code == 0 || (code != 4 && !touches)) {
                continue;
            }
            const int32_t vertex = CrossingVertex(p, q, x);
            if (vertex < 0) {
                return false;
            }
            if (!AddCut(i, vertex) || !AddCut(j, vertex)) {
                return false;
            }
        }
        return true;
    }

    // Into pairs_, in ascending order, every pair of an edge i of the first list and an edge j of
    // the second (i << 32 | j) whose boxes meet within the tolerance and of which one is fresh.
    // The lists are cut into monotone chains; chains whose boxes meet are found through a grid,
    // and within such two chains the pairs by halving them.
    bool MeetingPairs(std::size_t countA, bool firstRound)
    {
        pairs_.Clear();
        const std::size_t count = edges_.Size();
        if (!freshBefore_.Reserve(count + 1) || !chainsA_.Build(*work_, edges_.begin(), 0, countA) ||
            !chainsB_.Build(*work_, edges_.begin(), countA, count)) {
            return false;
        }
        // Decided on the contours as given: the cuts of later rounds lengthen the chains of
        // contours that cross many times, and there the grid stays the cheaper way.
        if (firstRound) {
            longChains_ = count >= kLongChains * (chainsA_.Size() + chainsB_.Size());
        }
        if (!longChains_) {
            return MeetingPairsThroughGrid(countA);
        }
        freshBefore_.Clear();
        freshBefore_.Push(0);
        for (std::size_t i = 0; i < count; ++i) {
            freshBefore_.Push(freshBefore_[i] + fresh_[i]);
        }
        const auto boxOfB = [this](std::size_t c) { return chainsB_.Box(edges_.begin(), c); };
        if (!grid_.Build(chainsB_.Size(), kPolyTolerance, boxOfB)) {
            return false;
        }
        for (std::size_t c = 0; c < chainsA_.Size(); ++c) {
            if (!grid_.Query(chainsA_.Box(edges_.begin(), c), &found_)) {
                return false;
            }
            for (const int32_t k : found_) {
                const MonotoneChains::Chain& a = chainsA_[c];
                const MonotoneChains::Chain& b = chainsB_[static_cast<std::size_t>(k)];
                if (!PairsWithin(a.first, a.last, b.first, b.last, &pairs_)) {
                    return false;
                }
            }
        }
        std::sort(pairs_.begin(), pairs_.end());
        return true;
    }

    // Where the chains are short (contours that turn back every few vertices, as stars and
    // combs do), the boxes of the chains and their stretches meet those of many others, and a
    // grid of the second list's edges that each edge of the first queries is cheaper.  The
    // pairs come in order.
    bool MeetingPairsThroughGrid(std::size_t countA)
    {
        const std::size_t count = edges_.Size();
        const auto boxOfB = [this, countA](std::size_t j) { return edges_[countA + j]->box; };
        if (!grid_.Build(count - countA, kPolyTolerance, boxOfB)) {
            return false;
        }
        for (std::size_t i = 0; i < countA; ++i) {
            if (!grid_.Query(edges_[i]->box, &found_)) {
                return false;
            }
            for (const int32_t k : found_) {
                const std::size_t j = countA + static_cast<std::size_t>(k);
                if ((fresh_[i] == 0 && fresh_[j] == 0) || !BoxesOverlap(edges_[j]->box, edges_[i]->box, kPolyTolerance)) {
                    continue;
                }
                if (!pairs_.Push(static_cast<uint64_t>(i) << 32 | j)) {
                    return false;
                }
            }
        }
        return true;
    }

    // Into out, the pairs of the stretches a0 .. a1 and b0 .. b1 of two monotone chains.
    bool PairsWithin(std::size_t a0, std::size_t a1, std::size_t b0, std::size_t b1, PolyVector<uint64_t>* out)
    {
        if (freshBefore_[a1 + 1] == freshBefore_[a0] && freshBefore_[b1 + 1] == freshBefore_[b0]) {
            return true;
        }
        PolyEdge* const* const edges = edges_.begin();
        if (!BoxesOverlap(MonotoneChains::Span(edges, b0, b1), MonotoneChains::Span(edges, a0, a1), kPolyTolerance)) {
            return true;
        }
        if (a0 == a1 && b0 == b1) {
            return out->Push(static_cast<uint64_t>(a0) << 32 | b0);
        }
        if (a1 - a0 >= b1 - b0) {
            const std::size_t middle = a0 + (a1 - a0) / 2;
            return PairsWithin(a0, middle, b0, b1, out) && PairsWithin(middle + 1, a1, b0, b1, out);
        }
        const std::size_t middle = b0 + (b1 - b0) / 2;
        return PairsWithin(a0, a1, b0, middle, out) && PairsWithin(a0, a1, middle + 1, b1, out);
    }

    // Every pool vertex within the tolerance of an edge, inside it: for a fresh edge among all
    // vertices, for the others among the vertices made since the last round (the ends of fresh
    // edges and the crossings just made).  Such a vertex lies in the edge's box widened by the
    // tolerance.  It is an end of an edge of the same chain, found by walking along the chain
    // from the edge as long as the vertices stay in that box; or an end of an edge of another
    // chain whose box meets that box (of the other list: the pairs of the crossings); or a
    // crossing just made, which no edge ends at yet.
    // Where the chains are short, the edges' boxes meet those of many others, and a grid of the
    // vertices that each edge queries is cheaper.
    bool VertexCuts()
    {
        if (!(longChains_ ? VertexCutsAlongChains() : VertexCutsThroughGrid(AllVertices()))) {
            return false;
        }
        checkedVertices_ = work_->poolCount;
        return true;
    }

    bool VertexCutsAlongChains()
    {
        for (const MonotoneChains* chains : {&chainsA_, &chainsB_}) {
            if (!WithinChains(*chains) || !AcrossChains(*chains)) {
                return false;
            }
        }
        for (const uint64_t pair : pairs_) {
            if (!EndsOnEdges(static_cast<std::size_t>(pair >> 32), static_cast<std::size_t>(pair & 0xffffffffu))) {
                return false;
            }
        }
        return LooseVertexCuts();
    }

    // Every pool vertex, into candidates_.
    const PolyVector<int32_t>* AllVertices()
    {
        candidates_.Clear();
        for (int32_t v = 0; v < work_->poolCount; ++v) {
            if (!candidates_.Push(v)) {
                return nullptr;
            }
        }
        return &candidates_;
    }

    // The given vertices on the edges, through a grid of the vertices that each edge queries.
    bool VertexCutsThroughGrid(const PolyVector<int32_t>* vertices)
    {
        if (vertices == nullptr) {
            return false;
        }
        const PolyPoint* const pool = work_->pool;
        const int32_t* const listed = vertices->begin();
        const auto boxOfVertex = [pool, listed](std::size_t k) {
            const PolyPoint& p = pool[listed[k]];
            return PolyBox{p.x, p.x, p.y, p.y};
        };
        if (!grid_.Build(vertices->Size(), 0.0, boxOfVertex)) {
            return false;
        }
        for (std::size_t i = 0; i < edges_.Size(); ++i) {
            const PolyBox& b = edges_[i]->box;
            const PolyBox near{b.minX - kPolyTolerance, b.maxX + kPolyTolerance, b.minY - kPolyTolerance,
                               b.maxY + kPolyTolerance};
            if (!grid_.Query(near, &found_)) {
                return false;
            }
            for (const int32_t k : found_) {
                if (!VertexCut(i, listed[k])) {
                    return false;
                }
            }
        }
        return true;
    }

    // The cut of the edge at the vertex when it lies inside the edge and the edge is to be
    // checked against it.
    bool VertexCut(std::size_t edge, int32_t vertex)
    {
        const int32_t first = fresh_[edge] != 0 ? 0 : checkedVertices_;
        if (vertex < first || !InsideEdge(*work_, vertex, *edges_[edge])) {
            return true;
        }
        return AddCut(edge, vertex);
    }

    // The ends of each of the two edges on the other.
    bool EndsOnEdges(std::size_t i, std::size_t j)
    {
        const PolyEdge& p = *edges_[i];
        const PolyEdge& q = *edges_[j];
        return VertexCut(i, q.start) && VertexCut(i, q.end) && VertexCut(j, p.start) && VertexCut(j, p.end);
    }

    static bool OutsideNear(const PolyPoint& v, const PolyBox& box)
    {
        return v.x < box.minX - kPolyTolerance || v.x > box.maxX + kPolyTolerance || v.y < box.minY - kPolyTolerance ||
               v.y > box.maxY + kPolyTolerance;
    }

    // The vertices of each chain on its own edges.  Along a chain the coordinates move away
    // from an edge on either side of it, so that past the first vertex outside the edge's
    // widened box all are outside.
    bool WithinChains(const MonotoneChains& chains)
    {
        for (std::size_t c = 0; c < chains.Size(); ++c) {
            const MonotoneChains::Chain& chain = chains[c];
            for (std::size_t k = chain.first; k <= chain.last; ++k) {
                const PolyBox& box = edges_[k]->box;
                for (std::size_t b = k; b > chain.first; --b) {
                    const int32_t v = edges_[b - 1]->start;
                    if (OutsideNear(work_->pool[v], box)) {
                        break;
                    }
                    if (!VertexCut(k, v)) {
                        return false;
                    }
                }
                for (std::size_t f = k + 1; f <= chain.last; ++f) {
                    const int32_t v = edges_[f]->end;
                    if (OutsideNear(work_->pool[v], box)) {
                        break;
                    }
                    if (!VertexCut(k, v)) {
                        return false;
                    }
                }
            }
        }
        return true;
    }

    // The ends of the edges of each two chains of one list on each other's edges.
    bool AcrossChains(const MonotoneChains& chains)
    {
        samePairs_.Clear();
        const auto boxOf = [this, &chains](std::size_t c) { return chains.Box(edges_.begin(), c); };
        if (chains.Size() < 2 || !grid_.Build(chains.Size(), kPolyTolerance, boxOf)) {
            return chains.Size() < 2;
        }
        for (std::size_t c = 0; c < chains.Size(); ++c) {
            if (!grid_.Query(chains.Box(edges_.begin(), c), &found_)) {
                return false;
            }
            for (const int32_t k : found_) {
                if (static_cast<std::size_t>(k) <= c) {
                    continue;
                }
                const MonotoneChains::Chain& a = chains[c];
                const MonotoneChains::Chain& b = chains[static_cast<std::size_t>(k)];
                if (!PairsWithin(a.first, a.last, b.first, b.last, &samePairs_)) {
                    return false;
                }
            }
        }
        for (const uint64_t pair : samePairs_) {
            if (!EndsOnEdges(static_cast<std::size_t>(pair >> 32), static_cast<std::size_t>(pair & 0xffffffffu))) {
                return false;
            }
        }
        return true;
    }

    // The pool vertices that no edge ends at on the edges.  Few of them are looked for from
    // each chain down to the edges near them; many through a grid of them that each edge
    // queries.
    bool LooseVertexCuts()
    {
        const auto poolCount = static_cast<std::size_t>(work_->poolCount);
        if (!isEnd_.Allocate(poolCount + 1)) {
            return false;
        }
        for (const PolyEdge* e : edges_) {
            isEnd_[static_cast<std::size_t>(e->start)] = 1;
            isEnd_[static_cast<std::size_t>(e->end)] = 1;
        }
        loose_.Clear();
        for (std::size_t v = 0; v < poolCount; ++v) {
            if (isEnd_[v] == 0 && !loose_.Push(static_cast<int32_t>(v))) {
                return false;
            }
        }
        const std::size_t chains = chainsA_.Size() + chainsB_.Size();
        if (loose_.Size() * chains <= 4 * edges_.Size()) {
            for (const int32_t v : loose_) {
                for (const MonotoneChains* list : {&chainsA_, &chainsB_}) {
                    for (std::size_t c = 0; c < list->Size(); ++c) {
                        if (!VertexNear((*list)[c].first, (*list)[c].last, v)) {
                            return false;
                        }
                    }
                }
            }
            return true;
        }
        return VertexCutsThroughGrid(&loose_);
    }

    // The vertex on the edges first .. last of a chain.
    bool VertexNear(std::size_t first, std::size_t last, int32_t vertex)
    {
        if (OutsideNear(work_->pool[vertex], MonotoneChains::Span(edges_.begin(), first, last))) {
            return true;
        }
        if (first == last) {
            return VertexCut(first, vertex);
        }
        const std::size_t middle = first + (last - first) / 2;
        return VertexNear(first, middle, vertex) && VertexNear(middle + 1, last, vertex);
    }

    // Cuts each edge at its cuts in their order along it; the cut edges and their new pieces
    // are the fresh edges of the next round.
    bool Apply()
    {
        std::sort(cuts_.begin(), cuts_.end(), [](const Cut& a, const Cut& b) {
            if (a.edge != b.edge) {
                return a.edge < b.edge;
            }
            return a.along != b.along ? a.along < b.along : a.vertex < b.vertex;
        });
        cutEdges_.Clear();
        std::size_t current = std::numeric_limits<std::size_t>::max();
        PolyEdge* piece = nullptr;
        for (const Cut& cut : cuts_) {
            if (cut.edge != current) {
                current = cut.edge;
                piece = edges_[cut.edge];
            }
            if (cut.vertex == piece->start || cut.vertex == piece->end) {
                continue;
            }
            if (SplitEdge(work_, cut.vertex, piece, pool_) == 0 || !cutEdges_.Push(piece) || !cutEdges_.Push(piece->next)) {
                return false;
            }
            piece = piece->next;
        }
        std::sort(cutEdges_.begin(), cutEdges_.end(), std::less<PolyEdge*>());
        return true;
    }

    PolyWork* work_;
    PolyVertexIndex* index_;
    PolyEdgePool* pool_;
    BoxGrid grid_;
    PolyVector<int32_t> found_;
    MonotoneChains chainsA_;
    MonotoneChains chainsB_;
    PolyVector<uint64_t> pairs_;
    PolyVector<uint64_t> samePairs_;
    PolyVector<uint32_t> freshBefore_;  // per edge: the fresh edges before it
    PolyArray<uint8_t> isEnd_;          // per pool vertex: whether an edge ends at it
    PolyVector<int32_t> loose_;         // the pool vertices that no edge ends at
    PolyVector<int32_t> candidates_;
    PolyVector<PolyEdge*> edges_;
    PolyVector<uint8_t> fresh_;
    PolyVector<Cut> cuts_;
    PolyVector<PolyEdge*> cutEdges_;
    int32_t checkedVertices_ = 0;
    bool displaced_ = false;
    bool longChains_ = false;  // this round's chains are long
};

// An edge by the two vertices it joins, either way, and its place in its list.
struct EdgeKey {
    uint64_t vertices;  // the lower vertex in the high half, the higher in the low half
    uint32_t place;
    bool forward;  // from the lower vertex to the higher

    static EdgeKey Of(const PolyEdge& edge, std::size_t place)
    {
        const auto low = static_cast<uint32_t>(std::min(edge.start, edge.end));
        const auto high = static_cast<uint32_t>(std::max(edge.start, edge.end));
        return {static_cast<uint64_t>(low) << 32 | high, static_cast<uint32_t>(place), edge.start < edge.end};
    }
    bool SameVertices(const EdgeKey& other) const { return vertices == other.vertices; }
    bool operator<(const EdgeKey& other) const
    {
        return vertices != other.vertices ? vertices < other.vertices : place < other.place;
    }
};

// The keys of the list's edges (vertices below vertexCount), in key order: placed by their lower
// vertex, in list order, and then each lower vertex's few keys ordered by their higher vertex.
// ends[v] is set to where the keys of the lower vertex v end (and those of v + 1 begin).
bool SortedKeys(const PolyEdge* list, std::size_t vertexCount, PolyVector<EdgeKey>* keys, PolyArray<uint32_t>* ends)
{
    PolyArray<uint32_t>& starts = *ends;  // per lower vertex: where its keys begin, one place on
    if (!starts.Allocate(vertexCount + 1)) {
        return false;
    }
    std::size_t count = 0;
    for (const PolyEdge* e = list; e != nullptr; e = e->next, ++count) {
        ++starts[static_cast<std::size_t>(std::min(e->start, e->end)) + 1];
    }
    if (!keys->ResizeUnfilled(count)) {
        return false;
    }
    for (std::size_t v = 0; v < vertexCount; ++v) {
        starts[v + 1] += starts[v];
    }
    EdgeKey* const sorted = keys->begin();
    std::size_t place = 0;
    for (const PolyEdge* e = list; e != nullptr; e = e->next) {
        const EdgeKey key = EdgeKey::Of(*e, place++);
        sorted[starts[static_cast<std::size_t>(key.vertices >> 32)]++] = key;
    }
    // starts[v] is now where the keys of v + 1 begin.
    std::size_t first = 0;
    for (std::size_t v = 0; v < vertexCount; ++v) {
        if (starts[v] - first > 1) {
            std::sort(sorted + first, sorted + starts[v]);
        }
        first = starts[v];
    }
    return true;
}

// The first of the sorted keys between the same two vertices as the key, or null.
const EdgeKey* FindKey(const PolyVector<EdgeKey>& keys, const PolyArray<uint32_t>& ends, std::size_t vertexCount,
                       const EdgeKey& key)
{
    const auto low = static_cast<std::size_t>(key.vertices >> 32);
    if (low >= vertexCount) {
        return nullptr;
    }
    const EdgeKey* const begin = keys.begin() + (low == 0 ? 0 : ends[low - 1]);
    const EdgeKey* const end = keys.begin() + ends[low];
    const EdgeKey* const at = std::lower_bound(begin, end, key);
    return at != end && at->SameVertices(key) ? at : nullptr;
}

// Removes the edges whose flag is set.  The edges come from the operation's edge pool, which
// frees them all at once: removing one only unlinks it, so that the list is relinked in one pass.
void RemoveFlagged(PolyEdge** list, const PolyArray<uint8_t>& remove)
{
    PolyEdge** link = list;
    std::size_t place = 0;
    for (PolyEdge* edge = *list; edge != nullptr; edge = edge->next, ++place) {
        if (remove[place] == 0) {
            *link = edge;
            link = &edge->next;
        }
    }
    *link = nullptr;
}

// Whether the sorted keys hold two edges between the same two vertices, one each way.
bool HasFolds(const PolyVector<EdgeKey>& keys)
{
    for (std::size_t i = 1; i < keys.Size(); ++i) {
        if (keys[i].SameVertices(keys[i - 1]) && keys[i].forward != keys[i - 1].forward) {
            return true;
        }
    }
    return false;
}

// Removes the pairs of edges of one list that run between the same two vertices both ways: a
// spike of the contour that the cuts folded onto itself encloses nothing.  Of several such edges,
// the first ones each way in the list go together.  keys are the list's sorted keys.
bool CancelFoldedEdges(PolyEdge** list, const PolyVector<EdgeKey>& keys)
{
    PolyArray<uint8_t> remove;
    if (!remove.Allocate(keys.Size() + 1)) {
        return false;
    }
    for (std::size_t first = 0; first < keys.Size();) {
        std::size_t last = first + 1;
        while (last < keys.Size() && keys[last].SameVertices(keys[first])) {
            ++last;
        }
        std::size_t forward = first;
        std::size_t backward = first;
        for (;;) {
            while (forward < last && !keys[forward].forward) {
                ++forward;
            }
            while (backward < last && keys[backward].forward) {
                ++backward;
            }
            if (forward == last || backward == last) {
                break;
            }
            remove[keys[forward++].place] = 1;
            remove[keys[backward++].place] = 1;
        }
        first = last;
    }
    RemoveFlagged(list, remove);
    return true;
}

// The edges of one list as the classification asks about them: whether one joins two given
// vertices, and whether a point lies inside the closed chain they form.  For the first, where
// no vertex starts two edges of the list (as along a simple contour), each vertex's one
// successor answers; otherwise the sorted keys do.  For the second, the edges are sorted into
// horizontal bands by the heights they span, or bisected along a few monotone runs.
class ChainIndex {
public:
    bool Build(const PolyWork& work, const PolyEdge* list)
    {
        vertexCount_ = static_cast<std::size_t>(work.poolCount);
        if (!FindSuccessors(list)) {
            return false;
        }
        // The keys are sorted only where the successors do not answer, or to cancel the folds.
        keys_.Clear();
        const bool byKeys = !oneSuccessor_ || FoldsBySuccessors(list);
        if (byKeys && !SortedKeys(list, vertexCount_, &keys_, &keyEnds_)) {
            return false;
        }
        folds_ = byKeys && HasFolds(keys_);
        if (!segments_.AllocateUnfilled(count_ + 1)) {
            return false;
        }
        double minY = std::numeric_limits<double>::max();
        double maxY = std::numeric_limits<double>::lowest();
        double maxX = std::numeric_limits<double>::lowest();
        std::size_t i = 0;
        for (const PolyEdge* e = list; e != nullptr; e = e->next, ++i) {
            segments_[i] = Segment{work.pool[e->start], work.pool[e->end], e->box.maxX};
            minY = std::min(minY, e->box.minY);
            maxY = std::max(maxY, e->box.maxY);
            maxX = std::max(maxX, e->box.maxX);
        }
        minY_ = minY;
        maxY_ = maxY;
        maxX_ = maxX;
        chainCount_ = kFewChains + 1;
        if (count_ >= kFewEdges && count_ <= kManyEdges) {
            FindRuns();
        }
        bands_ = 0;
        return count_ < kFewEdges || ByRuns() || Band();
    }

    // Whether two edges of the list run between the same two vertices both ways; then Keys()
    // gives the list's sorted keys.
    bool HasFoldedEdges() const { return folds_; }
    const PolyVector<EdgeKey>& Keys() const { return keys_; }
    // The number of edges of the list.
    std::size_t Count() const { return count_; }

    bool HasTwin(const PolyEdge& edge) const
    {
        if (oneSuccessor_) {
            return Joins(edge.start, edge.end) || Joins(edge.end, edge.start);
        }
        return FindKey(keys_, keyEnds_, vertexCount_, EdgeKey::Of(edge, 0)) != nullptr;
    }

    // An odd number of the edges crosses the ray from the point to the right.
    bool Inside(const PolyPoint& p) const
    {
        // No edge spans a height outside the edges' heights, nor passes right of a point right of
        // them all.
        if (count_ == 0 || !(p.y >= minY_ && p.y < maxY_) || p.x > maxX_) {
            return false;
        }
        if (ByRuns()) {
            bool inside = false;
            for (std::size_t c = 0; c < chainCount_; ++c) {
                inside = CrossesChain(chains_[c], p) != inside;
            }
            return inside;
        }
        if (bands_ == 0) {
            bool inside = false;
            for (std::size_t i = 0; i < count_; ++i) {
                inside = Crosses(segments_[i], p) != inside;
            }
            return inside;
        }
        const std::size_t band = BandOf(p.y);
        bool inside = false;
        for (int32_t k = offsets_[band]; k < offsets_[band + 1]; ++k) {
            inside = Crosses(segments_[static_cast<std::size_t>(members_[static_cast<std::size_t>(k)])], p) != inside;
        }
        return inside;
    }

private:
    struct Segment {
        PolyPoint s;
        PolyPoint t;
        double maxX;
    };

    static constexpr int32_t kNoSuccessor = -1;
    static constexpr int32_t kSuccessors = -2;  // more than one

    // Each vertex's successor along the list, and the number of edges.
    bool FindSuccessors(const PolyEdge* list)
    {
        if (!successors_.AllocateUnfilled(vertexCount_ + 1)) {
            return false;
        }
        std::fill(successors_.Get(), successors_.Get() + vertexCount_, kNoSuccessor);
        oneSuccessor_ = true;
        count_ = 0;
        for (const PolyEdge* e = list; e != nullptr; e = e->next, ++count_) {
            int32_t& next = successors_[static_cast<std::size_t>(e->start)];
            if (next != kNoSuccessor) {
                next = kSuccessors;
                oneSuccessor_ = false;
            } else {
                next = e->end;
            }
        }
        return true;
    }

    // Whether an edge of the list from u ends at v; only where no vertex has two successors.
    bool Joins(int32_t u, int32_t v) const
    {
        return static_cast<std::size_t>(u) < vertexCount_ && successors_[static_cast<std::size_t>(u)] == v;
    }

    // Whether some edge's end leads straight back to its start; only where no vertex has two
    // successors.
    bool FoldsBySuccessors(const PolyEdge* list) const
    {
        for (const PolyEdge* e = list; e != nullptr; e = e->next) {
            if (e->start != e->end && Joins(e->end, e->start)) {
                return true;
            }
        }
        return false;
    }

    static bool Crosses(const Segment& e, const PolyPoint& p)
    {
        if ((e.s.y > p.y) == (e.t.y > p.y) || p.x > e.maxX) {
            return false;
        }
        const double side = (e.t.x - e.s.x) * (p.y - e.s.y) - (e.t.y - e.s.y) * (p.x - e.s.x);
        return (e.t.y > e.s.y) ? side > 0.0 : side < 0.0;
    }

    // A run of joined edges whose heights never turn: at most one of them spans a given height
    // (from its lower end up to, not including, its upper end), found by bisection.
    struct MonotoneRun {
        std::size_t first;
        std::size_t last;
        int rise;  // 1 up, -1 down, 0 flat
        double minY;
        double maxY;
        // Where the last search along the run ended, for the next one to start from: it
        // changes no answer, only the steps taken to reach it.
        mutable std::size_t lastFound;
    };

    // Splits the segments into runs, each segment joining the one before and keeping its
    // direction; stops once there are more than kFewChains.
    void FindRuns()
    {
        chainCount_ = 0;
        for (std::size_t i = 0; i < count_ && chainCount_ <= kFewChains; ++i) {
            const Segment& e = segments_[i];
            const int rise = (e.t.y > e.s.y) - (e.t.y < e.s.y);
            if (i > 0) {
                MonotoneRun& run = chains_[chainCount_ - 1];
                const Segment& before = segments_[i - 1];
                const bool joined = before.t.x == e.s.x && before.t.y == e.s.y;
                if (joined && (run.rise == 0 || rise == 0 || run.rise == rise)) {
                    run.last = i;
                    run.rise = rise != 0 ? rise : run.rise;
                    continue;
                }
            }
            if (chainCount_ < kFewChains) {
                chains_[chainCount_] = MonotoneRun{i, i, rise, 0.0, 0.0, 0};
            }
            ++chainCount_;
        }
        // A run's ends are its lowest and highest points.
        for (std::size_t c = 0; c < std::min(chainCount_, kFewChains); ++c) {
            MonotoneRun& run = chains_[c];
            const double from = segments_[run.first].s.y;
            const double to = segments_[run.last].t.y;
            run.minY = std::min(from, to);
            run.maxY = std::max(from, to);
        }
    }

    // Crosses for the run's one edge that spans the point's height, if any.
    bool CrossesChain(const MonotoneRun& run, const PolyPoint& p) const
    {
        if (!(p.y >= run.minY && p.y < run.maxY)) {
            return false;
        }
        const Segment* begin = &segments_[run.first];
        const std::size_t count = run.last - run.first + 1;
        // The first edge whose far end lies beyond the height; its near end does not.
        const bool falling = run.rise <= 0;
        const std::size_t at = SearchFrom(begin, count, run.lastFound, [&](const Segment& e) { return (e.t.y > p.y) == falling; });
        run.lastFound = std::min(at, count - 1);
        return at != count && Crosses(begin[at], p);
    }

    // The place of the first of begin[0 .. count-1] (count above 0) that is not before the
    // point, or count, looked for from the place from: the points asked about mostly follow a
    // contour, so that the answer lies a step or two from the last one.  The steps widen from
    // there until they pass it; the stretch they leave is bisected.
    template <typename Before>
    static std::size_t SearchFrom(const Segment* begin, std::size_t count, std::size_t from, Before before)
    {
        // The answer lies within low .. high.
        std::size_t low = from;
        std::size_t high = from;
        std::size_t step = 1;
        if (before(begin[from])) {
            low = high = from + 1;
            while (high < count && before(begin[high])) {
                low = high + 1;
                high = std::min(count, high + step);
                step *= 2;
            }
        } else {
            while (low > 0 && !before(begin[low - 1])) {
                high = low - 1;
                low = low > step ? low - step : 0;
                step *= 2;
            }
        }
        return static_cast<std::size_t>(PartitionPoint(begin + low, high - low, before) - begin);
    }

    // As std::partition_point over begin[0 .. count-1], without a branch on the predicate: each
    // halving keeps one of two places by a selection, so that bisections at the unrelated heights
    // of successive points cost no mispredicted jumps.
    template <typename Before>
    static const Segment* PartitionPoint(const Segment* begin, std::size_t count, Before before)
    {
        if (count == 0) {
            return begin;
        }
        // The point lies within begin[0 .. count]; every segment before begin is before it.
        while (count > 1) {
            const std::size_t half = count / 2;
            begin = before(begin[half]) ? begin + half : begin;
            count -= half;
        }
        return before(*begin) ? begin + 1 : begin;
    }

    std::size_t BandOf(double y) const
    {
        const double at = (y - minY_) * scale_;
        if (!(at > 0.0)) {
            return 0;
        }
        // Below bands_ - 1 the value fits the signed conversion, which is the cheaper one.
        return at >= static_cast<double>(bands_ - 1) ? bands_ - 1 : static_cast<std::size_t>(static_cast<int64_t>(at));
    }

    // Below this many edges the point is tested against all of them, without bands.
    static constexpr std::size_t kFewEdges = 32;
    // Up to this many monotone runs the point is tested against each run's one edge at its
    // height; with more, and over many edges, where the bisections cost more than building the
    // bands once, the bands are built.
    static constexpr std::size_t kFewChains = 8;
    static constexpr std::size_t kManyEdges = 1024;

    bool ByRuns() const { return count_ >= kFewEdges && count_ <= kManyEdges && chainCount_ <= kFewChains; }

    // As many bands as edges, fewer when long edges would fill many bands each: an edge lies in
    // about its height over the band height plus one bands, and all together in at most eight
    // times as many places as there are edges.
    bool Band()
    {
        const double minY = minY_;
        const double maxY = maxY_;
        double heights = 0.0;
        for (std::size_t i = 0; i < count_; ++i) {
            heights += std::fabs(segments_[i].t.y - segments_[i].s.y);
        }
        const auto count = static_cast<double>(count_);
        const double fit = heights > 0.0 ? 7.0 * count * (maxY - minY) / heights : count;
        bands_ = fit >= count ? count_ : std::max<std::size_t>(1, static_cast<std::size_t>(fit));
        scale_ = maxY > minY ? static_cast<double>(bands_) / (maxY - minY) : 0.0;
        // Each edge's bands, worked out once.
        if (!spans_.AllocateUnfilled(count_) || !offsets_.Allocate(bands_ + 1)) {
            return false;
        }
        std::size_t members = 0;
        for (std::size_t i = 0; i < count_; ++i) {
            const Segment& e = segments_[i];
            const BandSpan span{BandOf(std::min(e.s.y, e.t.y)), BandOf(std::max(e.s.y, e.t.y))};
            spans_[i] = span;
            members += span.last - span.first + 1;
            for (std::size_t b = span.first; b <= span.last; ++b) {
                ++offsets_[b + 1];
            }
        }
        if (!members_.AllocateUnfilled(members)) {
            return false;
        }
        for (std::size_t b = 0; b < bands_; ++b) {
            offsets_[b + 1] += offsets_[b];
        }
        // Each band's offset serves as its cursor while it fills, and then is the next band's.
        for (std::size_t i = 0; i < count_; ++i) {
            for (std::size_t b = spans_[i].first; b <= spans_[i].last; ++b) {
                members_[static_cast<std::size_t>(offsets_[b]++)] = static_cast<int32_t>(i);
            }
        }
        for (std::size_t b = bands_; b > 0; --b) {
            offsets_[b] = offsets_[b - 1];
        }
        offsets_[0] = 0;
        return true;
    }

    PolyVector<EdgeKey> keys_;
    PolyArray<uint32_t> keyEnds_;  // per lower vertex: where its keys end
    PolyArray<int32_t> successors_;  // per vertex: its one successor, or kNoSuccessor, kSuccessors
    bool oneSuccessor_ = false;      // no vertex has two successors
    bool folds_ = false;
    std::size_t vertexCount_ = 0;
    PolyArray<Segment> segments_;
    struct BandSpan {
        std::size_t first;
        std::size_t last;
    };

    PolyArray<BandSpan> spans_;  // per edge: the bands it lies in
    PolyArray<int32_t> offsets_;
    PolyArray<int32_t> members_;
    std::size_t count_ = 0;
    MonotoneRun chains_[kFewChains] = {};
    std::size_t chainCount_ = 0;  // past kFewChains: the runs are not used
    std::size_t bands_ = 0;
    double minY_ = 0.0;  // the lowest height of an edge
    double maxY_ = 0.0;  // the highest
    double maxX_ = 0.0;  // the rightmost place of an edge
    double scale_ = 0.0;
};

// Whether the edge bounds the intersection: it runs along an edge of the other chain (twin:
// which of such edges remain is decided with the shared edges), or inside it.  The chains meet
// only at shared vertices, so a midpoint that decides an edge lies clear of the other chain.
bool Keeps(const PolyWork& work, const PolyEdge& edge, bool twin, const ChainIndex& other)
{
    if (twin) {
        return true;
    }
    const PolyPoint& s = work.pool[edge.start];
    const PolyPoint& e = work.pool[edge.end];
    const PolyPoint middle{(s.x + e.x) * 0.5, (s.y + e.y) * 0.5};
    return other.Inside(middle);
}

// Removes from both lists the edges that do not bound the intersection, each decided against
// the other list as it was cut (its folded spikes cancelled).  *shared tells whether an edge of
// A's list runs between the same two vertices as an edge of B's list: only then has the
// resolution of shared edges anything to do.
bool KeepEdgesInside(const PolyWork& work, PolyEdge** listA, PolyEdge** listB, bool* shared)
{
    ChainIndex chainA;
    ChainIndex chainB;
    const auto build = [&](PolyEdge** list, ChainIndex* chain) {
        if (!chain->Build(work, *list)) {
            return false;
        }
        return !chain->HasFoldedEdges() || (CancelFoldedEdges(list, chain->Keys()) && chain->Build(work, *list));
    };
    if (!build(listA, &chainA) || !build(listB, &chainB)) {
        return false;
    }
    // Each edge's flag, in one pass that also tells whether any edge has a twin.
    const auto flag = [&](const PolyEdge* list, const ChainIndex& own, const ChainIndex& other,
                          PolyArray<uint8_t>* remove, bool* twins) {
        if (!remove->AllocateUnfilled(own.Count() + 1)) {
            return false;
        }
        std::size_t place = 0;
        for (const PolyEdge* e = list; e != nullptr; e = e->next) {
            const bool twin = other.HasTwin(*e);
            *twins = *twins || twin;
            (*remove)[place++] = Keeps(work, *e, twin, other) ? 0 : 1;
        }
        return true;
    };
    PolyArray<uint8_t> removeA;
    PolyArray<uint8_t> removeB;
    *shared = false;
    bool twinsOfB = false;
    if (!flag(*listA, chainA, chainB, &removeA, shared) || !flag(*listB, chainB, chainA, &removeB, &twinsOfB)) {
        return false;
    }
    RemoveFlagged(listA, removeA);
    RemoveFlagged(listB, removeB);
    return true;
}

// An edge that runs along an edge of the other list: against it, both go (the interiors lie on
// either side); with it, one copy stays.  Each edge of A's list, in order, takes the first
// remaining edge of B's list between the same two vertices (either way), as long as B's list
// has edges: B's edges are looked up by their two vertices, and within one pair of vertices
// they are taken in list order.
bool ResolveSharedEdges(const PolyWork& work, PolyEdge** listA, PolyEdge** listB)
{
    PolyVector<EdgeKey> keysB;
    PolyArray<uint32_t> endsB;
    const auto vertexCount = static_cast<std::size_t>(work.poolCount);
    if (!SortedKeys(*listB, vertexCount, &keysB, &endsB)) {
        return false;
    }
    std::size_t countA = 0;
    for (const PolyEdge* a = *listA; a != nullptr; a = a->next) {
        ++countA;
    }
    PolyArray<uint8_t> removeA;
    PolyArray<uint8_t> removeB;
    PolyArray<uint32_t> taken;  // per first key of a pair of vertices: its edges taken so far
    if (!removeA.Allocate(countA + 1) || !removeB.Allocate(keysB.Size() + 1) || !taken.Allocate(keysB.Size() + 1)) {
        return false;
    }
    std::size_t remainingB = keysB.Size();
    const EdgeKey* const begin = keysB.begin();
    const EdgeKey* const end = begin + keysB.Size();
    std::size_t place = 0;
    for (const PolyEdge* a = *listA; a != nullptr && remainingB > 0; a = a->next, ++place) {
        const EdgeKey key = EdgeKey::Of(*a, 0);
        const EdgeKey* const first = FindKey(keysB, endsB, vertexCount, key);
        if (first == nullptr) {
            continue;
        }
        uint32_t& used = taken[static_cast<std::size_t>(first - begin)];
        const EdgeKey* const b = first + used;
        if (b == end || !b->SameVertices(key)) {
            continue;
        }
        ++used;
        removeB[b->place] = 1;
        --remainingB;
        // Against it: b runs from a's end to a's start.
        const bool opposite = b->forward != key.forward || a->start == a->end;
        if (opposite) {
            removeA[place] = 1;
        }
    }
    RemoveFlagged(listA, removeA);
    RemoveFlagged(listB, removeB);
    return true;
}

// The counterclockwise turn at v from the way on to w to the way back to u, in (0, 2pi]: the
// smallest key is the sharpest left turn, going straight back comes last.
double TurnKey(const PolyPoint& u, const PolyPoint& v, const PolyPoint& w)
{
    const double ax = w.x - v.x;
    const double ay = w.y - v.y;
    const double bx = u.x - v.x;
    const double by = u.y - v.y;
    const double aa = ax * ax + ay * ay;
    const double bb = bx * bx + by * by;
    double key = 0.0;
    if (aa >= 1e-12 && bb >= 1e-12) {
        const double dot = ax * bx + ay * by;
        const double c = std::fmin(dot * dot / (aa * bb), 1.0);
        key = std::acos(2.0 * c - 1.0) / 2.0;
        if (dot < 0.0) {
            key = std::numbers::pi - key;
        }
        if (ax * by - ay * bx < 0.0) {
            key = -key;
        }
    }
    return key < kPolyTolerance ? key + kTwoPi : key;
}

// Traces the kept edges into closed contours.
class Tracer {
public:
    Tracer(const PolyWork& work, ResultSet& results) : work_(work), results_(results) {}

    bool Run(PolyEdge* list)
    {
        vertexCount_ = static_cast<std::size_t>(work_.poolCount);
        if (work_.poolCount < 2 || list == nullptr) {
            return false;
        }
        for (PolyEdge* e = list; e != nullptr; e = e->next) {
            ++edgeCount_;
        }
        if (!Allocate(list) || !results_.Allocate(edgeCount_)) {
            return false;
        }
        for (std::size_t m = 0; m < vertexCount_; ++m) {
            for (int32_t l = 0; l < remaining_[m]; ++l) {
                if (!Walk(static_cast<int32_t>(m), l)) {
                    return false;
                }
            }
        }
        return true;
    }

private:
    // Successor lists of every vertex, in one array: the remaining successors of v are
    // successors_[offsets_[v] .. offsets_[v] + remaining_[v] - 1], in list order.
    bool Allocate(PolyEdge* list)
    {
        const std::size_t n = vertexCount_;
        const std::size_t e = edgeCount_;
        if (!offsets_.Allocate(n + 1) || !remaining_.Allocate(n) || !successors_.AllocateUnfilled(e)) {
            return false;
        }
        for (PolyEdge* edge = list; edge != nullptr; edge = edge->next) {
            ++remaining_[static_cast<std::size_t>(edge->start)];
        }
        int32_t largest = 0;
        for (std::size_t v = 0; v < n; ++v) {
            offsets_[v + 1] = offsets_[v] + remaining_[v];
            largest = std::max(largest, remaining_[v]);
            remaining_[v] = 0;
        }
        for (PolyEdge* edge = list; edge != nullptr; edge = edge->next) {
            const auto s = static_cast<std::size_t>(edge->start);
            successors_[static_cast<std::size_t>(offsets_[s] + remaining_[s]++)] = edge->end;
        }
        const std::size_t pathLength = e + 1;
        // Each of these arrays is written before it is read.
        if (!keys_.AllocateUnfilled(static_cast<std::size_t>(largest)) || !path_.AllocateUnfilled(pathLength) ||
            !nextSame_.AllocateUnfilled(pathLength) || !lastSeen_.AllocateUnfilled(n) ||
            !frames_.AllocateUnfilled(pathLength) || !slots_.AllocateUnfilled(pathLength) ||
            !loops_.AllocateUnfilled(2 * pathLength) || !corners_.AllocateUnfilled(pathLength) ||
            !kept_.AllocateUnfilled(pathLength)) {
            return false;
        }
        for (std::size_t v = 0; v < n; ++v) {
            lastSeen_[v] = -1;
        }
        return true;
    }

    int32_t* Successors(int32_t v) { return &successors_[static_cast<std::size_t>(offsets_[v])]; }

    // Takes the l-th remaining successor of v; the later ones move up one place.
    int32_t Take(int32_t v, int32_t l)
    {
        int32_t* list = Successors(v);
        int32_t& count = remaining_[static_cast<std::size_t>(v)];
        const int32_t taken = list[l];
        for (int32_t i = l; i + 1 < count; ++i) {
            list[i] = list[i + 1];
        }
        --count;
        return taken;
    }

    // Orders the remaining successors of v, reached from u, by their turn keys (a Shell sort
    // that leaves equal keys in place).
    void OrderByTurn(int32_t u, int32_t v)
    {
        int32_t* list = Successors(v);
        const int32_t count = remaining_[static_cast<std::size_t>(v)];
        for (int32_t i = 0; i < count; ++i) {
            keys_[static_cast<std::size_t>(i)] = TurnKey(work_.pool[u], work_.pool[v], work_.pool[list[i]]);
        }
        for (int32_t gap = count / 2; gap > 0; gap /= 2) {
            for (int32_t i = gap; i < count; ++i) {
                for (int32_t j = i - gap; j >= 0; j -= gap) {
                    auto& left = keys_[static_cast<std::size_t>(j)];
                    auto& right = keys_[static_cast<std::size_t>(j + gap)];
                    if (!(left > right)) {
                        break;
                    }
                    std::swap(left, right);
                    std::swap(list[j], list[j + gap]);
                }
            }
        }
    }

    bool Walk(int32_t m, int32_t l)
    {
        std::size_t length = 0;
        path_[length++] = m;
        int32_t u = m;
        int32_t v = Take(m, l);
        path_[length++] = v;
        while (remaining_[static_cast<std::size_t>(v)] > 0) {
            if (remaining_[static_cast<std::size_t>(v)] > 1) {
                OrderByTurn(u, v);
            }
            u = v;
            v = Take(v, 0);
            path_[length++] = v;
        }
        // A walk that does not come back to its start (the kept edges leave a vertex more often
        // than they reach it) closes where its last vertex first occurred: the loops are cut
        // from there on, and from the stretch before it.
        std::size_t closing = 0;
        while (path_[closing] != path_[length - 1]) {
            ++closing;
        }
        return CutIntoLoops(closing, length) && (closing == 0 || CutIntoLoops(0, closing + 1));
    }

    struct Frame {
        std::size_t first;  // the loop's first position in the path
        std::size_t last;   // its last position
        std::size_t read;   // the position being scanned
        std::size_t write;  // where the loop's next kept position goes
        std::size_t slot;   // its place among the walk's loops
    };

    struct Loop {
        std::size_t offset;
        std::size_t length;
    };

    void PushFrame(std::size_t& depth, std::size_t& loopCount, std::size_t first, std::size_t last)
    {
        frames_[depth++] = Frame{first, last, first, first + 1, loopCount++};
    }

    // Cuts the walk's positions begin .. end-1 into loops in which no vertex occurs twice except
    // at the two ends: scanning each loop from its start, a vertex that occurs again before the
    // loop's last position cuts the stretch between the two occurrences out as a loop of its own.
    // The loops are cut in place in the path; the rest of the walk is the first loop, the cut-out
    // loops follow in the order they were cut.
    bool CutIntoLoops(std::size_t begin, std::size_t end)
    {
        for (std::size_t i = end; i-- > begin;) {
            auto& seen = lastSeen_[static_cast<std::size_t>(path_[i])];
            nextSame_[i] = seen < 0 ? end : static_cast<std::size_t>(seen);
            seen = static_cast<int32_t>(i);
        }
        for (std::size_t i = begin; i < end; ++i) {
            lastSeen_[static_cast<std::size_t>(path_[i])] = -1;
        }
        std::size_t depth = 0;
        std::size_t loopCount = 0;
        std::size_t stored = 0;
        PushFrame(depth, loopCount, begin, end - 1);
        while (depth > 0) {
            Frame& frame = frames_[depth - 1];
            const std::size_t again = nextSame_[frame.read];
            if (again < frame.last) {
                const std::size_t first = frame.read;
                frame.read = again;
                PushFrame(depth, loopCount, first, again);
                continue;
            }
            if (++frame.read <= frame.last) {
                path_[frame.write++] = path_[frame.read];
                continue;
            }
            const std::size_t kept = frame.write - frame.first;
            for (std::size_t i = 0; i < kept; ++i) {
                loops_[stored + i] = path_[frame.first + i];
            }
            slots_[frame.slot] = Loop{stored, kept};
            stored += kept;
            --depth;
        }
        for (std::size_t i = 0; i < loopCount; ++i) {
            if (!Emit(&loops_[slots_[i].offset], slots_[i].length)) {
                return false;
            }
        }
        return true;
    }

    // Straightens the loop and keeps it as a result contour when it still has three distinct
    // vertices and encloses, counterclockwise, more than the tolerance squared.  A walk that does
    // not come back to its start bounds nothing: closing it would make up an edge.
    bool Emit(int32_t* loop, std::size_t length)
    {
        if (length < 2 || loop[0] != loop[length - 1]) {
            return true;
        }
        const std::size_t count = Straighten(loop, length - 1);
        loop[count] = loop[0];
        const std::size_t points = count + 1;
        if (points < 4 || Area(loop, points) < kPolyTolerance * kPolyTolerance) {
            return true;
        }
        return results_.Add(work_, loop, static_cast<int32_t>(points));
    }

    // Whether every vertex strictly between the positions from and to of the loop (cyclically)
    // lies within the tolerance of the segment between the vertices at from and to.
    bool ChordCovers(const int32_t* loop, std::size_t count, std::size_t from, std::size_t to) const
    {
        const PolyPoint& a = work_.pool[loop[from]];
        const PolyPoint& b = work_.pool[loop[to]];
        // The next position, cyclically, without a division for each.
        const auto after = [count](std::size_t j) { return j + 1 == count ? 0 : j + 1; };
        for (std::size_t j = after(from); j != to; j = after(j)) {
            if (!PointNearSegment(work_.pool[loop[j]], a, b, kPolyTolerance)) {
                return false;
            }
        }
        return true;
    }

    // Removes, in the order of the loop (count vertices without the repeated end, treated
    // cyclically), each vertex whose removal leaves a chord between its kept neighbours that
    // passes within the tolerance of it and of every vertex removed before between them: a
    // finely sampled arc loses only what lies within the tolerance of what stays, never a run
    // of small steps that each looked straight.  Gives the number of vertices kept, which are
    // moved to the front of the loop in their order.
    std::size_t Straighten(int32_t* loop, std::size_t count)
    {
        for (std::size_t i = 0; i < count; ++i) {
            kept_[i] = 1;
        }
        std::size_t remaining = count;
        std::size_t previous = count - 1;  // the last kept position before the one examined
        std::size_t first = count;         // the first position examined and kept
        for (std::size_t i = 0; i < count && remaining >= 3; ++i) {
            const std::size_t next = i + 1 < count ? i + 1 : first;
            if (ChordCovers(loop, count, previous, next)) {
                kept_[i] = 0;
                --remaining;
                continue;
            }
            previous = i;
            first = std::min(first, i);
        }
        std::size_t kept = 0;
        for (std::size_t i = 0; i < count; ++i) {
            if (kept_[i] != 0) {
                loop[kept++] = loop[i];
            }
        }
        return kept;
    }

    // The signed area of the closed loop of pool vertices.
    double Area(const int32_t* loop, std::size_t points)
    {
        for (std::size_t i = 0; i < points; ++i) {
            corners_[i] = work_.pool[loop[i]];
        }
        return SignedAreaAbout(corners_.Get(), points);
    }

    const PolyWork& work_;
    ResultSet& results_;
    std::size_t vertexCount_ = 0;
    std::size_t edgeCount_ = 0;
    PolyArray<int32_t> offsets_;
    PolyArray<int32_t> remaining_;
    PolyArray<int32_t> successors_;
    PolyArray<double> keys_;
    PolyArray<int32_t> path_;
    PolyArray<std::size_t> nextSame_;
    PolyArray<int32_t> lastSeen_;
    PolyArray<Frame> frames_;
    PolyArray<Loop> slots_;
    PolyArray<int32_t> loops_;
    PolyArray<PolyPoint> corners_;
    PolyArray<uint8_t> kept_;
};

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

// Builds the edge lists of both contours and cuts them at each other.  The vertex index and
// the splitter's work arrays are freed before the edges are classified and traced, whose
// arrays then take the same memory.
bool CutEdgeLists(const PolyContour& a, const PolyContour& b, EdgeLists* lists)
{
    // The pool and its index sized for the vertices of both contours at once; crossings grow them.
    PolyVertexIndex index;
    const auto vertices = static_cast<int32_t>(
        std::min<int64_t>(int64_t{a.count} + b.count, std::numeric_limits<int32_t>::max()));
    if (ReservePool(&lists->work, vertices) == 0 || !index.Reserve(lists->work, static_cast<std::size_t>(vertices)) ||
        !lists->edges.Reserve(static_cast<std::size_t>(vertices))) {
        return false;
    }
    if (BuildEdgeList(&a, &lists->work, &index, &lists->edges) == 0) {
        return false;
    }
    lists->a = lists->work.head;
    if (BuildEdgeList(&b, &lists->work, &index, &lists->edges) == 0) {
        return false;
    }
    lists->b = lists->work.head;
    lists->work.head = nullptr;
    lists->work.tail = nullptr;
    Splitter splitter(&lists->work, &index, &lists->edges);
    return splitter.Run(lists->a, lists->b);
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
    Tracer tracer(lists.work, found);
    if (!tracer.Run(lists.a)) {
        return 0;
    }
    found.HandOver(resultCount, results);
    return 1;
}
