#pragma once
// The model class of a chimney: "IChimney" with its ID, its values, the reference to its story,
// its texture and its position.
#include "KtHxmExport/host/KeltoProxies.h"
#include "KtHxmExport/model/MasterObject.h"

class CKtChimney : public CKtMasterObject {
public:
    CKtChimney(const IChimney& chimney, XML_DOMDocument* document, XML_DOMElement* parentElement);

    void CreateElement() override;
    int WriteProperties() override;
    void CountObject(CKtProjectStructure& structure) override;
    std::string GetTypeName() const override { return "CKtChimney"; }
    std::string GetDisplayName() const override;

private:
    CHostObject<IChimney> m_chimney;
};
