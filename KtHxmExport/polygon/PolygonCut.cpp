// The cut: a grid of boxes and monotone chains find the pairs of edges that meet and the
// vertices near edges, and rounds of cuts make the edges run through them.
#include "KtHxmExport/polygon/PolygonCut.h"

#include "KtHxmExport/polygon/PolygonArrays.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>

namespace polyboolean {
namespace {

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

// An edge of a contour as given, by its two pool vertices.
struct Origin {
    int32_t start;
    int32_t end;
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
// a few rounds the edges are taken as they are.  A vertex near an edge cuts it only when it also
// lies within the tolerance of the edge as it was given: where two contours run nearly tangent,
// each vertex of one lies near the edge of the other as the cut before bent it, and cuts that
// followed the edge as it is would walk it, vertex by vertex, along the other contour.
class Splitter {
public:
    Splitter(PolyWork* work, PolyVertexIndex* index, PolyEdgePool* edges) : work_(work), index_(index), pool_(edges) {}

    bool Run(PolyEdge* listA, PolyEdge* listB)
    {
        for (int round = 0; round < kRounds; ++round) {
            edges_.Swap(&previous_);
            origins_.Swap(&previousOrigins_);
            carried_ = 0;
            edges_.Clear();
            origins_.Clear();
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
    // the first round all are fresh), each with the edge it was cut from as it was given.  A cut
    // links its pieces after the edge it cut, so that the edges of the last round come in the
    // same order, each followed by the pieces cut off it.
    bool Collect(PolyEdge* list, bool allFresh)
    {
        PolyEdge* const* const cutBegin = cutEdges_.begin();
        PolyEdge* const* const cutEnd = cutBegin + cutEdges_.Size();
        for (PolyEdge* e = list; e != nullptr; e = e->next) {
            const bool fresh = allFresh || std::binary_search(cutBegin, cutEnd, e, std::less<PolyEdge*>());
            if (!edges_.Push(e) || !fresh_.Push(fresh ? 1 : 0) || !origins_.Push(OriginOf(e, allFresh))) {
                return false;
            }
        }
        return true;
    }

    // The edge as given that the edge is, or was cut from.
    Origin OriginOf(const PolyEdge* e, bool given)
    {
        if (!given && carried_ < previous_.Size() && previous_[carried_] == e) {
            return previousOrigins_[carried_++];
        }
        if (given || origins_.Size() == 0) {
            return Origin{e->start, e->end};
        }
        return origins_[origins_.Size() - 1];
    }

    // Whether the vertex lies within the tolerance of the edge as it was given.
    bool NearOrigin(std::size_t edge, int32_t vertex) const
    {
        const Origin& o = origins_[edge];
        return PointNearSegment(work_->pool[vertex], work_->pool[o.start], work_->pool[o.end], kPolyTolerance);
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

    static bool SameEnds(const PolyEdge& p, const PolyEdge& q)
    {
        return (p.start == q.start && p.end == q.end) || (p.start == q.end && p.end == q.start);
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
            // Two edges between the same two vertices meet only at them, which cuts nothing.
            if (SameEnds(p, q)) {
                continue;
            }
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
        const PolyEdge& e = *edges_[edge];
        if (vertex < first || vertex == e.start || vertex == e.end || !InsideEdge(*work_, vertex, e) ||
            !NearOrigin(edge, vertex)) {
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
    PolyVector<Origin> origins_;           // per edge: the edge as given it was cut from
    PolyVector<PolyEdge*> previous_;       // the edges of the last round
    PolyVector<Origin> previousOrigins_;   // and their origins
    std::size_t carried_ = 0;              // the edges of the last round met so far
    PolyVector<Cut> cuts_;
    PolyVector<PolyEdge*> cutEdges_;
    int32_t checkedVertices_ = 0;
    bool displaced_ = false;
    bool longChains_ = false;  // this round's chains are long
};

} // namespace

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

} // namespace polyboolean
