#pragma once
// The walls of a story ("IWall", with its doors, windows, openings, segments and, from host 8.0
// on, its layers as children) and the virtual walls ("IVirtualWall"). A wall derives from the
// host and from its story's lists whether it is an outer wall, whether its ends are exchanged,
// its first inner and outer texture, whether it is a dormer wall and whether it is cut away.
#include "KtHxmExport/host/KeltoProxies.h"
#include "KtHxmExport/model/MasterObject.h"

class CKtStory;

class CKtWall : public CKtMasterObject {
public:
    // The story made the wall and outlives it; it is kept in the context field.
    CKtWall(const IWall& wall, XML_DOMDocument* document, XML_DOMElement* parentElement, const CKtStory* story);

    void CollectChildren(CKtObjectArray& children) override;
    void CreateElement() override;
    int WriteProperties() override;
    void CountObject(CKtProjectStructure& structure) override;
    std::string GetTypeName() const override { return "CKtWall"; }
    std::string GetDisplayName() const override;

private:
    // What the wall's segments say, read once per WriteProperties.
    struct SegmentInfo {
        IWallSegment segment;
        LONG id = 0;
        LONG side = 0;
    };
    struct OuterFlags {
        bool outer = false;
        bool exchanged = false;
    };

    const CKtStory* GetStory() const;
    std::vector<SegmentInfo> ReadSegments();
    OuterFlags CheckOuterWall(const std::vector<SegmentInfo>& segments) const;
    void FindSideTextures(std::vector<SegmentInfo>& segments, bool exchanged);
    bool IsGaubeWall();
    bool IsCompletelyCutAway(std::vector<SegmentInfo>& segments);

    CHostObject<IWall> m_wall;
};

class CKtVirtualWall : public CKtMasterObject {
public:
    CKtVirtualWall(const IVirtualWall& wall, XML_DOMDocument* document, XML_DOMElement* parentElement);

    void CreateElement() override;
    int WriteProperties() override;
    void CountObject(CKtProjectStructure& structure) override;
    std::string GetTypeName() const override { return "CKtVirtualWall"; }

private:
    CHostObject<IVirtualWall> m_wall;
};
