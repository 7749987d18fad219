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
        AddProperty("BackColor", FormatInt(polygon.GetBackColor()));
        AddProperty("BackStyle", FormatInt(polygon.GetBackStyle()));
        AddProperty("BorderColor", FormatInt(polygon.GetBorderColor()));
        AddProperty("BorderStyle", FormatInt(polygon.GetBorderStyle()));
        AddProperty("BorderWidth", FormatFloat(polygon.GetBorderWidth()));
        AddProperty("Closed", FormatBool(polygon.GetClosed()));
        AddProperty("DrawMode", FormatInt(polygon.GetDrawMode()));
        AddProperty("FillColor", FormatInt(polygon.GetFillColor()));
        AddProperty("FillStyle", FormatInt(polygon.GetFillStyle()));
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
