#pragma once
// The model class of a story: "IStory" with its ID, its values and the reference IDs of its 3D
// objects; its children are the objects that stand on it (so far its chimneys).
#include "KtHxmExport/host/KeltoProxies.h"
#include "KtHxmExport/model/MasterObject.h"

class CKtStory : public CKtMasterObject {
public:
    CKtStory(const IStory& story, XML_DOMDocument* document, XML_DOMElement* parentElement);

    void CollectChildren(CKtObjectArray& children) override;
    void CreateElement() override;
    int WriteProperties() override;
    void CountObject(CKtProjectStructure& structure) override;
    std::string GetTypeName() const override { return "CKtStory"; }
    std::string GetDisplayName() const override;

private:
    std::unique_ptr<IStory> m_story;
};
