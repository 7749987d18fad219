/*
 * Writes a host room as an IRoom element: its own values, a computed centre, hatch, textures,
 * font, and references to the story, roof areas, supports and objects. WriteProperties works from
 * a copy of the host room and asks ComputeCentre for the centre, which picks a contour and leaves
 * the averaging to MeanOfStartPoints. An empty optional travels back up when there is no centre,
 * and the two centre properties are then left out.
 */
#include "KtHxmExport/model/Room.h"

#include "KtHxmExport/ProjectStructure.h"
#include "KtHxmExport/VersionInfo.h"
#include "KtHxmExport/model/Drawing.h"
#include "KtHxmExport/model/StringTable.h"

namespace {

// The mean of the start points of the segments whose position is read.
std::optional<std::pair<float, float>> MeanOfStartPoints(CHostCollection<IWallSegment>& segments)
{
    // Only start points are summed, so in a closed contour each corner counts once: starts (0,0),
    // (4,0), (4,2) and (0,2) give (2,1). The mean is not weighted by segment length.
    float sumX = 0.0f;
    float sumY = 0.0f;
    int read = 0;
    segments.ForEach([&](IWallSegment& segment) {
        float x1 = 0.0f, y1 = 0.0f, x2 = 0.0f, y2 = 0.0f;
        if (!segment.GetPosition(x1, y1, x2, y2))
            return;
        sumX += x1;
        sumY += y1;
        ++read;
    });
    // Prevents a division by zero when the contour has no segments or none of their positions
    // could be read.
    if (read == 0)
        return std::nullopt;
    return std::make_pair(sumX / static_cast<float>(read), sumY / static_cast<float>(read));
}

} // namespace

CKtRoom::CKtRoom(const IRoom& room, XML_DOMDocument* document, XML_DOMElement* parentElement)
    : CKtMasterObject(document, parentElement), m_room(CopyHostObject(room))
{
}

void CKtRoom::CollectChildren(CKtObjectArray& children)
{
    CopyChildren(children);
}

void CKtRoom::CreateElement()
{
    if (m_room)
        CreateObjectElement("IRoom", FormatInt(m_room->GetID()));
}

int CKtRoom::WriteProperties()
{
    return WriteCaught(m_room != nullptr, [this] {
        IRoom& room = *m_room;
        namespace m = host::members::IRoom;
        WriteMembers(room, {m::Angle, m::Bodenflaeche, m::BodenflaechenFormel, m::Deckenflaeche,
                            m::DeckenflaechenFormel, m::Flags, m::Name, m::NettoDeckenflaeche,
                            m::NettoDeckenflaechenFormel, m::NettoGrundflaeche, m::NettoGrundflaechenformel,
                            m::Nutzflachenart, m::Ordnungszahl, m::PlasterName, m::PlasterThickness, m::Remark,
                            m::Umschliessungsart, m::Volumen, m::VolumenFormel, m::Nutzungsart, m::IIBvArea,
                            m::IIBvAreaFormula});
        // Hosts before g_HostVersion7 are not asked for these two members, so their rooms lack
        // both properties.
        if (GetHostVersion() >= g_HostVersion7)
            WriteMembers(room, {m::DIN277NGFLEQ150, m::DIN277NGFLEQ150FORMEL});
        if (const auto centre = ComputeCentre()) {
            AddProperty("SchwerpunktX", FormatFloat(centre->first));
            AddProperty("SchwerpunktY", FormatFloat(centre->second));
        }
        LONG hatchStyle = 0;
        LONG hatchColor = 0;
        room.GetHatch(hatchStyle, hatchColor);
        AddProperty("HatchStyle", FormatInt(hatchStyle));
        AddProperty("HatchColor", FormatInt(hatchColor));
        WriteTextureProperty("CeilingTexture", room.GetCeilingTexture());
        WriteTextureProperty("FloorTexture", room.GetFloorTexture());
        WriteReferenceID("StoryReferenceID", room.GetStory());
        auto roofAreas = room.GetRoofAreas();
        WriteReferenceList("RoofAreaReferenceIDs", "RoofAreaReference", "RoofAreaReferenceID", roofAreas);
        auto supports = room.GetSupports();
        WriteReferenceList("SupportReferenceIDs", "SupportReference", "SupportReferenceID", supports);
        AddObjectReferenceList(room.Objects());
        CKtFont::WriteFontOf(room.GetFont(), GetDocument(), GetOwnElement());
    });
}

std::optional<std::pair<float, float>> CKtRoom::ComputeCentre()
{
    if (!m_room)
        return std::nullopt;
    // Has its own handler so that a host error costs just the centre. Otherwise the exception
    // would leave the body of WriteProperties, and everything written after the centre would be
    // lost.
    try {
        const LONG id = m_room->GetID();
        std::optional<std::pair<float, float>> centre;
        auto conturs = m_room->GetConturs();
        conturs.ForEach([&](IContur& contur) {
            // Returning true moves on to the next contour, returning false ends the search. The
            // first inner contour whose room has this ID decides, even if its segments yield no
            // centre.
            if (!contur.GetInner())
                return true;
            IRoom owner = contur.GetRoom();
            if (!owner.IsValid() || owner.GetID() != id)
                return true;
            auto segments = contur.GetWallSegments();
            centre = MeanOfStartPoints(segments);
            return false;
        });
        return centre;
    } catch (...) {
        return std::nullopt;
    }
}

void CKtRoom::CountObject(CKtProjectStructure& structure)
{
    structure.CountRoom();
}

std::string CKtRoom::GetDisplayName() const
{
    return ktexport::LoadString(ktexport::IDS_NAME_ROOM);
}
