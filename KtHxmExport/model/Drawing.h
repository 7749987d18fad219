#pragma once
// The plan drawing objects of a story. A 2D polygon ("IPolygon2D") also serves as a sub-object:
// openings write their outline with it in place.
#include "KtHxmExport/host/KeltoProxies.h"
#include "KtHxmExport/model/MasterObject.h"

class CKtPolygon2D : public CKtMasterObject {
public:
    CKtPolygon2D(const IPolygon2D& polygon, XML_DOMDocument* document, XML_DOMElement* parentElement);

    void CollectChildren(CKtObjectArray& children) override;
    void CreateElement() override;
    int WriteProperties() override;
    void CountObject(CKtProjectStructure& structure) override;
    std::string GetTypeName() const override { return "CKtPolygon2D"; }
    std::string GetDisplayName() const override;

private:
    std::unique_ptr<IPolygon2D> m_polygon;
};
