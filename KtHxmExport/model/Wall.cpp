/*
 * Exports walls and virtual walls, and works out for a wall some facts the host does not give
 * directly. WriteProperties reads the segments once and passes that list to the helpers that find
 * the outer wall flags, the side textures and the cut-away state. The exchanged flag found first
 * then governs both the textures and the end points, so these steps depend on that order. Story
 * lists are reached through the story pointer kept in the context field. CollectChildren asks the
 * host again and builds the doors, windows, holes, segments and layers as child objects.
 */
#include "KtHxmExport/model/Wall.h"

#include "KtHxmExport/ProjectStructure.h"
#include "KtHxmExport/VersionInfo.h"
#include "KtHxmExport/model/Door.h"
#include "KtHxmExport/model/Story.h"
#include "KtHxmExport/model/StringTable.h"
#include "KtHxmExport/model/WallSegment.h"
#include "KtHxmExport/model/Window.h"

#include <utility>

namespace {

// These are values of GetWallSide. A segment with another value can still make the wall an outer
// wall, but it neither exchanges the ends nor supplies a side texture.
constexpr LONG kInnerSide = 2;
constexpr LONG kOuterSide = 0;

} // namespace

// ---- CKtWall ------------------------------------------------------------------------------

CKtWall::CKtWall(const IWall& wall, XML_DOMDocument* document, XML_DOMElement* parentElement, const CKtStory* story)
    : CKtMasterObject(document, parentElement), m_wall(CopyHostObject(wall))
{
    // The pointer is stored as an integer and does not own the story. GetStory casts it back, so
    // nothing else may be put into m_context for a wall.
    m_context = reinterpret_cast<intptr_t>(story);
}

const CKtStory* CKtWall::GetStory() const
{
    return reinterpret_cast<const CKtStory*>(m_context);
}

void CKtWall::CreateElement()
{
    if (m_wall)
        CreateObjectElement("IWall", FormatInt(m_wall->GetID()));
}

int CKtWall::WriteProperties()
{
    return WriteCaught(m_wall != nullptr, [this] {
        IWall& wall = *m_wall;
        namespace m = host::members::IWall;
        WriteMembers(wall, {m::AverageArea, m::AverageAreaFormula, m::AverageLenght, m::Thickness, m::Type,
                            m::LineColor});
        // The helpers below share this list, which avoids asking the host for the segments again.
        // It stays non-const because two of them call the segment proxies.
        std::vector<SegmentInfo> segments = ReadSegments();
        const OuterFlags flags = CheckOuterWall(segments);
        AddProperty("Aussenwand", FormatBool(flags.outer));
        AddProperty("PositionenVertauscht", FormatBool(flags.exchanged));
        WriteTextureProperty("Texture", wall.GetTexture());
        FindSideTextures(segments, flags.exchanged);
        AddProperty("Gaubenwand", FormatBool(IsGaubeWall()));
        AddProperty("KomplettWeggeschnitten", FormatBool(IsCompletelyCutAway(segments)));
        float x1 = 0.0f;
        float y1 = 0.0f;
        float x2 = 0.0f;
        float y2 = 0.0f;
        // Both coordinates have to be swapped together, or the wall would get new corners: (0, 0)
        // to (5, 3) becomes (5, 3) to (0, 0).
        if (wall.GetPosition(x1, y1, x2, y2)) {
            if (flags.exchanged) {
                std::swap(x1, x2);
                std::swap(y1, y2);
            }
            WriteCornerPositions({x1, y1, x2, y2});
        }
        // The virtual wall and the story are written as IDs and left out when invalid.
        IVirtualWall virtualWall = wall.GetVirtualWall();
        if (virtualWall.IsValid())
            AddProperty("VirtualWallReferenceID", FormatInt(virtualWall.GetID()));
        IStory story = wall.GetStory();
        if (story.IsValid())
            AddProperty("StoryReferenceID", FormatInt(story.GetID()));
        LONG hatchStyle = 0;
        LONG hatchColor = 0;
        wall.GetHatch(hatchStyle, hatchColor);
        AddProperty("HatchStyle", FormatInt(hatchStyle));
        AddProperty("HatchColor", FormatInt(hatchColor));
        // Layer data is requested from host version 8 on; CollectChildren uses the same limit for
        // the layer objects.
        if (GetHostVersion() >= g_HostVersion8) {
            std::string templateName;
            // GetLayerInfo returns the layer count and fills templateName, so this line must stay
            // before the one that writes the name.
            AddProperty("AnzahlWandschichten", FormatInt(wall.GetLayerInfo(templateName)));
            AddProperty("Vorlagenbezeichnung", templateName);
        }
    });
}

