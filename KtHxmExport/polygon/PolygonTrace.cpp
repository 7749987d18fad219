// The tracing: successor lists of the kept edges, turn keys, walks, loops and straightening.
#include "KtHxmExport/polygon/PolygonTrace.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <utility>

namespace polyboolean {
namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;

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

} // namespace

bool TraceContours(const PolyWork& work, PolyEdge* list, ResultSet* results)
{
    Tracer tracer(work, *results);
    return tracer.Run(list);
}

} // namespace polyboolean
