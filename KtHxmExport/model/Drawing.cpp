#include "KtHxmExport/model/Drawing.h"

#include "KtHxmExport/ProjectStructure.h"
#include "KtHxmExport/model/StringTable.h"

CKtPolygon2D::CKtPolygon2D(const IPolygon2D& polygon, XML_DOMDocument* document, XML_DOMElement* parentElement)
    : CKtMasterObject(document, parentElement), m_polygon(CopyHostObject(polygon))
{
}

void CKtPolygon2D::CollectChildren(CKtObjectArray& children)
{
    CopyChildren(children);
}

void CKtPolygon2D::CreateElement()
{
    if (m_polygon)
        CreateObjectElement("IPolygon2D", {});
}

int CKtPolygon2D::WriteProperties()
{
    return WriteCaught(m_polygon != nullptr, [this] {
        IPolygon2D& polygon = *m_polygon;
        namespace m = host::members::IPolygon2D;
        WriteMembers(polygon, {m::BackColor, m::BackStyle, m::BorderColor, m::BorderStyle, m::BorderWidth, m::Closed,
                               m::DrawMode, m::FillColor, m::FillStyle});
        auto points = polygon.GetPoints();
        WritePointList("Points", points);
    });
}

void CKtPolygon2D::CountObject(CKtProjectStructure& structure)
{
    structure.CountPolygon2D();
}

std::string CKtPolygon2D::GetDisplayName() const
{
    return ktexport::LoadString(ktexport::IDS_NAME_POLYGON2D);
}
