#pragma once
// The terrains of the project ("ITerrain", sub-terrains nested inside their parent) and its
// geodetic points ("IGlobalGeodeticPoints"), both directly below the root.
#include "KtHxmExport/host/KeltoProxies.h"
#include "KtHxmExport/model/MasterObject.h"
#include "KtHxmExport/model/NestedWalk.h"

class CKtTerrain : public CKtMasterObject {
public:
    // depth: how many terrains hold this one (0 for a terrain of the root); walk: the walk of the
    // terrain that holds it (none for a terrain of the root: it takes the run's, or, outside a
    // run, one of its own).
    CKtTerrain(const ITerrain& terrain, XML_DOMDocument* document, XML_DOMElement* parentElement, int depth = 0,
               CKtNestedWalk* walk = nullptr);

    // The sub-terrains that the walk takes.
    void CollectChildren(CKtObjectArray& children) override;
    void ClearChildren() override;
    void CreateElement() override;
    int WriteProperties() override;
    void CountObject(CKtProjectStructure& structure) override;
    std::string GetTypeName() const override { return "CKtTerrain"; }
    std::string GetDisplayName() const override;

private:
    CHostObject<ITerrain> m_terrain;
    CKtNestingPlace m_place;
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
