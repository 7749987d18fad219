/*
 * Turns the host's doors and wall openings into XML elements under the parent element they are
 * given. CreateElement makes the object's own element and has to run before WriteProperties,
 * because AddProperty drops its value silently while there is no own element. WriteProperties
 * hands WriteCaught a lambda that writes the plain members first and then what needs further host
 * calls, such as references, textures and position. Doors and holes hold different host objects
 * but share the segment, reveal and position writers of CKtWallOpening.
 */
#include "KtHxmExport/model/Door.h"

#include "KtHxmExport/ProjectStructure.h"
#include "KtHxmExport/model/Drawing.h"
#include "KtHxmExport/model/StringTable.h"

// ---- CKtWallOpening -----------------------------------------------------------------------

void CKtWallOpening::WriteRevealPolygons(CHostCollection<IPoint2D>& left, CHostCollection<IPoint2D>& right,
                                         float leftDepth, float rightDepth)
{
    WritePointList("LeftPolygon", left);
    WritePointList("RightPolygon", right);
    AddProperty("LeftDepth", FormatFloat(leftDepth));
    AddProperty("RightDepth", FormatFloat(rightDepth));
}

bool CKtWallOpening::WriteSegmentReference(const char* name, IWallSegment& segment)
{
    if (!segment.IsValid())
        return false;
    AddProperty(name, FormatInt(segment.GetID()));
    return true;
}

// ---- CKtDoor ------------------------------------------------------------------------------

CKtDoor::CKtDoor(const IDoor& door, XML_DOMDocument* document, XML_DOMElement* parentElement)
    : CKtWallOpening(document, parentElement), m_door(CopyHostObject(door))
{
}

void CKtDoor::CreateElement()
{
    // Without a host object no element comes into being, and later property calls then have
    // nothing to write to.
    if (m_door)
        CreateObjectElement("IDoor", FormatInt(m_door->GetID()));
}

int CKtDoor::WriteProperties()
{
    return WriteCaught(m_door != nullptr, [this] {
        // The helpers called from here read m_door without a test of their own, so they may run
        // only inside this lambda, which is passed along with the check that the object is there.
        IDoor& door = *m_door;
        namespace m = host::members::IDoor;
        WriteMembers(door, {m::Area, m::AreaFormula, m::Height, m::ID, m::LeftWingAngle, m::LeftWingType, m::Remark,
                            m::RightWingAngle, m::RightWingType, m::Width, m::BaseHeight, m::OpenInwards, m::HungLeft});
        WriteCorrectedSense();
        const LONG type = door.GetType();
        AddProperty("Type", FormatInt(type));
        COleDispatchDriver* application = GetApplication();
        if (IsDispatchValid(application)) {
            // FALSE makes the proxy a borrower: the reference stays with the application object
            // and is not released when kelto goes out of scope.
            IKelto kelto(application->m_lpDispatch, FALSE);
            AddProperty("Name", kelto.DoorTypeName(type));
        }
        WriteTextureProperty("FrameTexture", door.GetFrameTexture());
        WriteTextureProperty("LeftWingTexture", door.GetLeftWingTexture());
        WriteTextureProperty("RightWingTexture", door.GetRightWingTexture());
        IWallSegment left = door.GetLeftSegment();
        WriteSegmentReference("LeftSegmentReferenceID", left);
        IWallSegment right = door.GetRightSegment();
        WriteSegmentReference("RightSegmentReferenceID", right);
        IWall wall = door.GetWall();
        if (wall.IsValid())
            AddProperty("Wall", FormatInt(wall.GetID()));
        WriteExtendedData();
        WriteReveals(door);
        WriteOpeningPosition(door);
    });
}

