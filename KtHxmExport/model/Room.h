#pragma once
// The model class of a room: "IRoom" with its areas and formulas, the DIN 277 area of hosts from
// 7.0 on, its centre, hatch and textures, the references to its story, roof areas, supports and
// 3D objects, and its label font.
#include "KtHxmExport/host/KeltoProxies.h"
#include "KtHxmExport/model/MasterObject.h"

#include <optional>
#include <utility>

class CKtRoom : public CKtMasterObject {
public:
    CKtRoom(const IRoom& room, XML_DOMDocument* document, XML_DOMElement* parentElement);

    void CollectChildren(CKtObjectArray& children) override;
    void CreateElement() override;
    int WriteProperties() override;
    void CountObject(CKtProjectStructure& structure) override;
    std::string GetTypeName() const override { return "CKtRoom"; }
    std::string GetDisplayName() const override;

    // The centre of the room: the mean of the start points of the wall segments of its first
    // inner contour that names this room, over the segments whose position the host gives.
    // Nothing when no such position is read, no contour matches or a host call fails.
    std::optional<std::pair<float, float>> ComputeCentre();

private:
    CHostObject<IRoom> m_room;
};
