/*
 * Writes 2D points, polygons with holes and contours into the XML document, and supplies the base
 * class's helpers for point lists and position properties. Each class keeps a copy of its host
 * object. Without that copy no element is made, and the condition handed to WriteCaught guards the
 * body that dereferences it. A point can also be built from two plain coordinates and then needs
 * no host object.
 */
#include "KtHxmExport/model/Points.h"

#include "KtHxmExport/ProjectStructure.h"

// Each point becomes a CKtPoint2D sub-object in a list called name. The collection is a non-const
// reference, so callers keep it in a local first.
void CKtMasterObject::WritePointList(const char* name, CHostCollection<IPoint2D>& points)
{
    WriteSubObjectList<CKtPoint2D>(name, points);
}

void CKtMasterObject::WritePosition(float x, float y)
{
    AddProperty("PosX", FormatFloat(x));
    AddProperty("PosY", FormatFloat(y));
}

// Reads the coordinates as x, y pairs and numbers the corners from 1: {1, 2, 3, 4} gives PosX1 for
// 1, PosY1 for 2, PosX2 for 3 and PosY2 for 4. With an odd count the last corner has an x but no
// y.
void CKtMasterObject::WriteCornerPositions(std::initializer_list<float> coordinates)
{
    int corner = 1;
    bool isX = true;
    for (const float value : coordinates) {
        const std::string name = (isX ? "PosX" : "PosY") + std::to_string(corner);
        AddProperty(name.c_str(), FormatFloat(value));
        if (!isX)
            ++corner;
        isX = !isX;
    }
}

// ---- CKtPoint2D ---------------------------------------------------------------------------

CKtPoint2D::CKtPoint2D(float x, float y, XML_DOMDocument* document, XML_DOMElement* parentElement)
    : CKtMasterObject(document, parentElement), m_x(x), m_y(y)
{
}

CKtPoint2D::CKtPoint2D(const IPoint2D& point, XML_DOMDocument* document, XML_DOMElement* parentElement)
    : CKtMasterObject(document, parentElement), m_point(CopyHostObject(point)), m_fromHost(true)
{
}

void CKtPoint2D::CollectChildren(CKtObjectArray& children)
{
    CopyChildren(children);
}

void CKtPoint2D::CreateElement()
{
    // m_point is empty in two cases, and m_fromHost tells them apart: a host point without a copy
    // gets no element, while a point made from coordinates is still written.
    if (m_fromHost && !m_point)
        return;
    CreateObjectElement("IPoint2D", {});
}

int CKtPoint2D::WriteProperties()
{
    return WriteCaught(!m_fromHost || m_point != nullptr, [this] {
        AddProperty("x", FormatFloat(m_point ? m_point->Getx() : m_x));
        AddProperty("y", FormatFloat(m_point ? m_point->Gety() : m_y));
    });
}

void CKtPoint2D::CountObject(CKtProjectStructure& structure)
{
    structure.CountPoint2D();
}

// ---- CKtPoly2DWithHoles -------------------------------------------------------------------

CKtPoly2DWithHoles::CKtPoly2DWithHoles(const IPoly2DWithHoles& polygon, XML_DOMDocument* document,
                                       XML_DOMElement* parentElement)
    : CKtMasterObject(document, parentElement), m_polygon(CopyHostObject(polygon))
{
}

void CKtPoly2DWithHoles::CollectChildren(CKtObjectArray& children)
{
    CopyChildren(children);
}

void CKtPoly2DWithHoles::CreateElement()
{
    if (m_polygon)
        CreateObjectElement("IPoly2DWithHoles", {});
}

int CKtPoly2DWithHoles::WriteProperties()
{
    return WriteCaught(m_polygon != nullptr, [this] {
        IPoly2DWithHoles& polygon = *m_polygon;
        namespace m = host::members::IPoly2DWithHoles;
        WriteMembers(polygon, {m::NumberOfHoles});
        auto outer = polygon.GetOuterContour();
        WritePointList("OuterContour", outer);
        // Holes are numbered from 1 up to and including the count. Each one is written as its own
        // list named Hole, so a polygon with 2 holes has two of them after OuterContour.
        for (LONG index = 1; index <= polygon.GetNumberOfHoles(); ++index) {
            auto hole = polygon.Hole(index);
            WritePointList("Hole", hole);
        }
    });
}

void CKtPoly2DWithHoles::CountObject(CKtProjectStructure&) {}

// ---- CKtContur ----------------------------------------------------------------------------

CKtContur::CKtContur(const IContur& contur, XML_DOMDocument* document, XML_DOMElement* parentElement)
    : CKtMasterObject(document, parentElement), m_contur(CopyHostObject(contur))
{
}

void CKtContur::CreateElement()
{
    if (m_contur)
        CreateObjectElement("IContur", {});
}

int CKtContur::WriteProperties()
{
    return WriteCaught(m_contur != nullptr, [this] {
        IContur& contur = *m_contur;
        namespace m = host::members::IContur;
        WriteMembers(contur, {m::Inner});
        // The room is optional: a contour without a valid one gets no RoomReferenceID, rather than
        // an empty one.
        IRoom room = contur.GetRoom();
        if (room.IsValid())
            AddProperty("RoomReferenceID", FormatInt(room.GetID()));
        auto segments = contur.GetWallSegments();
        WriteReferenceList("WallSegmentList", "WallSegmentReference", "WallSegmentReferenceID", segments);
    });
}

void CKtContur::CountObject(CKtProjectStructure& structure)
{
    structure.CountContur();
}
