/*
 * Turns a host roof into XML, with its roof windows, dormers and construction as child objects,
 * and the faces, edges, sides and kinks inside the construction. CKtRoof::CollectChildren builds
 * the children with the roof's own element as their parent; each class then creates its element
 * and writes its properties from its own copy of the host object. Group elements are opened by an
 * AddProperty with an empty value and fetched with GetCurrentSubElement, so the fetch has to
 * follow before another property is added.
 */
#include "KtHxmExport/model/Roof.h"

#include "KtHxmExport/ProjectStructure.h"
#include "KtHxmExport/model/Points.h"
#include "KtHxmExport/model/StringTable.h"
#include "KtHxmExport/model/Window.h"

#include <algorithm>

// ---- CKtRoof ------------------------------------------------------------------------------------

CKtRoof::CKtRoof(const IRoof& roof, XML_DOMDocument* document, XML_DOMElement* parentElement)
    : CKtMasterObject(document, parentElement), m_roof(CopyHostObject(roof))
{
}

// The roof windows, the dormers, then the construction. Items without interface are skipped.
void CKtRoof::CollectChildren(CKtObjectArray& children)
{
    if (m_roof) {
        m_roof->GetRoofWindows().ForEach([this](IRoofWindow& window) {
            AddChild(std::make_unique<CKtRoofWindow>(window, GetDocument(), GetOwnElement()));
        });
        m_roof->GetGauben().ForEach([this](IGaube& gaube) {
            AddChild(std::make_unique<CKtGaube>(gaube, GetDocument(), GetOwnElement()));
        });
        IRoofConstruction construction = m_roof->GetConstruction();
        if (construction.IsValid())
            AddChild(std::make_unique<CKtRoofConstruction>(construction, GetDocument(), GetOwnElement()));
    }
    // Has to come after the AddChild calls, or the array handed back would lack the children just
    // created. It also runs for a roof without a host copy, which adds none.
    CopyChildren(children);
}

void CKtRoof::CreateElement()
{
    if (m_roof)
        CreateObjectElement("IRoof", FormatInt(m_roof->GetID()));
}

int CKtRoof::WriteProperties()
{
    return WriteCaught(m_roof != nullptr, [this] {
        IRoof& roof = *m_roof;
        namespace m = host::members::IRoof;
        WriteMembers(roof, {m::DachSummeFirstLaenge, m::DachSummeFlaeche, m::DachSummeGratLaenge,
                            m::DachSummeKehlenLaenge, m::DachSummOrtgangLaenge, m::DachSummePultdachFirstLaenge,
                            m::DachSummeTraufLaenge, m::FlaecheDerEindeckung, m::GaubenSummeFirstLaenge,
                            m::GaubenSummeFlaeche, m::GaubenSummeGratLaenge, m::GaubenSummeKehlenLaenge,
                            m::GaubenSummeOrtgangLaenge, m::GaubenSummePultdachFirstLaenge, m::GaubenSummeTarufLaenge,
                            m::TextureCount, m::TotalSummeFirstLaenge, m::TotalSummeGratLaenge,
                            m::TotalSummeKehlenLaenge});
        // The verge total comes from the member beside the valley total, as the roof and dormer
        // sums pair them.
        AddProperty("TotalSummeOrtgangLaenge", ReadMember(roof, m::TotalSummePultDachLaenge));
        WriteMembers(roof, {m::TotalSummePultDachLaenge, m::TotalSummePultdachFirstLaenge, m::TotalSummeTraufLaenge,
                            m::BeyondAllBuildings});
        WriteReferenceID("StoryReferenceID", roof.GetStory());
        // The empty Texturen property opens the group that GetCurrentSubElement returns in the
        // loop. Adding another property between the two would hang the Texture elements in the
        // wrong place.
        AddProperty("Texturen", {});
        // Texture indexes start at 0, unlike the faces, edges, sides and kinks of the
        // construction, which start at 1. With a count of 2 the names read are those at 0 and 1.
        for (LONG index = 0; index < roof.GetTextureCount(); ++index) {
            XML_DOMElement* texture = CreateChildElement(GetCurrentSubElement(), "Texture");
            AddPropertyTo(texture, "TextureName", roof.TextureName(index));
        }
        WritePolygonProperty("Polygon", roof.GetPolygon());
    });
}

