/*
 * Writes ceilings, generated slabs and their openings, and decides which openings belong to a
 * slab. A modelled ceiling lists its openings itself. For a slab, the code goes from the contour's
 * first wall segment to the wall and its story, takes that story's openings and keeps those whose
 * outline overlaps the slab's. The overlap test intersects two closed contours with the polygon
 * library and frees the result. Both kinds of opening share one class, whose flag selects the
 * element name and the counter.
 */
#include "KtHxmExport/model/Ceiling.h"

#include "KtHxmExport/ProjectStructure.h"
#include "KtHxmExport/model/Points.h"
#include "KtHxmExport/model/StringTable.h"
#include "KtHxmExport/polygon/PolygonBoolean.h"

#include <optional>
#include <tuple>

namespace {

// The start points of the segments whose position is read, in collection order.
std::vector<PolyPoint> SlabOutline(CHostCollection<IWallSegment>& segments)
{
    std::vector<PolyPoint> corners;
    segments.ForEach([&corners](IWallSegment& segment) {
        float x1 = 0.0f, y1 = 0.0f, x2 = 0.0f, y2 = 0.0f;
        // The end point is not needed, since in a closed chain it is the start of the next
        // segment: four sides of a rectangle give four corners. A segment without a position is
        // skipped, which joins its neighbours by a straight line.
        if (segment.GetPosition(x1, y1, x2, y2))
            corners.push_back({x1, y1});
    });
    return corners;
}

// The points of the opening's polygon that hold an interface; empty without polygon or points.
std::vector<PolyPoint> OpeningOutline(IAutoCeilingOpening& opening)
{
    std::vector<PolyPoint> corners;
    IPolygon2D polygon = opening.GetPolygon();
    if (!polygon.IsValid())
        return corners;
    polygon.GetPoints().ForEach([&corners](IPoint2D& point) { corners.push_back({point.Getx(), point.Gety()}); });
    return corners;
}

// The corners closed by the first one, as a contour over the vector's memory.
PolyContour ClosedContour(std::vector<PolyPoint>& closed)
{
    // The vector must not be empty, which PolygonsOverlap ensures. A triangle's 3 corners become 4
    // vertices, the last equal to the first.
    closed.push_back(closed.front());
    PolyContour contour{};
    contour.count = static_cast<int32_t>(closed.size());
    // The contour only points into the vector, so the vector must outlive it and must not grow
    // afterwards.
    contour.vertices = closed.data();
    return contour;
}

// The story of the contour: that of the wall of its first wall segment.
std::optional<IStory> StoryOf(IContur& contur)
{
    auto segments = contur.GetWallSegments();
    if (!segments.IsValid() || segments.GetCount() == 0)
        return std::nullopt;
    // Item counts from 1; the count test above makes sure there is a first segment.
    IWallSegment first = segments.Item(1);
    if (!first.IsValid())
        return std::nullopt;
    IWall wall = first.GetWall();
    if (!wall.IsValid())
        return std::nullopt;
    IStory story = wall.GetStory();
    if (!story.IsValid())
        return std::nullopt;
    return story;
}

} // namespace

bool PolygonsOverlap(const std::vector<PolyPoint>& first, const std::vector<PolyPoint>& second)
{
    // Fewer than 3 corners enclose no area; the test also keeps empty vectors away from
    // ClosedContour.
    if (first.size() < 3 || second.size() < 3)
        return false;
    // Closing appends a point, so it is done on copies and the caller's outlines stay as they are.
    std::vector<PolyPoint> firstClosed = first;
    std::vector<PolyPoint> secondClosed = second;
    PolyContour firstContour = ClosedContour(firstClosed);
    const PolyContour secondContour = ClosedContour(secondClosed);
    int resultCount = 0;
    PolyContour* results = nullptr;
    PolygonBoolean(&firstContour, secondContour, &resultCount, &results, false);
    // The vertices of each contour go first, because their pointers are stored in the array freed
    // after the loop. The count is a separate variable and is still valid for the return.
    for (int i = 0; i < resultCount; ++i)
        PolyFree(&results[i].vertices);
    PolyFree(&results);
    return resultCount > 0;
}

// ---- CKtCeiling -------------------------------------------------------------------------------

CKtCeiling::CKtCeiling(const ICeiling& ceiling, XML_DOMDocument* document, XML_DOMElement* parentElement)
    : CKtMasterObject(document, parentElement), m_ceiling(CopyHostObject(ceiling))
{
}

void CKtCeiling::CollectChildren(CKtObjectArray& children)
{
    if (m_ceiling) {
        // The 0 marks an opening of a modelled ceiling; CKtAutoCeiling passes 1 for the same host
        // type.
        m_ceiling->GetOpenings().ForEach([this](IAutoCeilingOpening& opening) {
            AddChild(std::make_unique<CKtCeilingOpening>(opening, GetDocument(), GetOwnElement(), 0));
        });
    }
    CopyChildren(children);
}

void CKtCeiling::CreateElement()
{
    if (m_ceiling)
        CreateObjectElement("ICeiling", FormatInt(m_ceiling->GetID()));
}

int CKtCeiling::WriteProperties()
{
    return WriteCaught(m_ceiling != nullptr, [this] {
        ICeiling& ceiling = *m_ceiling;
        WriteTextureProperty("EdgeTexture", ceiling.GetEdgeTexture());
        WriteTextureProperty("LowerSurfaceTexture", ceiling.GetLowerSurfaceTexture());
        WriteTextureProperty("UpperSurfaceTexture", ceiling.GetUpperSurfaceTexture());
        WritePolygonProperty("Polygon", ceiling.GetPolygon());
    });
}

