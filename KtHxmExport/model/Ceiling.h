#pragma once
// The ceilings of a story: a modelled ceiling ("ICeiling") with its openings, a slab that the host
// generates from an outer contour of the story ("IAutoCeiling") with the story's openings that
// overlap it, and the opening itself ("ICeilingOpening", or "IAutoCeilingOpening" under a slab).
#include "KtHxmExport/host/KeltoProxies.h"
#include "KtHxmExport/model/MasterObject.h"
#include "KtHxmExport/polygon/PolygonLibrary.h"

#include <vector>

class CKtCeiling : public CKtMasterObject {
public:
    CKtCeiling(const ICeiling& ceiling, XML_DOMDocument* document, XML_DOMElement* parentElement);

    void CollectChildren(CKtObjectArray& children) override;
    void CreateElement() override;
    int WriteProperties() override;
    void CountObject(CKtProjectStructure& structure) override;
    std::string GetTypeName() const override { return "CKtCeiling"; }
    std::string GetDisplayName() const override;

private:
    CHostObject<ICeiling> m_ceiling;
};

class CKtAutoCeiling : public CKtMasterObject {
public:
    CKtAutoCeiling(const IContur& contur, XML_DOMDocument* document, XML_DOMElement* parentElement);

    void CollectChildren(CKtObjectArray& children) override;
    void CreateElement() override;
    int WriteProperties() override;
    void CountObject(CKtProjectStructure& structure) override;
    std::string GetTypeName() const override { return "CKtAutoCeiling"; }
    std::string GetDisplayName() const override;

private:
    CHostObject<IContur> m_contur;
};

class CKtCeilingOpening : public CKtMasterObject {
public:
    CKtCeilingOpening(const IAutoCeilingOpening& opening, XML_DOMDocument* document, XML_DOMElement* parentElement,
                      int automatic);

    void CreateElement() override;
    int WriteProperties() override;
    void CountObject(CKtProjectStructure& structure) override;
    std::string GetTypeName() const override { return "CKtCeilingOpening"; }
    std::string GetDisplayName() const override;

private:
    CHostObject<IAutoCeilingOpening> m_opening;
    int m_automatic = 0;
};

// Whether two closed outlines (each given by its corners, not closed) share an area: their
// intersection has at least one contour. False when either has fewer than 3 corners.
bool PolygonsOverlap(const std::vector<PolyPoint>& first, const std::vector<PolyPoint>& second);
