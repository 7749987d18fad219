#pragma once
// The roofs of a story ("IRoof") with their roof windows ("IRoofWindow"), dormers ("IGaube") and
// roof construction ("IRoofConstruction": settings, faces with their edges, the highest and lowest
// edge point, sides with overhangs and kinks).
#include "KtHxmExport/host/KeltoProxies.h"
#include "KtHxmExport/model/MasterObject.h"

class CKtRoof : public CKtMasterObject {
public:
    CKtRoof(const IRoof& roof, XML_DOMDocument* document, XML_DOMElement* parentElement);

    void CollectChildren(CKtObjectArray& children) override;
    void CreateElement() override;
    int WriteProperties() override;
    void CountObject(CKtProjectStructure& structure) override;
    std::string GetTypeName() const override { return "CKtRoof"; }
    std::string GetDisplayName() const override;

private:
    CHostObject<IRoof> m_roof;
};

class CKtRoofWindow : public CKtMasterObject {
public:
    CKtRoofWindow(const IRoofWindow& window, XML_DOMDocument* document, XML_DOMElement* parentElement);

    void CreateElement() override;
    int WriteProperties() override;
    void CountObject(CKtProjectStructure& structure) override;
    std::string GetTypeName() const override { return "CKtRoofWindow"; }
    std::string GetDisplayName() const override;

private:
    CHostObject<IRoofWindow> m_window;
};

class CKtGaube : public CKtMasterObject {
public:
    CKtGaube(const IGaube& gaube, XML_DOMDocument* document, XML_DOMElement* parentElement);

    void CreateElement() override;
    int WriteProperties() override;
    void CountObject(CKtProjectStructure& structure) override;
    std::string GetTypeName() const override { return "CKtGaube"; }
    std::string GetDisplayName() const override;

private:
    CHostObject<IGaube> m_gaube;
};

class CKtRoofConstruction : public CKtMasterObject {
public:
    CKtRoofConstruction(const IRoofConstruction& construction, XML_DOMDocument* document,
                        XML_DOMElement* parentElement);

    void CreateElement() override;
    int WriteProperties() override;
    void CountObject(CKtProjectStructure& structure) override;
    std::string GetTypeName() const override { return "CKtRoofConstruction"; }

private:
    void WriteFaces(IRoofConstruction& construction);
    void WriteSides(IRoofConstruction& construction);

    CHostObject<IRoofConstruction> m_construction;
};

// The highest and lowest z of the edge points of a roof construction: both start from the first z
// read; without any, both are 0.
class CKtHeightRange {
public:
    void Add(float z);
    float Highest() const { return m_any ? m_highest : 0.0f; }
    float Lowest() const { return m_any ? m_lowest : 0.0f; }

private:
    bool m_any = false;
    float m_highest = 0.0f;
    float m_lowest = 0.0f;
};