void CKtRoof::CountObject(CKtProjectStructure& structure)
{
    structure.CountRoof();
}

// The display name is loaded from the string table, while GetTypeName returns the fixed class
// name.
std::string CKtRoof::GetDisplayName() const
{
    return ktexport::LoadString(ktexport::IDS_NAME_ROOF);
}

// ---- CKtRoofWindow ------------------------------------------------------------------------------

CKtRoofWindow::CKtRoofWindow(const IRoofWindow& window, XML_DOMDocument* document, XML_DOMElement* parentElement)
    : CKtMasterObject(document, parentElement), m_window(CopyHostObject(window))
{
}

void CKtRoofWindow::CreateElement()
{
    if (m_window)
        CreateObjectElement("IRoofWindow", FormatInt(m_window->GetID()));
}

int CKtRoofWindow::WriteProperties()
{
    return WriteCaught(m_window != nullptr, [this] {
        IRoofWindow& window = *m_window;
        namespace m = host::members::IRoofWindow;
        WriteMembers(window, {m::Area, m::AreaFormula, m::Height, m::OpensInWards, m::Remark, m::RightHung,
                              m::TextureCount, m::Type, m::Width});
        // One call delivers all six limits, so they are written together or not at all. A missing
        // Top means that the host gave no limits, not that the limit is 0.
        BOOL topIsAbs = 0, bottomIsAbs = 0;
        double top = 0.0, bottom = 0.0, left = 0.0, right = 0.0;
        if (window.GetOpeningLimits(topIsAbs, top, bottomIsAbs, bottom, left, right)) {
            AddProperty("TopIsAbs", FormatBool(topIsAbs));
            AddProperty("Top", FormatDouble(top));
            AddProperty("BottomIsAbs", FormatBool(bottomIsAbs));
            AddProperty("Bottom", FormatDouble(bottom));
            AddProperty("Left", FormatDouble(left));
            AddProperty("Right", FormatDouble(right));
        }
        WriteReferenceID("RoofReferenceID", window.GetRoof());
        WriteTextureNameList(window, "Texture");
        BOOL leftRight = 0, insideOut = 0;
        if (window.GetOrientation(leftRight, insideOut)) {
            AddProperty("LeftRight", FormatBool(leftRight));
            AddProperty("InSideOut", FormatBool(insideOut));
        }
        // The position has three coordinates, but WritePosition covers just PosX and PosY, so PosZ
        // is added here under the same condition.
        float x = 0.0f, y = 0.0f, z = 0.0f;
        if (window.GetPosition(x, y, z)) {
            WritePosition(x, y);
            AddProperty("PosZ", FormatFloat(z));
        }
        IWindowConstruction construction = window.Construction();
        if (construction.IsValid()) {
            // The window construction is written in place instead of being collected as a child.
            // The empty Construction property must come first, because it becomes the current
            // sub-element that subObject takes as its parent. subObject lives on the stack until
            // the end of this block, so nothing may keep a pointer to it.
            AddProperty("Construction", {});
            CKtWindowConstruction subObject(construction, GetDocument(), GetCurrentSubElement());
            WriteSubObject(subObject);
        }
    });
}

void CKtRoofWindow::CountObject(CKtProjectStructure& structure)
{
    structure.CountRoofWindow();
}

std::string CKtRoofWindow::GetDisplayName() const
{
    return ktexport::LoadString(ktexport::IDS_NAME_ROOF_WINDOW);
}

