// GEOS, through its C API, as the reference for the intersection of two contours: polygons
// from closed point lists, their validity, the area of their intersection and distances.
#pragma once

#include "KtHxmExport/polygon/PolygonLibrary.h"

#include <geos_c.h>

#include <memory>
#include <optional>
#include <vector>

namespace polytest {

class Geos {
public:
    struct Deleter {
        GEOSContextHandle_t context;
        void operator()(GEOSGeometry* geometry) const { GEOSGeom_destroy_r(context, geometry); }
    };
    using Geometry = std::unique_ptr<GEOSGeometry, Deleter>;

    Geos() : context_(GEOS_init_r())
    {
        // GEOS reports problems through the results (null, 0); its messages would only clutter
        // the test output.
        GEOSContext_setErrorMessageHandler_r(context_, [](const char*, void*) {}, nullptr);
        GEOSContext_setNoticeMessageHandler_r(context_, [](const char*, void*) {}, nullptr);
    }
    Geos(const Geos&) = delete;
    Geos& operator=(const Geos&) = delete;
    ~Geos() { GEOS_finish_r(context_); }

    GEOSContextHandle_t Context() const { return context_; }

    // A polygon whose shell is the closed point list; null when GEOS cannot build one.
    Geometry Polygon(const std::vector<PolyPoint>& closed) const
    {
        GEOSCoordSequence* sequence =
            GEOSCoordSeq_create_r(context_, static_cast<unsigned>(closed.size()), 2);
        if (sequence == nullptr) {
            return Wrap(nullptr);
        }
        for (std::size_t i = 0; i < closed.size(); ++i) {
            GEOSCoordSeq_setXY_r(context_, sequence, static_cast<unsigned>(i), closed[i].x, closed[i].y);
        }
        GEOSGeometry* ring = GEOSGeom_createLinearRing_r(context_, sequence);
        if (ring == nullptr) {
            return Wrap(nullptr);
        }
        return Wrap(GEOSGeom_createPolygon_r(context_, ring, nullptr, 0));
    }

    Geometry Point(const PolyPoint& p) const
    {
        return Wrap(GEOSGeom_createPointFromXY_r(context_, p.x, p.y));
    }

    bool Valid(const GEOSGeometry* geometry) const
    {
        return geometry != nullptr && GEOSisValid_r(context_, geometry) == 1;
    }

    // The area of a's intersection with b; empty when GEOS fails.
    std::optional<double> IntersectionArea(const GEOSGeometry* a, const GEOSGeometry* b) const
    {
        Geometry common = Wrap(GEOSIntersection_r(context_, a, b));
        double area = 0.0;
        if (common == nullptr || GEOSArea_r(context_, common.get(), &area) != 1) {
            return std::nullopt;
        }
        return area;
    }

    double Distance(const GEOSGeometry* a, const GEOSGeometry* b) const
    {
        double distance = -1.0;
        if (GEOSDistance_r(context_, a, b, &distance) != 1) {
            return -1.0;
        }
        return distance;
    }

private:
    Geometry Wrap(GEOSGeometry* geometry) const { return Geometry(geometry, Deleter{context_}); }

    GEOSContextHandle_t context_;
};

} // namespace polytest
