#include "KtHxmExport/polygon/PolygonBoolean.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <utility>

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;

// A zero-filled array from PolyCalloc, freed when it goes out of scope.
template <typename T>
class PolyArray {
public:
    PolyArray() = default;
    PolyArray(const PolyArray&) = delete;
    PolyArray& operator=(const PolyArray&) = delete;
    ~PolyArray() { PolyFree(&data_); }

    bool Allocate(std::size_t count)
    {
        PolyFree(&data_);
        data_ = static_cast<T*>(PolyCalloc(sizeof(T), count));
        return data_ != nullptr;
    }
    T& operator[](std::size_t i) { return data_[i]; }
    const T& operator[](std::size_t i) const { return data_[i]; }
    T* Get() { return data_; }
    T* Release()
    {
        T* data = data_;
        data_ = nullptr;
        return data;
    }

private:
    T* data_ = nullptr;
};

// The two edge lists and the vertex pool of one operation.
struct EdgeLists {
    PolyWork work{};
    PolyEdge* a = nullptr;
    PolyEdge* b = nullptr;

    EdgeLists() = default;
    EdgeLists(const EdgeLists&) = delete;
    EdgeLists& operator=(const EdgeLists&) = delete;
    ~EdgeLists()
    {
        FreeEdgeList(&a);
        FreeEdgeList(&b);
        FreeEdgeList(&work.head);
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
        return items_.Allocate(capacity);
    }

