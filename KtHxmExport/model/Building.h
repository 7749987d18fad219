#pragma once
// The model class of a building: "IBuilding" with its ID, its values and the reference IDs of
// its 3D objects; its children are its stories.
#include "KtHxmExport/host/KeltoProxies.h"
#include "KtHxmExport/model/MasterObject.h"

class CKtBuilding : public CKtMasterObject {
public:
    CKtBuilding(const IBuilding& building, XML_DOMDocument* document, XML_DOMElement* parentElement);

    void CollectChildren(CKtObjectArray& children) override;
    void CreateElement() override;
    int WriteProperties() override;
    void CountObject(CKtProjectStructure& structure) override;
    std::string GetTypeName() const override { return "CKtBuilding"; }
    std::string GetDisplayName() const override;

private:
    std::unique_ptr<IBuilding> m_building;
};
