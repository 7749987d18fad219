/*
 * Declares two leaf objects of the export tree: neither overrides CollectChildren, so they add no
 * children of their own. The constructor takes the host object by const reference and the class
 * keeps its own holder for it, which the other methods read.
 */
#pragma once
// The section cuts ("ICut") and dimension lines ("IDimension") of the project, written under the
// story they name.
#include "KtHxmExport/host/KeltoProxies.h"
#include "KtHxmExport/model/MasterObject.h"

class CKtCut : public CKtMasterObject {
public:
    CKtCut(const ICut& cut, XML_DOMDocument* document, XML_DOMElement* parentElement);

    void CreateElement() override;
    int WriteProperties() override;
    void CountObject(CKtProjectStructure& structure) override;
    std::string GetTypeName() const override { return "CKtCut"; }
    std::string GetDisplayName() const override;

private:
    // May be empty: CreateElement and WriteProperties test it before use.
    CHostObject<ICut> m_cut;
};

class CKtDimension : public CKtMasterObject {
public:
    CKtDimension(const IDimension& dimension, XML_DOMDocument* document, XML_DOMElement* parentElement);

    void CreateElement() override;
    int WriteProperties() override;
    void CountObject(CKtProjectStructure& structure) override;
    std::string GetTypeName() const override { return "CKtDimension"; }
    std::string GetDisplayName() const override;

private:
    CHostObject<IDimension> m_dimension;
};
