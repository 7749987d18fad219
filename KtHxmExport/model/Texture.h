#pragma once
// The model class of a texture, written as a sub-object inside its owner's element: "ITexture"
// (no "ID") with its values. Writing a texture also registers its file name with the run.
#include "KtHxmExport/host/KeltoProxies.h"
#include "KtHxmExport/model/MasterObject.h"

#include <string>

class CKtTexture : public CKtMasterObject {
public:
    CKtTexture(const ITexture& texture, XML_DOMDocument* document, XML_DOMElement* parentElement);

    void CreateElement() override;
    int WriteProperties() override;
    void CountObject(CKtProjectStructure& structure) override;
    std::string GetTypeName() const override { return "CKtTexture"; }

private:
    CHostObject<ITexture> m_texture;
};