void CKtCeiling::CountObject(CKtProjectStructure& structure)
{
    structure.CountCeiling();
}

std::string CKtCeiling::GetDisplayName() const
{
    return ktexport::LoadString(ktexport::IDS_NAME_CEILING);
}

// ---- CKtAutoCeiling ---------------------------------------------------------------------------

CKtAutoCeiling::CKtAutoCeiling(const IContur& contur, XML_DOMDocument* document, XML_DOMElement* parentElement)
    : CKtMasterObject(document, parentElement), m_contur(CopyHostObject(contur))
{
}

// The openings of the story that overlap the slab; none without the story's openings or ceilings.
// The slab's outline is read once, at the first opening; an outline of fewer than 3 corners
// overlaps nothing, and an opening of fewer than 3 corners is skipped.
void CKtAutoCeiling::CollectChildren(CKtObjectArray& children)
{
    std::optional<IStory> story = m_contur ? StoryOf(*m_contur) : std::nullopt;
    // Without a story an empty collection stands in, so the validity test below covers both cases.
    // That test must come first in the condition, as story is dereferenced only after it.
    auto openings = story ? story->GetCeilingOpenings() : CHostCollection<IAutoCeilingOpening>();
    if (openings.IsValid() && story->GetCeilings().IsValid()) {
        std::optional<std::vector<PolyPoint>> slab;
        openings.ForEach([this, &slab](IAutoCeilingOpening& opening) {
            // The optional tells "not read yet" from "read but empty", so a slab without corners
            // is not read again for each opening.
            if (!slab) {
                // SlabOutline takes a non-const reference, which a temporary could not bind to.
                auto segments = m_contur->GetWallSegments();
                slab = SlabOutline(segments);
            }
            // Each slab tests all openings of its story, so an opening that reaches over two slabs
            // becomes a child of both.
            if (PolygonsOverlap(*slab, OpeningOutline(opening)))
                AddChild(std::make_unique<CKtCeilingOpening>(opening, GetDocument(), GetOwnElement(), 1));
        });
    }
    CopyChildren(children);
}

void CKtAutoCeiling::CreateElement()
{
    // Unlike the other elements here, a slab is created without an ID.
    if (m_contur)
        CreateObjectElement("IAutoCeiling", {});
}

int CKtAutoCeiling::WriteProperties()
{
    return WriteCaught(m_contur != nullptr, [this] {
        m_contur->GetWallSegments().ForEach([this](IWallSegment& segment) {
            // Opens the entry for this segment; the wall ID and both points below are placed
            // inside it, so it has to come first.
            AddProperty("Kantenobjekt", {});
            IWall wall = segment.GetWall();
            if (wall.IsValid())
                AddSubProperty("ID", FormatInt(wall.GetID()));
            float x1 = 0.0f, y1 = 0.0f, x2 = 0.0f, y2 = 0.0f;
            // Leaves only the lambda for this segment: its entry stays, with the wall ID if there
            // is one but without points.
            if (!segment.GetPosition(x1, y1, x2, y2))
                return;
            XML_DOMElement* edge = GetCurrentSubElement();
            // Both points go under the same edge element. A segment from (0, 0) to (5, 0) gives
            // Anfangspunkt with 0, 0 and Endpunkt with 5, 0.
            for (const auto& [name, x, y] : {std::tuple{"Anfangspunkt", x1, y1}, std::tuple{"Endpunkt", x2, y2}}) {
                CKtPoint2D point(x, y, GetDocument(), CreateChildElement(edge, name));
                WriteSubObject(point);
            }
        });
    });
}

void CKtAutoCeiling::CountObject(CKtProjectStructure& structure)
{
    structure.CountAutoCeiling();
}

std::string CKtAutoCeiling::GetDisplayName() const
{
    return ktexport::LoadString(ktexport::IDS_NAME_AUTO_CEILING);
}

// ---- CKtCeilingOpening ------------------------------------------------------------------------

CKtCeilingOpening::CKtCeilingOpening(const IAutoCeilingOpening& opening, XML_DOMDocument* document,
                                     XML_DOMElement* parentElement, int automatic)
    : CKtMasterObject(document, parentElement), m_opening(CopyHostObject(opening)), m_automatic(automatic != 0)
{
}

void CKtCeilingOpening::CreateElement()
{
    // The host type is the same in both cases; the flag alone decides the element name, and in
    // CountObject the counter.
    if (m_opening)
        CreateObjectElement(m_automatic ? "IAutoCeilingOpening" : "ICeilingOpening", FormatInt(m_opening->GetID()));
}

int CKtCeilingOpening::WriteProperties()
{
    return WriteCaught(m_opening != nullptr,
                       [this] { WritePolygonProperty("OpeningPolygon", m_opening->GetPolygon()); });
}

void CKtCeilingOpening::CountObject(CKtProjectStructure& structure)
{
    if (m_automatic)
        structure.CountAutoCeilingOpening();
    else
        structure.CountCeilingOpening();
}

std::string CKtCeilingOpening::GetDisplayName() const
{
    return ktexport::LoadString(ktexport::IDS_NAME_CEILING_OPENING);
}