// ---- CKtGaube -----------------------------------------------------------------------------------

CKtGaube::CKtGaube(const IGaube& gaube, XML_DOMDocument* document, XML_DOMElement* parentElement)
    : CKtMasterObject(document, parentElement), m_gaube(CopyHostObject(gaube))
{
}

void CKtGaube::CreateElement()
{
    if (m_gaube)
        CreateObjectElement("IGaube", FormatInt(m_gaube->GetID()));
}

int CKtGaube::WriteProperties()
{
    return WriteCaught(m_gaube != nullptr, [this] {
        IGaube& gaube = *m_gaube;
        namespace m = host::members::IGaube;
        WriteMembers(gaube, {m::TextureCount, m::Type, m::Aufgesetzt, m::AufgesetzterFluegel, m::Breite, m::BreiteOben,
                             m::DetailsUebernehmen, m::FluegelBreite, m::MitBlende, m::NeigungLinks, m::NeigungRechts,
                             m::OeffnungsBisDecke, m::SchnittHoehe, m::SchnittNeigung, m::SchnittTraufHoehe,
                             m::SchnittUeberStand, m::Stich, m::TraufHoehe, m::UeberstandLinks, m::UeberstandRechts,
                             m::WandDicke});
        // The dormer refers to its walls, story and roof by ID. The elements of those objects are
        // not repeated inside the dormer.
        WriteReferenceID("FrontWallReferenceID", gaube.GetFrontWall());
        WriteReferenceID("LeftWallReferenceID", gaube.GetLeftWall());
        WriteReferenceID("RightWallReferenceID", gaube.GetRightWall());
        WriteReferenceID("StoryReferenceID", gaube.GetStory());
        WriteReferenceID("RoofReferenceID", gaube.GetRoof());
        // Uses the same helper as the roof window, but passes Item where that one passes Texture.
        // The name goes into the output, so code that reads the document has to know both.
        WriteTextureNameList(gaube, "Item");
        // Both thicknesses depend on the one call: if it fails, neither property is written and
        // the initial 0 does not reach the document.
        double covering = 0.0, construction = 0.0;
        if (gaube.GetThickness(covering, construction)) {
            AddProperty("DickeEindeckung", FormatDouble(covering));
            AddProperty("DickeKonstruktion", FormatDouble(construction));
        }
        auto vertices = gaube.GetVertices();
        WritePointList("Vertices", vertices);
    });
}

void CKtGaube::CountObject(CKtProjectStructure& structure)
{
    structure.CountGaube();
}

std::string CKtGaube::GetDisplayName() const
{
    return ktexport::LoadString(ktexport::IDS_NAME_GAUBE);
}

// ---- CKtRoofConstruction ------------------------------------------------------------------------

void CKtHeightRange::Add(float z)
{
    // The first z sets both ends. Comparing it with the initial 0 instead would distort the range:
    // heights 3 and 5 would give a lowest of 0 instead of 3, and heights -4 and -2 a highest of 0
    // instead of -2.
    if (!m_any) {
        m_any = true;
        m_highest = m_lowest = z;
        return;
    }
    m_highest = std::max(m_highest, z);
    m_lowest = std::min(m_lowest, z);
}

CKtRoofConstruction::CKtRoofConstruction(const IRoofConstruction& construction, XML_DOMDocument* document,
                                         XML_DOMElement* parentElement)
    : CKtMasterObject(document, parentElement), m_construction(CopyHostObject(construction))
{
}

// The construction gets an empty ID, unlike the roof, its windows and its dormers. It is
// identified by the roof element that holds it.
void CKtRoofConstruction::CreateElement()
{
    if (m_construction)
        CreateObjectElement("IRoofConstruction", {});
}

