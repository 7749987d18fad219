/*
 * Declares three export classes that each keep a host object in a holder and override the steps of
 * CKtMasterObject they need. CKtWall creates segments and layers, and CKtWallSegment creates the
 * lambda values.
 */
#pragma once
// The parts of a wall: its segments ("IWallSegment", each with its lambda values as children),
// the lambda values ("ILambdaH") and, from host version 8.0 on, the wall's layers ("IWallLayer").
#include "KtHxmExport/host/KeltoProxies.h"
#include "KtHxmExport/model/MasterObject.h"

class CKtWallSegment : public CKtMasterObject {
public:
    CKtWallSegment(const IWallSegment& segment, XML_DOMDocument* document, XML_DOMElement* parentElement);

    void CollectChildren(CKtObjectArray& children) override;
    void CreateElement() override;
    int WriteProperties() override;
    void CountObject(CKtProjectStructure& structure) override;
    std::string GetTypeName() const override { return "CKtWallSegment"; }

private:
    // Filled once in the constructor and tested for null before each use.
    CHostObject<IWallSegment> m_segment;
};

// Has no CollectChildren, CountObject or GetDisplayName of its own, so the base class versions
// apply to lambda values.
class CKtLambdaH : public CKtMasterObject {
public:
    CKtLambdaH(const ILambdaH& lambda, XML_DOMDocument* document, XML_DOMElement* parentElement);

    void CreateElement() override;
    int WriteProperties() override;
    std::string GetTypeName() const override { return "CKtLambdaH"; }

private:
    CHostObject<ILambdaH> m_lambda;
};

class CKtWallLayer : public CKtMasterObject {
public:
    // The context goes unchanged into the base class field m_context, which CKtWall uses for its
    // story pointer; a layer gets 0 from its wall.
    CKtWallLayer(const IWallLayer& layer, XML_DOMDocument* document, XML_DOMElement* parentElement, intptr_t context);

    void CollectChildren(CKtObjectArray& children) override;
    void CreateElement() override;
    int WriteProperties() override;
    void CountObject(CKtProjectStructure& structure) override;
    std::string GetTypeName() const override { return "CKtWallLayer"; }
    std::string GetDisplayName() const override;

private:
    CHostObject<IWallLayer> m_layer;
};
