// The classification: edges by their two vertices (keys), folded spikes, the inside test of an
// edge's midpoint against the other list (by bands or monotone runs), and the shared edges.
#include "KtHxmExport/polygon/PolygonClassify.h"

#include "KtHxmExport/polygon/PolygonArrays.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace polyboolean {
namespace {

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

} // namespace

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

} // namespace polyboolean
