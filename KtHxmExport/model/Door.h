#pragma once
// The openings of a wall: doors ("IDoor") and wall openings ("IHole"), and the base they share
// with the windows: the writers of the reveal polygons with their depths and of the position.
#include "KtHxmExport/host/KeltoProxies.h"
#include "KtHxmExport/model/MasterObject.h"

class CKtWallOpening : public CKtMasterObject {
protected:
    using CKtMasterObject::CKtMasterObject;

    // The host's reveal method: when it answers true, "LeftPolygon" and "RightPolygon" (each
    // only when the host gives that polygon) with their points, then "LeftDepth", "RightDepth".
    template <typename Host>
    void WriteReveals(Host& host)
    {
        CHostCollection<IPoint2D> left;
        CHostCollection<IPoint2D> right;
        float leftDepth = 0.0f;
        float rightDepth = 0.0f;
        if (host.GetPolygons(left, right, leftDepth, rightDepth))
            WriteRevealPolygons(left, right, leftDepth, rightDepth);
    }

    // The host's position method: when it answers true, "PosX" and "PosY".
    template <typename Host>
    void WriteOpeningPosition(Host& host)
    {
        float x = 0.0f;
        float y = 0.0f;
        if (host.GetPosition(x, y))
            WritePosition(x, y);
    }

    // "LeftSegmentReferenceID" or "RightSegmentReferenceID" when the segment holds an interface;
    // whether it did.
    bool WriteSegmentReference(const char* name, IWallSegment& segment);

private:
    void WriteRevealPolygons(CHostCollection<IPoint2D>& left, CHostCollection<IPoint2D>& right, float leftDepth,
                             float rightDepth);
};

class CKtDoor : public CKtWallOpening {
public:
    CKtDoor(const IDoor& door, XML_DOMDocument* document, XML_DOMElement* parentElement);

    void CreateElement() override;
    int WriteProperties() override;
    void CountObject(CKtProjectStructure& structure) override;
    std::string GetTypeName() const override { return "CKtDoor"; }
    std::string GetDisplayName() const override;

private:
    void WriteCorrectedSense();
    void WriteExtendedData();

    CHostObject<IDoor> m_door;
};

class CKtHole : public CKtWallOpening {
public:
    CKtHole(const IHole& hole, XML_DOMDocument* document, XML_DOMElement* parentElement);

    void CreateElement() override;
    int WriteProperties() override;
    void CountObject(CKtProjectStructure& structure) override;
    std::string GetTypeName() const override { return "CKtHole"; }
    std::string GetDisplayName() const override;

private:
    CHostObject<IHole> m_hole;
};
