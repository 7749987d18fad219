/*
 * Writes staircases, landings and the spiral construction of a staircase into the XML document.
 * Each class keeps what CopyHostObject gave its constructor; CreateElement makes the element, and
 * WriteProperties then reads the values from the host and puts them below it. A staircase makes
 * its construction as a sub-object while it writes itself, and a landing does the same with its
 * outlines, so neither goes through the list of children.
 */
#include "KtHxmExport/model/Stair.h"

#include "KtHxmExport/ProjectStructure.h"
#include "KtHxmExport/model/Points.h"
#include "KtHxmExport/model/StringTable.h"

// ---- CKtStairCase -------------------------------------------------------------------------------

CKtStairCase::CKtStairCase(const IStairCase& stairCase, XML_DOMDocument* document, XML_DOMElement* parentElement)
    : CKtMasterObject(document, parentElement), m_stairCase(CopyHostObject(stairCase))
{
}

// Nothing in this class adds a child, so only what the base class already holds is passed on. The
// spiral construction is left out on purpose of this list: WriteProperties writes it, and as a
// child too it would stand in the document twice.
void CKtStairCase::CollectChildren(CKtObjectArray& children)
{
    CopyChildren(children);
}

void CKtStairCase::CreateElement()
{
    // Without a host object no element is made. The second argument is empty here, whereas a
    // landing and a story pass their ID.
    if (m_stairCase)
        CreateObjectElement("IStairCase", {});
}

int CKtStairCase::WriteProperties()
{
    // The test for the host object goes in together with the work, so the body can dereference
    // m_stairCase without a check of its own.
    return WriteCaught(m_stairCase != nullptr, [this] {
        IStairCase& stairCase = *m_stairCase;
        namespace m = host::members::IStairCase;
        WriteMembers(stairCase, {m::AuftrittsBreite, m::GelaenderHoeheLinks, m::GelaenderHoeheRechts,
                                 m::GelaenderLaengeLinks, m::GelaenderLaengeRechts, m::Hoehe, m::LaufbreiteAussen,
                                 m::LaufLaenge, m::LaufPlattenDicke, m::Steigung, m::TextureCount, m::Type, m::Name,
                                 m::X1, m::Y1, m::X2, m::Y2, m::X3, m::Y3});
        WriteReferenceID("StoryReferenceID", stairCase.GetStory());
        double left = 0.0, right = 0.0;
        // Both lengths come from one host call. If it reports failure, neither property is
        // written, so the starting value 0.0 never reaches the document as if it were a measured
        // length.
        if (stairCase.GetLengths(left, right)) {
            AddProperty("LeftLenght", FormatDouble(left));
            AddProperty("RightLenght", FormatDouble(right));
        }
        double sum = 0.0;
        // As with the two lengths, a sum the host cannot give leaves the property out instead of
        // writing 0.
        if (stairCase.GetStepLengthSum(0, sum))
            AddProperty("StepLenghtSum", FormatDouble(sum));
        // This empty property has to come before the loop, which hangs its Texture elements under
        // the current sub-element. With a count of 0 the list stays in the document, empty.
        AddProperty("TextureNameList", {});
        for (LONG index = 0; index < stairCase.GetTextureCount(); ++index) {
            XML_DOMElement* texture = CreateChildElement(GetCurrentSubElement(), "Texture");
            AddPropertyTo(texture, "TextureName", stairCase.TextureName(index));
        }
        auto floor = stairCase.GetFloorPolygon(FALSE, 0.0f, FALSE, 0.0f);
        WritePointList("FloorPolygon", floor);
        IPolygonWendelConstruction construction = stairCase.Construction();
        // A staircase without such a construction gives an invalid proxy and then gets no inner
        // element.
        if (construction.IsValid()) {
            // The parent is the staircase's own element, not the current sub-element used for the
            // textures, so the construction stands beside the floor polygon and not inside it.
            CKtPolygonWendelConstruction subObject(construction, GetDocument(), GetOwnElement());
            WriteSubObject(subObject);
        }
    });
}

void CKtStairCase::CountObject(CKtProjectStructure& structure)
{
    structure.CountStairCase();
}

