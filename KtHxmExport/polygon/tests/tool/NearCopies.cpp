// polygon-near-copies [pairs] [seed] [digest]: intersects the given number of seeded pairs of a contour
// and a near copy of it (star, convex and L contours), and of two Ls on a grid (vertices moved
// by 0.5e-6 to 1e-5) in all
// four directions, compares the area with the exact area, and prints by shape and distance how
// many pairs failed, differed between directions, missed the exact area by more than the
// tolerance along both boundaries or by more than 1e-9 of it, and how many slivers (contours of
// a signed area below the tolerance squared) came out.  Exits with 1 when any of these occurred.
// With "digest" it also prints one line per pair, its number and a hash of the bytes of the
// contours it gave, so that two builds can be compared pair by pair.
#include "KtHxmExport/polygon/tests/PolygonGeos.h"
#include "KtHxmExport/polygon/tests/PolygonNearCopies.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace {

using polytest::NearShape;

struct Tally {
    long pairs = 0;
    long failed = 0;
    long differ = 0;
    long beyondBand = 0;
    long beyondRelative = 0;
    long slivers = 0;
    double worstRelative = 0.0;
    double worstBand = 0.0;  // the largest error as a share of the band

    void Add(const polytest::NearOutcome& o)
    {
        ++pairs;
        failed += o.failed ? 1 : 0;
        differ += o.directionsDiffer ? 1 : 0;
        beyondBand += o.BeyondBand() ? 1 : 0;
        beyondRelative += o.BeyondRelative(1e-9) ? 1 : 0;
        slivers += o.slivers;
        worstBand = std::max(worstBand, o.Error() / o.band);
        if (o.exact > 0.0) {
            worstRelative = std::max(worstRelative, o.Error() / o.exact);
        }
    }
    bool Clean() const { return failed == 0 && differ == 0 && beyondBand == 0 && beyondRelative == 0 && slivers == 0; }
};

void Print(const std::string& name, const Tally& t)
{
    std::printf("%-14s %8ld pairs %6ld failed %6ld differ %6ld beyond-band %6ld beyond-1e-9 %6ld slivers  worst %.2e of the area, %.2f of the band\n",
                name.c_str(), t.pairs, t.failed, t.differ, t.beyondBand, t.beyondRelative, t.slivers,
                t.worstRelative, t.worstBand);
}

// FNV-1a over the bytes of the contours, each preceded by its number of points.
unsigned long long Digest(const std::vector<polytest::Points>& contours)
{
    unsigned long long hash = 14695981039346656037ull;
    const auto add = [&hash](const void* data, std::size_t size) {
        const auto* bytes = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < size; ++i) {
            hash = (hash ^ bytes[i]) * 1099511628211ull;
        }
    };
    for (const polytest::Points& contour : contours) {
        const std::size_t size = contour.size();
        add(&size, sizeof size);
        add(contour.data(), size * sizeof(PolyPoint));
    }
    return hash;
}

std::string Text(const polytest::Points& points)
{
    std::string text = "{";
    char buffer[80];
    for (const PolyPoint& p : points) {
        std::snprintf(buffer, sizeof buffer, "{%.17g, %.17g}, ", p.x, p.y);
        text += buffer;
    }
    return text + "}";
}

} // namespace

int main(int argc, char** argv)
{
    const long pairs = argc > 1 ? std::atol(argv[1]) : 200000;
    const unsigned long long seed = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 1;
    const bool digest = argc > 3 && std::string(argv[3]) == "digest";
    const polytest::Geos geos;
    polytest::Random random(seed);
    const char* const shapeNames[] = {"star", "convex", "L", "grid"};
    std::map<std::string, Tally> byShape;
    std::map<double, Tally> byDistance;
    Tally all;
    int shown = 0;
    for (long n = 0; n < pairs;) {
        const auto shape = static_cast<NearShape>(n % 4);
        const polytest::NearPair pair = polytest::NearCopyPair(random, shape);
        if (!geos.Valid(geos.Polygon(pair.a).get()) || !geos.Valid(geos.Polygon(pair.b).get())) {
            continue;
        }
        ++n;
        const polytest::NearOutcome outcome = polytest::CheckNearPair(pair.a, pair.b);
        all.Add(outcome);
        if (digest) {
            std::printf("%ld %016llx\n", n - 1, Digest(outcome.contours));
        }
        byShape[shapeNames[static_cast<int>(shape)]].Add(outcome);
        byDistance[pair.distance].Add(outcome);
        const bool bad = outcome.failed || outcome.directionsDiffer || outcome.BeyondBand() || outcome.slivers > 0;
        if (bad && shown < 3 && std::getenv("POLYGON_SHOW") != nullptr) {
            ++shown;
            std::printf("pair %ld (%s, %.2g): failed %d differ %d area %.17g exact %.17g slivers %d\n  a = %s\n  b = %s\n",
                        n - 1, shapeNames[static_cast<int>(shape)], pair.distance, outcome.failed,
                        outcome.directionsDiffer, outcome.area, outcome.exact, outcome.slivers,
                        Text(pair.a).c_str(), Text(pair.b).c_str());
        }
    }
    for (const auto& [name, tally] : byShape) {
        Print(name, tally);
    }
    for (const auto& [distance, tally] : byDistance) {
        char name[32];
        std::snprintf(name, sizeof name, "moved %.2g", distance);
        Print(name, tally);
    }
    Print("all", all);
    return all.Clean() ? 0 : 1;
}