    // Adds a contour of the pool vertices indices[0 .. length-1]; false when out of memory or
    // when every slot is taken.
    bool Add(const PolyWork& work, const int32_t* indices, int32_t length)
    {
        if (static_cast<std::size_t>(count_) + 1 >= capacity_) {
            return false;
        }
        PolyContour& contour = items_[static_cast<std::size_t>(count_)];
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

std::size_t SaturatingProduct(std::size_t a, std::size_t b)
{
    std::size_t product = 0;
    if (__builtin_mul_overflow(a, b, &product)) {
        return std::numeric_limits<std::size_t>::max();
    }
    return product;
}

std::size_t SaturatingSum(std::size_t a, std::size_t b)
{
    std::size_t sum = 0;
    if (__builtin_add_overflow(a, b, &sum)) {
        return std::numeric_limits<std::size_t>::max();
    }
    return sum;
}

// Whether the pool vertex lies on the edge between its ends: within the tolerance of the edge,
// and its projection strictly inside.  (Two vertices a little more than the tolerance apart can
// each lie within the tolerance of an edge from the other one; by projection only one of them is
// inside, so that the two cannot cut each other's edges in turn.)
bool InsideEdge(const PolyWork& work, int32_t vertex, const PolyEdge* edge)
{
    const PolyPoint& v = work.pool[vertex];
    const PolyPoint& start = work.pool[edge->start];
    const PolyPoint& end = work.pool[edge->end];
    const double dx = end.x - start.x;
    const double dy = end.y - start.y;
    const double along = (v.x - start.x) * dx + (v.y - start.y) * dy;
    return along > 0.0 && along < dx * dx + dy * dy && PointNearSegment(v, start, end, kPolyTolerance);
}

// Edges that overlap along one line have no crossing point of their own (parallel, or meeting
// only at a shared end): each is cut where an end of the other lies on it, so that the overlap
// becomes one edge of each list, with the same ends.
template <typename Split>
bool SplitOverlap(const PolyWork& work, PolyEdge* p, PolyEdge* q, const Split& split)
{
    for (const int32_t vertex : {q->start, q->end}) {
        if (InsideEdge(work, vertex, p) && !split(vertex, p)) {
            return false;
        }
    }
    for (const int32_t vertex : {p->start, p->end}) {
        if (InsideEdge(work, vertex, q) && !split(vertex, q)) {
            return false;
        }
    }
    return true;
}

// Cuts the edges of both lists at their intersections.  Valid input needs far fewer splits than
// the limit; beyond it the input is taken as degenerate and the operation fails.
bool SplitAtIntersections(PolyWork* work, PolyEdge* listA, PolyEdge* listB, std::size_t limit)
{
    std::size_t splits = 0;
    const auto split = [&](int32_t vertex, PolyEdge* edge) {
        PolyEdge* const before = edge->next;
        if (SplitEdge(work, vertex, edge) == 0) {
            return false;
        }
        if (edge->next != before) {
            ++splits;
        }
        return splits <= limit;
    };
    for (PolyEdge* p = listA; p != nullptr; p = p->next) {
        for (PolyEdge* q = listB; q != nullptr; q = q->next) {
            if (!BoxesOverlap(q->box, p->box, kPolyTolerance)) {
                continue;
            }
            PolyPoint x{};
            const int code = ClassifySegmentIntersection(work->pool[p->start], work->pool[p->end],
                                                         work->pool[q->start], work->pool[q->end], &x);
            if (code < 2 && !SplitOverlap(*work, p, q, split)) {
                return false;
            }
            if (code < 2) {
                continue;
            }
            const int32_t vertex = FindOrAddVertex(work, x);
            if (vertex < 0) {
                return false;
            }
            if (code != 3 && !split(vertex, p)) {
                return false;
            }
            if (code != 2 && !split(vertex, q)) {
                return false;
            }
        }
    }
    return true;
}

// Removes from the list every edge whose midpoint lies outside the contour.
void KeepEdgesInside(PolyEdge** list, const PolyWork& work, const PolyContour& contour)
{
    PolyEdge* previous = nullptr;
    PolyEdge* edge = *list;
    while (edge != nullptr) {
        const PolyPoint& s = work.pool[edge->start];
        const PolyPoint& e = work.pool[edge->end];
        const PolyPoint middle{(s.x + e.x) * 0.5, (s.y + e.y) * 0.5};
        if (PointInContour(&contour, middle) == -1) {
            RemoveEdge(list, previous, &edge);
        } else {
            previous = edge;
            edge = edge->next;
        }
    }
}

// An edge that runs along an edge of the other list: against it, both go (the interiors lie on
// either side); with it, one copy stays.
void ResolveSharedEdges(PolyEdge** listA, PolyEdge** listB)
{
    PolyEdge* previousA = nullptr;
    PolyEdge* a = *listA;
    while (a != nullptr && *listB != nullptr) {
        PolyEdge* previousB = nullptr;
        PolyEdge* b = *listB;
        bool opposite = false;
        for (; b != nullptr; previousB = b, b = b->next) {
            opposite = b->start == a->end && b->end == a->start;
            if (opposite || (b->start == a->start && b->end == a->end)) {
                break;
            }
        }
        if (b != nullptr) {
            RemoveEdge(listB, previousB, &b);
        }
        if (opposite) {
            RemoveEdge(listA, previousA, &a);
        } else {
            previousA = a;
            a = a->next;
        }
    }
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
        if (!offsets_.Allocate(n + 1) || !remaining_.Allocate(n) || !successors_.Allocate(e)) {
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
        if (!keys_.Allocate(static_cast<std::size_t>(largest)) || !path_.Allocate(pathLength) ||
            !nextSame_.Allocate(pathLength) || !lastSeen_.Allocate(n) ||
            !frames_.Allocate(pathLength) || !slots_.Allocate(pathLength) ||
            !loops_.Allocate(2 * pathLength)) {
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
        return CutIntoLoops(length);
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

    // Cuts the walk into loops in which no vertex occurs twice except at the two ends: scanning
    // each loop from its start, a vertex that occurs again before the loop's last position cuts
    // the stretch between the two occurrences out as a loop of its own.  The loops are cut in
    // place in the path; the rest of the walk is the first loop, the cut-out loops follow in the
    // order they were cut.
    bool CutIntoLoops(std::size_t length)
    {
        for (std::size_t i = length; i-- > 0;) {
            auto& seen = lastSeen_[static_cast<std::size_t>(path_[i])];
            nextSame_[i] = seen < 0 ? length : static_cast<std::size_t>(seen);
            seen = static_cast<int32_t>(i);
        }
        for (std::size_t i = 0; i < length; ++i) {
            lastSeen_[static_cast<std::size_t>(path_[i])] = -1;
        }
        std::size_t depth = 0;
        std::size_t loopCount = 0;
        std::size_t stored = 0;
        PushFrame(depth, loopCount, 0, length - 1);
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

    // Straightens the loop (a vertex within the tolerance of the segment between its neighbours
    // goes) and keeps it as a result contour when it still has three distinct vertices.
    bool Emit(int32_t* loop, std::size_t length)
    {
        std::size_t count = length - 1;
        std::size_t i = 0;
        while (i < count && count >= 3) {
            const PolyPoint& previous = work_.pool[loop[(i + count - 1) % count]];
            const PolyPoint& next = work_.pool[loop[(i + 1) % count]];
            if (PointNearSegment(work_.pool[loop[i]], previous, next, kPolyTolerance)) {
                for (std::size_t j = i; j + 1 < count; ++j) {
                    loop[j] = loop[j + 1];
                }
                --count;
            } else {
                ++i;
            }
        }
        loop[count] = loop[0];
        const std::size_t points = count + 1;
        if (points < 4 || !SamePoint(work_.pool[loop[0]], work_.pool[loop[count]])) {
            return true;
        }
        return results_.Add(work_, loop, static_cast<int32_t>(points));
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
};

// A working copy of a contour with its own vertex array, running counterclockwise: reversed
// when the contour runs clockwise (or encloses no area), so that the caller's vertices stay as
// they are.  Its box is set.
bool CounterclockwiseCopy(const PolyContour& source, PolyContour* copy, PolyArray<PolyPoint>* vertices)
{
    const auto count = static_cast<std::size_t>(source.count);
    if (!vertices->Allocate(count)) {
        return false;
    }
    for (std::size_t i = 0; i < count; ++i) {
        (*vertices)[i] = source.vertices[i];
    }
    *copy = source;
    copy->vertices = vertices->Get();
    ContourBoundingBox(copy);
    if (ContourSignedArea(copy) <= 0.0) {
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
    first->orientation = ContourSignedArea(first) > 0.0 ? 1 : 0;
    // Both contours are worked on as counterclockwise copies.  Decisions within the tolerance
    // (which crossing merges with which vertex, which piece of an edge counts as inside, which
    // way the trace turns where several kept edges leave a vertex) then come out the same for
    // either direction of either contour: reversing a contour twice gives back its vertices in
    // their order.
    PolyArray<PolyPoint> firstVertices;
    PolyArray<PolyPoint> secondVertices;
    PolyContour a{};
    PolyContour b{};
    if (!CounterclockwiseCopy(*first, &a, &firstVertices) || !CounterclockwiseCopy(second, &b, &secondVertices)) {
        return 0;
    }
    if (!BoxesOverlap(b.box, a.box, kPolyTolerance)) {
        return 0;
    }

    EdgeLists lists;
    if (BuildEdgeList(&a, &lists.work) == 0) {
        return 0;
    }
    lists.a = lists.work.head;
    if (BuildEdgeList(&b, &lists.work) == 0) {
        return 0;
    }
    lists.b = lists.work.head;
    lists.work.head = nullptr;
    lists.work.tail = nullptr;

    const auto nA = static_cast<std::size_t>(a.count);
    const auto nB = static_cast<std::size_t>(b.count);
    const std::size_t limit = SaturatingSum(SaturatingProduct(4, SaturatingProduct(nA, nB)), nA + nB);
    if (!SplitAtIntersections(&lists.work, lists.a, lists.b, limit)) {
        return 0;
    }
    KeepEdgesInside(&lists.b, lists.work, a);
    KeepEdgesInside(&lists.a, lists.work, b);
    ResolveSharedEdges(&lists.a, &lists.b);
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