std::string CKtStairCase::GetDisplayName() const
{
    return ktexport::LoadString(ktexport::IDS_NAME_STAIRCASE);
}

// ---- CKtPlatform --------------------------------------------------------------------------------

CKtPlatform::CKtPlatform(const IPlatform& platform, XML_DOMDocument* document, XML_DOMElement* parentElement)
    : CKtMasterObject(document, parentElement), m_platform(CopyHostObject(platform))
{
}

void CKtPlatform::CreateElement()
{
    // Unlike a staircase, a landing passes its host ID along with the element name.
    if (m_platform)
        CreateObjectElement("IPlatform", FormatInt(m_platform->ID()));
}

int CKtPlatform::WriteProperties()
{
    return WriteCaught(m_platform != nullptr, [this] {
        IPlatform& platform = *m_platform;
        namespace m = host::members::IPlatform;
        WriteMembers(platform, {m::BorderColor, m::BorderStyle, m::FaceAngle, m::FillColor, m::FillStyle, m::Height,
                                m::HeightAboveGround, m::Inclination, m::InclineHoles, m::ScaleFactor});
        WriteReferenceID("StoryReferenceID", platform.GetStory());
        // The outlines stand directly in the landing's element.
        platform.GetPolygonsWithHoles(0.02f, 0.02f).ForEach([this](IPoly2DWithHoles& polygon) {
            // Each outline gets a short-lived model object that is written at once, so the
            // outlines follow one another in the order in which the host lists them.
            CKtPoly2DWithHoles subObject(polygon, GetDocument(), GetOwnElement());
            WriteSubObject(subObject);
        });
    });
}

void CKtPlatform::CountObject(CKtProjectStructure& structure)
{
    structure.CountPlatform();
}

std::string CKtPlatform::GetDisplayName() const
{
    return ktexport::LoadString(ktexport::IDS_NAME_PLATFORM);
}

// ---- CKtPolygonWendelConstruction ---------------------------------------------------------------

CKtPolygonWendelConstruction::CKtPolygonWendelConstruction(const IPolygonWendelConstruction& construction,
                                                           XML_DOMDocument* document, XML_DOMElement* parentElement)
    : CKtMasterObject(document, parentElement), m_construction(CopyHostObject(construction))
{
}

void CKtPolygonWendelConstruction::CreateElement()
{
    if (m_construction)
        CreateObjectElement("IPolygonWendelConstruction", {});
}

// Reached through WriteSubObject while the staircase is still writing itself, so these values come
// after the staircase's own properties and its floor polygon.
int CKtPolygonWendelConstruction::WriteProperties()
{
    return WriteCaught(m_construction != nullptr, [this] {
        IPolygonWendelConstruction& construction = *m_construction;
        namespace m = host::members::IPolygonWendelConstruction;
        WriteMembers(construction,
                     {m::Achslage, m::AnzahlSteigungen, m::AuftrittsBreite, m::Bauart, m::FusslaufBreite,
                      m::FusslaufDicke, m::GelaendeBauart, m::HandlaufBreite, m::HandlaufDicke, m::HandlaufDurchmesser,
                      m::HandlaufHoehe, m::HandlaufMitKnicken, m::HandlaufQuerschnitt, m::Hoehe, m::LaufBreiteAussen,
                      m::LaufLaenge, m::MaximaleAuslenkungLinks, m::MaximaleAuslenkungRechts, m::MitSetzStufen,
                      m::MittlererFusslaufAbstand, m::NiveauAmAntritt, m::PfostenBreite, m::PfostenDicke,
                      m::PfostenLaenge, m::PfostenObjektName, m::PfostenQuerschnitt, m::SchrittMassOptimieren,
                      m::StabBreite, m::StabDicke, m::StabDurchmesser, m::StabMaximalerAbstand, m::StabQuerschnitt,
                      m::WinkelAmAntritt, m::WinkelAmAustritt});
        auto polygon = construction.Polygon();
        WritePointList("Polygon", polygon);
    });
}

void CKtPolygonWendelConstruction::CountObject(CKtProjectStructure& structure)
{
    // The construction has a counter of its own, apart from the one for staircases.
    structure.CountPolygonWendelConstruction();
}
