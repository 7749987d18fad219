#pragma once
// The model class of the host's active project: "IProject" (no "ID") with its settings.
#include "KtHxmExport/host/KeltoProxies.h"
#include "KtHxmExport/model/MasterObject.h"

class CKtProject : public CKtMasterObject {
public:
    CKtProject(const IProject& project, XML_DOMDocument* document, XML_DOMElement* parentElement);

    void CreateElement() override;
    int WriteProperties() override;
    std::string GetTypeName() const override { return "CKtProject"; }

private:
    CHostObject<IProject> m_project;
};