std::vector<CKtWall::SegmentInfo> CKtWall::ReadSegments()
{
    // Uses m_wall without a test, so it may be called only when the wall is held, as it is inside
    // WriteProperties.
    std::vector<SegmentInfo> segments;
    m_wall->GetWallSegments().ForEach([&segments](IWallSegment& segment) {
        SegmentInfo info;
        // ID and side are read before the move, since the proxy may no longer hold its object
        // afterwards.
        info.id = segment.GetID();
        info.side = segment.GetWallSide();
        info.segment = std::move(segment);
        segments.push_back(std::move(info));
    });
    return segments;
}

// A wall is an outer wall when one of its segments lies on an outer contour of its story; when
// that segment is on wall side 2, the wall runs against the contour and its ends are exchanged.
CKtWall::OuterFlags CKtWall::CheckOuterWall(const std::vector<SegmentInfo>& segments) const
{
    OuterFlags flags;
    // Without a story there is no contour to compare with, and both flags stay false.
    const CKtStory* story = GetStory();
    if (!story)
        return flags;
    const int upperBound = story->GetOuterSegmentIDUpperBound();
    for (const SegmentInfo& info : segments) {
        // The upper bound is inclusive: 2 means three IDs, and -1 means none, in which case the
        // loop does not run.
        for (int index = 0; index <= upperBound; ++index) {
            if (story->GetOuterSegmentID(index) != info.id)
                continue;
            flags.outer = true;
            // A match on another side does not end the search, because a later segment may still
            // set exchanged. With segments 10 (side 0) and 11 (side 2), both on the contour, 10
            // sets outer and 11 sets exchanged. After that neither flag can change.
            if (info.side == kInnerSide) {
                flags.exchanged = true;
                return flags;
            }
        }
    }
    return flags;
}

// "ErsteInnenTextur" and "ErsteAussenTextur": the textures of the first segment on side 2 and of
// the first on side 0, exchanged with the wall's ends. A side whose first segment has no texture
// writes nothing.
void CKtWall::FindSideTextures(std::vector<SegmentInfo>& segments, bool exchanged)
{
    // These point into the vector, which must not grow or shrink while they are in use.
    SegmentInfo* inner = nullptr;
    SegmentInfo* outer = nullptr;
    for (SegmentInfo& info : segments) {
        // The first segment of a side wins. For sides 2, 0, 2 the first two are taken and the loop
        // stops before the third.
        if (info.side == kInnerSide && !inner)
            inner = &info;
        else if (info.side == kOuterSide && !outer)
            outer = &info;
        if (inner && outer)
            break;
    }
    // A side without a segment gets a default-constructed texture, so both variables exist for the
    // swap.
    ITexture innerTexture = inner ? inner->segment.GetWallTexture() : ITexture();
    ITexture outerTexture = outer ? outer->segment.GetWallTexture() : ITexture();
    // The property names stay fixed and the textures change places: with A on side 2 and B on side
    // 0, an exchanged wall writes B as "ErsteInnenTextur".
    if (exchanged)
        std::swap(innerTexture, outerTexture);
    WriteTextureProperty("ErsteInnenTextur", innerTexture);
    WriteTextureProperty("ErsteAussenTextur", outerTexture);
}

// Looks for the wall's own ID in the story's list, whose upper bound is inclusive. Without a story
// the answer is false.
bool CKtWall::IsGaubeWall()
{
    const CKtStory* story = GetStory();
    if (!story)
        return false;
    const LONG id = m_wall->GetID();
    const int upperBound = story->GetGaubeWallIDUpperBound();
    for (int index = 0; index <= upperBound; ++index) {
        if (story->GetGaubeWallID(index) == id)
            return true;
    }
    return false;
}

