#pragma once
// The terrains of the project ("ITerrain", sub-terrains nested inside their parent) and its
// geodetic points ("IGlobalGeodeticPoints"), both directly below the root.
#include "KtHxmExport/host/KeltoProxies.h"
#include "KtHxmExport/model/MasterObject.h"

class CKtTerrain : public CKtMasterObject {
public:
    // depth: how many terrains hold this one (0 for a terrain of the root).
    CKtTerrain(const ITerrain& terrain, XML_DOMDocument* document, XML_DOMElement* parentElement, int depth = 0);

    void CollectChildren(CKtObjectArray& children) override;
    void CreateElement() override;
    int WriteProperties() override;
    void CountObject(CKtProjectStructure& structure) override;
    std::string GetTypeName() const override { return "CKtTerrain"; }
    std::string GetDisplayName() const override;

private:
    CHostObject<ITerrain> m_terrain;
    int m_depth = 0;
};

class CKtGlobalGeodeticPoints : public CKtMasterObject {
public:
    CKtGlobalGeodeticPoints(const IKelto& application, XML_DOMDocument* document, XML_DOMElement* parentElement);

    void CollectChildren(CKtObjectArray& children) override;
    void CreateElement() override;
    int WriteProperties() override;
    void CountObject(CKtProjectStructure& structure) override;
    std::string GetTypeName() const override { return "CKtGlobalGeodeticPoints"; }
    std::string GetDisplayName() const override;

private:
    CHostObject<IKelto> m_application;
};
