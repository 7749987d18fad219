/*
 * Declares model objects that each wrap one host object and write it as one XML element. The
 * constructor takes the document and the parent element, CreateElement makes the element, and
 * WriteProperties fills it, so they are needed in that order.
 */
#pragma once
// The stairs of a story: staircases ("IStairCase", with their spiral construction
// "IPolygonWendelConstruction" inside) and landings ("IPlatform", with their outlines).
#include "KtHxmExport/host/KeltoProxies.h"
#include "KtHxmExport/model/MasterObject.h"

class CKtStairCase : public CKtMasterObject {
public:
    CKtStairCase(const IStairCase& stairCase, XML_DOMDocument* document, XML_DOMElement* parentElement);

    // Of the three classes here this is the only one that overrides the collecting of children.
    void CollectChildren(CKtObjectArray& children) override;
    void CreateElement() override;
    int WriteProperties() override;
    void CountObject(CKtProjectStructure& structure) override;
    std::string GetTypeName() const override { return "CKtStairCase"; }
    std::string GetDisplayName() const override;

private:
    // Can be null, which CreateElement and WriteProperties test before they use it.
    CHostObject<IStairCase> m_stairCase;
};

class CKtPlatform : public CKtMasterObject {
public:
    CKtPlatform(const IPlatform& platform, XML_DOMDocument* document, XML_DOMElement* parentElement);

    void CreateElement() override;
    int WriteProperties() override;
    void CountObject(CKtProjectStructure& structure) override;
    std::string GetTypeName() const override { return "CKtPlatform"; }
    std::string GetDisplayName() const override;

private:
    // Holds the landing's host object; as in the staircase, null means that no element is made.
    CHostObject<IPlatform> m_platform;
};

// Written only by its staircase, directly inside the staircase's element.
class CKtPolygonWendelConstruction : public CKtMasterObject {
public:
    CKtPolygonWendelConstruction(const IPolygonWendelConstruction& construction, XML_DOMDocument* document,
                                 XML_DOMElement* parentElement);

    void CreateElement() override;
    int WriteProperties() override;
    void CountObject(CKtProjectStructure& structure) override;
    // There is no GetDisplayName override beside this one, so the base class decides the display
    // name.
    std::string GetTypeName() const override { return "CKtPolygonWendelConstruction"; }

private:
    CHostObject<IPolygonWendelConstruction> m_construction;
};
