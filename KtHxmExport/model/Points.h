#pragma once
// The geometric building blocks of the document: a 2D point ("IPoint2D", from a host point or
// from two coordinates), a polygon with holes ("IPoly2DWithHoles") and a contour of a story
// ("IContur": inner or outer, its room and the references of its wall segments). Points and
// polygons with holes are sub-objects only, written in place inside their owner's element.
#include "KtHxmExport/host/KeltoProxies.h"
#include "KtHxmExport/model/MasterObject.h"

class CKtPoint2D : public CKtMasterObject {
public:
    CKtPoint2D(float x, float y, XML_DOMDocument* document, XML_DOMElement* parentElement);
    CKtPoint2D(const IPoint2D& point, XML_DOMDocument* document, XML_DOMElement* parentElement);

    void CollectChildren(CKtObjectArray& children) override;
    void CreateElement() override;
    int WriteProperties() override;
    void CountObject(CKtProjectStructure& structure) override;
    std::string GetTypeName() const override { return "CKtPoint2D"; }

private:
    CHostObject<IPoint2D> m_point;
    bool m_fromHost = false;
    float m_x = 0.0f;
    float m_y = 0.0f;
};

class CKtPoly2DWithHoles : public CKtMasterObject {
public:
    CKtPoly2DWithHoles(const IPoly2DWithHoles& polygon, XML_DOMDocument* document, XML_DOMElement* parentElement);

    void CollectChildren(CKtObjectArray& children) override;
    void CreateElement() override;
    int WriteProperties() override;
    void CountObject(CKtProjectStructure& structure) override;
    std::string GetTypeName() const override { return "CKtPoly2DWithHoles"; }

private:
    CHostObject<IPoly2DWithHoles> m_polygon;
};

class CKtContur : public CKtMasterObject {
public:
    CKtContur(const IContur& contur, XML_DOMDocument* document, XML_DOMElement* parentElement);

    void CreateElement() override;
    int WriteProperties() override;
    void CountObject(CKtProjectStructure& structure) override;
    std::string GetTypeName() const override { return "CKtContur"; }

private:
    CHostObject<IContur> m_contur;
};