// Cut away completely: the wall has lambda values and all of their heights are exactly 0.0.
bool CKtWall::IsCompletelyCutAway(std::vector<SegmentInfo>& segments)
{
    // Keeps a wall without lambda values apart from one whose heights are zero: no values give
    // false, heights 0 and 0 give true, and 0 and 2.5 give false.
    bool found = false;
    bool allZero = true;
    for (SegmentInfo& info : segments) {
        info.segment.GetLambdaValues().ForEach([&](ILambdaH& lambda) {
            found = true;
            if (lambda.GetHeight() != 0.0f)
                allZero = false;
            // This turns false at the first height other than zero. allZero is not set back to
            // true, so later values cannot change the result.
            return allZero;
        });
        if (!allZero)
            return false;
    }
    return found;
}

void CKtWall::CollectChildren(CKtObjectArray& children)
{
    if (m_wall) {
        IWall& wall = *m_wall;
        // The children get the wall's own element as their parent. They are added by kind, so
        // doors come before windows, holes, segments and layers.
        XML_DOMDocument* document = GetDocument();
        XML_DOMElement* element = GetOwnElement();
        wall.GetDoors().ForEach(
            [&](IDoor& door) { AddChild(std::make_unique<CKtDoor>(door, document, element)); });
        wall.GetWindows().ForEach(
            [&](IWindow& window) { AddChild(std::make_unique<CKtWindow>(window, document, element)); });
        wall.GetHoles().ForEach(
            [&](IHole& hole) { AddChild(std::make_unique<CKtHole>(hole, document, element)); });
        wall.GetWallSegments().ForEach(
            [&](IWallSegment& segment) { AddChild(std::make_unique<CKtWallSegment>(segment, document, element)); });
        if (GetHostVersion() >= g_HostVersion8) {
            wall.GetWallLayers().ForEach(
                [&](IWallLayer& layer) { AddChild(std::make_unique<CKtWallLayer>(layer, document, element, 0)); });
        }
    }
    CopyChildren(children);
}

void CKtWall::CountObject(CKtProjectStructure& structure)
{
    structure.CountWall();
}

std::string CKtWall::GetDisplayName() const
{
    return ktexport::LoadString(ktexport::IDS_NAME_WALL);
}

// ---- CKtVirtualWall -----------------------------------------------------------------------

CKtVirtualWall::CKtVirtualWall(const IVirtualWall& wall, XML_DOMDocument* document, XML_DOMElement* parentElement)
    : CKtMasterObject(document, parentElement), m_wall(CopyHostObject(wall))
{
}

void CKtVirtualWall::CreateElement()
{
    if (m_wall)
        CreateObjectElement("IVirtualWall", FormatInt(m_wall->GetID()));
}

int CKtVirtualWall::WriteProperties()
{
    // Unlike CKtWall, a virtual wall writes its end points as the host gives them, without an
    // exchange. References to its story and its wall are left out when they are not valid.
    return WriteCaught(m_wall != nullptr, [this] {
        IVirtualWall& wall = *m_wall;
        namespace m = host::members::IVirtualWall;
        WriteMembers(wall, {m::Color, m::Style, m::Thickness, m::WithHoles});
        IStory story = wall.GetStory();
        if (story.IsValid())
            AddProperty("StoryReferenceID", FormatInt(story.GetID()));
        IWall owner = wall.GetWall();
        if (owner.IsValid())
            AddProperty("WallReferenceID", FormatInt(owner.GetID()));
        float x1 = 0.0f;
        float y1 = 0.0f;
        float x2 = 0.0f;
        float y2 = 0.0f;
        if (wall.GetPosition(x1, y1, x2, y2))
            WriteCornerPositions({x1, y1, x2, y2});
    });
}

void CKtVirtualWall::CountObject(CKtProjectStructure& structure)
{
    structure.CountVirtualWall();
}
