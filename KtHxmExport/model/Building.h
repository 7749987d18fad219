#pragma once
// The model class of a building: "IBuilding" with its ID, its values and the reference IDs of
// its 3D objects; its children are its stories.
#include "KtHxmExport/host/KeltoProxies.h"
#include "KtHxmExport/model/MasterObject.h"

class CKtStoryItems;

class CKtBuilding : public CKtMasterObject {
public:
    // storyItems: the walk's index of the application's items by story, handed to the stories.
    CKtBuilding(const IBuilding& building, XML_DOMDocument* document, XML_DOMElement* parentElement,
                CKtStoryItems* storyItems = nullptr);

    void CollectChildren(CKtObjectArray& children) override;
    void CreateElement() override;
    int WriteProperties() override;
    void CountObject(CKtProjectStructure& structure) override;
    std::string GetTypeName() const override { return "CKtBuilding"; }
    std::string GetDisplayName() const override;

private:
    CHostObject<IBuilding> m_building;
    CKtStoryItems* m_storyItems = nullptr; // not owned
};
