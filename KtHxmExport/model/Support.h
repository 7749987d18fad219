#pragma once
// The supports ("ISupport") and the downstand and upstand beams ("IUnterUeberZug") of a story.
#include "KtHxmExport/host/KeltoProxies.h"
#include "KtHxmExport/model/MasterObject.h"

class CKtSupport : public CKtMasterObject {
public:
    CKtSupport(const ISupport& support, XML_DOMDocument* document, XML_DOMElement* parentElement);

    void CreateElement() override;
    int WriteProperties() override;
    void CountObject(CKtProjectStructure& structure) override;
    std::string GetTypeName() const override { return "CKtSupport"; }
    std::string GetDisplayName() const override;

private:
    CHostObject<ISupport> m_support;
};

// A beam has no display name, so the export log has no line for it; it is counted all the same.
class CKtUnterUeberzug : public CKtMasterObject {
public:
    CKtUnterUeberzug(const IUnterUeberZug& beam, XML_DOMDocument* document, XML_DOMElement* parentElement);

    void CreateElement() override;
    int WriteProperties() override;
    void CountObject(CKtProjectStructure& structure) override;

private:
    CHostObject<IUnterUeberZug> m_beam;
};
