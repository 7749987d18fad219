// The last stage of the intersection, the tracing: takes the kept edges of both lists as one
// list and gives the closed result contours, walked by the sharpest left turn, cut into simple
// loops, straightened within the tolerance and without slivers.
#pragma once

#include "KtHxmExport/polygon/PolygonArrays.h"
#include "KtHxmExport/polygon/PolygonLibrary.h"

#include <cstdint>

namespace polyboolean {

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

// Traces the list's edges into closed contours, added to results; false when out of memory or
// when the contours would be more than the edges.
bool TraceContours(const PolyWork& work, PolyEdge* list, ResultSet* results);

} // namespace polyboolean