// The opening sense corrected by the contours of the door's segments: a door whose left segment
// lies on an outer contour and whose right segment lies on an inner one opens the other way.
void CKtDoor::WriteCorrectedSense()
{
    IDoor& door = *m_door;
    IWallSegment left = door.GetLeftSegment();
    IWallSegment right = door.GetRightSegment();
    // Without both segments, and below without both contours, neither of the two Bereinigt
    // elements is written; the plain OpenInwards and HungLeft members do not depend on this.
    if (!left.IsValid() || !right.IsValid())
        return;
    IContur leftContur = left.GetContur();
    IContur rightContur = right.GetContur();
    if (!leftContur.IsValid() || !rightContur.IsValid())
        return;
    const BOOL leftInner = leftContur.GetInner();
    const BOOL rightInner = rightContur.GetInner();
    const BOOL openInwards = door.GetOpenInwards();
    // With left inner 0 and right inner 1, an OpenInwards of 1 is written as 0, and 0 as 1. The
    // other three combinations, such as both outer, keep the host's value.
    const bool inverted = !leftInner && rightInner;
    AddProperty("OpenInwardsBereinigt", FormatBool(inverted ? !openInwards : openInwards));
    AddProperty("HungLeftBereinigt", FormatBool(door.GetHungLeft()));
}

void CKtDoor::WriteExtendedData()
{
    BOOL isExtended = 0;
    LONG extType = 0;
    LONG extSubType = 0;
    std::string texts[6];
    if (!m_door->GetExtendedData(isExtended, extType, extSubType, texts[0], texts[1], texts[2], texts[3], texts[4],
                                 texts[5]))
        return;
    // The empty value opens a group and makes it the current sub-element. It must come before the
    // AddSubProperty calls, which write into whichever group was opened last.
    AddProperty("ExtendedData", {});
    AddSubProperty("IsExtended", FormatBool(isExtended));
    AddSubProperty("ExtType", FormatInt(extType));
    AddSubProperty("ExtSubType", FormatInt(extSubType));
    // The order matches the out parameters of GetExtendedData: texts[3], for example, is written
    // as "FileName". An empty text still gives its element, since AddSubProperty does not open
    // groups.
    static const char* const kTextNames[6] = {"TypeName", "BlattName1", "BlattName2",
                                              "FileName", "BlattFileName1", "BlattFileName2"};
    for (int i = 0; i < 6; ++i)
        AddSubProperty(kTextNames[i], texts[i]);
}

void CKtDoor::CountObject(CKtProjectStructure& structure)
{
    structure.CountDoor();
}

std::string CKtDoor::GetDisplayName() const
{
    return ktexport::LoadString(ktexport::IDS_NAME_DOOR);
}

// ---- CKtHole ------------------------------------------------------------------------------

CKtHole::CKtHole(const IHole& hole, XML_DOMDocument* document, XML_DOMElement* parentElement)
    : CKtWallOpening(document, parentElement), m_hole(CopyHostObject(hole))
{
}

void CKtHole::CreateElement()
{
    if (m_hole)
        CreateObjectElement("IHole", FormatInt(m_hole->GetID()));
}

int CKtHole::WriteProperties()
{
    return WriteCaught(m_hole != nullptr, [this] {
        IHole& hole = *m_hole;
        namespace m = host::members::IHole;
        WriteMembers(hole, {m::LeftAngle, m::LeftBase, m::LeftHeight, m::LeftToTop, m::RightAngle, m::RightBase,
                            m::RightHeight, m::RightToTop, m::Width});
        IWallSegment left = hole.LeftSegment();
        WriteSegmentReference("LeftSegmentReferenceID", left);
        IWallSegment right = hole.RightSegment();
        WriteSegmentReference("RightSegmentReferenceID", right);
        WriteReveals(hole);
        WriteOpeningPosition(hole);
        WriteTextureProperty("Texture", hole.GetTexture());
        // The outline is nested as an IPolygon2D element inside "Polygon"; WritePolygonProperty
        // skips it when the host gives no polygon.
        WritePolygonProperty("Polygon", hole.GetPolygon());
    });
}

void CKtHole::CountObject(CKtProjectStructure& structure)
{
    structure.CountHole();
}

std::string CKtHole::GetDisplayName() const
{
    return ktexport::LoadString(ktexport::IDS_NAME_HOLE);
}