int CKtRoofConstruction::WriteProperties()
{
    return WriteCaught(m_construction != nullptr, [this] {
        IRoofConstruction& construction = *m_construction;
        namespace m = host::members::IRoofConstruction;
        WriteMembers(construction,
                     {m::AbstandOrtgangSparren, m::DachHorizontalBegrenzen, m::DachRinnenDurchmesser, m::DickeEindeckung,
                      m::DickeKonstruktion, m::EindeckungTransparent, m::FirstPfettenBreite, m::FirstPfettenDicke,
                      m::FussPfettenBreite, m::FussPfettenDicke, m::GesimsHoeheStirn, m::GesimsNeigungStirn,
                      m::GratSparrenBreite, m::GratSparrenDicke, m::HoeheUKKehlbalken, m::HoeheUKMittelpfetten,
                      m::KehlbalkenBreite, m::KehlbalkenDicke, m::KehlbohlenBreite, m::KehlbohlenDicke,
                      m::MaxSparrenAbstand, m::MaxUeberstandEindeckung, m::MitDachrinne, m::MitFirstSteinen,
                      m::MitFirstPfetten, m::MitFussPfetten, m::MitGratSparren, m::MitKehlBalken, m::MitMittelPfetten,
                      m::MitSparren, m::MitTraufDetails, m::MittelPfettenBreite, m::MittelPfettenDicke,
                      m::PfettenKoepfeSichtbar, m::SparrenBreite, m::SparrenDicke, m::SparrenKopfLaenge,
                      m::SparrenKopfTiefe, m::TraufDetailTyp, m::AnzahlFlaechen, m::BeyondAllBuildings,
                      m::PfettenkopfTyp, m::Schnitthoehe});
        // Faces come before sides, and both run inside the same guarded body: an exception while
        // the faces are read leaves the body, so the sides are then not written either.
        WriteFaces(construction);
        WriteSides(construction);
    });
}

// The faces with their edges, then the highest and lowest z of the edge points read.
void CKtRoofConstruction::WriteFaces(IRoofConstruction& construction)
{
    // One range serves the whole loop, so the two heights written at the end cover the
    // construction and not a single face.
    CKtHeightRange heights;
    AddProperty("Flaechen", {});
    // Fetched once, right after the group is opened, and kept for the whole loop. The faces
    // therefore do not depend on what the current sub-element is later.
    XML_DOMElement* faces = GetCurrentSubElement();
    for (LONG f = 1; f <= construction.AnzahlFlaechen(); ++f) {
        XML_DOMElement* face = CreateChildElement(faces, "Flaeche");
        // This is the same number that selects the face in the host calls below, counted from 1.
        AddPropertyTo(face, "FlaechenNummer", FormatInt(f));
        AddPropertyTo(face, "FlaechenNeigung", FormatDouble(construction.FlaechenNeigung(f)));
        AddPropertyTo(face, "FlaechenRichtung", FormatDouble(construction.FlaechenRichtung(f)));
        AddPropertyTo(face, "FlaechenTyp", FormatInt(construction.FlaechenTyp(f)));
        AddPropertyTo(face, "FlaechenVater", FormatInt(construction.FlaechenVater(f)));
        const LONG edgeCount = construction.AnzahlKanten(f);
        AddPropertyTo(face, "AnzahlKanten", FormatInt(edgeCount));
        // A face without edges keeps its AnzahlKanten but gets no Kanten group, and it adds
        // nothing to the height range.
        if (edgeCount <= 0)
            continue;
        XML_DOMElement* edges = CreateChildElement(face, "Kanten");
        for (LONG e = 1; e <= construction.AnzahlKanten(f); ++e) {
            XML_DOMElement* edge = CreateChildElement(edges, "Kante");
            AddPropertyTo(edge, "KantenNummer", FormatInt(e));
            AddPropertyTo(edge, "DachkantenNachbarFlaechenIndex",
                          FormatInt(construction.DachkantenNachbarFlaechenIndex(f, e)));
            // Start and end are read independently, so an edge may carry one point without the
            // other. A z enters the range just when its point was read; otherwise the initial 0
            // could pass for the lowest height.
            float x = 0.0f, y = 0.0f, z = 0.0f;
            if (construction.GetEdgeStart(f, e, x, y, z)) {
                AddPropertyTo(edge, "PunktAnfangX", FormatFloat(x));
                AddPropertyTo(edge, "PunktAnfangY", FormatFloat(y));
                AddPropertyTo(edge, "PunktAnfangZ", FormatFloat(z));
                heights.Add(z);
            }
            // Cleared so that the end point does not begin with the coordinates of the start
            // point.
            x = y = z = 0.0f;
            if (construction.GetEdgeEnd(f, e, x, y, z)) {
                AddPropertyTo(edge, "PunktEndeX", FormatFloat(x));
                AddPropertyTo(edge, "PunktEndeY", FormatFloat(y));
                AddPropertyTo(edge, "PunktEndeZ", FormatFloat(z));
                heights.Add(z);
            }
        }
    }
    // Written even if no point was read, and then both are 0. With edge heights 2.5, 6 and 2.5 the
    // first property is 6 and the second 2.5.
    AddProperty("FirstHoeheAbsolut", FormatFloat(heights.Highest()));
    AddProperty("MinTraufHoeheAbsolut", FormatFloat(heights.Lowest()));
}

void CKtRoofConstruction::WriteSides(IRoofConstruction& construction)
{
    // There are three outcomes: a failed call writes nothing, a count of 0 or less writes
    // AnzahlSeiten alone, and a positive count adds the Seiten group with one Seite for each
    // number from 1.
    LONG sideCount = 0;
    if (!construction.GetSideCount(sideCount))
        return;
    AddProperty("AnzahlSeiten", FormatInt(sideCount));
    if (sideCount <= 0)
        return;
    AddProperty("Seiten", {});
    XML_DOMElement* sides = GetCurrentSubElement();
    for (LONG s = 1; s <= sideCount; ++s) {
        XML_DOMElement* side = CreateChildElement(sides, "Seite");
        AddPropertyTo(side, "Seitennummer", FormatInt(s));
        // Overhang and contour point are optional on their own: a failed read drops its
        // properties, and the side still keeps its number and goes on to the kinks.
        double overhang = 0.0;
        if (construction.GetSideOverhang(s, overhang))
            AddPropertyTo(side, "Ueberstand", FormatDouble(overhang));
        double x = 0.0, y = 0.0;
        if (construction.GetSidePoint(s, x, y)) {
            AddPropertyTo(side, "KonturPunktX", FormatDouble(x));
            AddPropertyTo(side, "KonturPunktY", FormatDouble(y));
        }
        LONG kinkCount = 0;
        // If the kink count cannot be read, the side ends here and the loop goes on with the next
        // one. A count of 0 is different: it is written, together with an empty Knicke group.
        if (!construction.GetKinkCount(s, kinkCount))
            continue;
        AddPropertyTo(side, "AnzahlKnicke", FormatInt(kinkCount));
        XML_DOMElement* kinks = CreateChildElement(side, "Knicke");
        for (LONG k = 1; k <= kinkCount; ++k) {
            XML_DOMElement* kink = CreateChildElement(kinks, "Knick");
            AddPropertyTo(kink, "KnickNummer", FormatInt(k));
            // Height and slope come from separate calls, so a kink may have one without the other.
            // The value is reset between them so that the slope does not start from the height.
            double value = 0.0;
            if (construction.GetKinkHeight(s, k, value))
                AddPropertyTo(kink, "KnickHoehe", FormatDouble(value));
            value = 0.0;
            if (construction.GetKinkSlope(s, k, value))
                AddPropertyTo(kink, "KnickNeigung", FormatDouble(value));
        }
    }
}

void CKtRoofConstruction::CountObject(CKtProjectStructure& structure)
{
    structure.CountRoofConstruction();
}
