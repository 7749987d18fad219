/*
 * Writes a building and builds the level below it. CollectChildren wraps each story of the host in
 * a CKtStory, placed under the building's own element and given the shared story index, which is
 * only passed through here.
 */
#include "KtHxmExport/model/Building.h"

#include "KtHxmExport/ProjectStructure.h"
#include "KtHxmExport/model/Story.h"
#include "KtHxmExport/model/StringTable.h"

CKtBuilding::CKtBuilding(const IBuilding& building, XML_DOMDocument* document, XML_DOMElement* parentElement,
                         CKtStoryItems* storyItems)
    : CKtMasterObject(document, parentElement), m_building(CopyHostObject(building)), m_storyItems(storyItems)
{
}

void CKtBuilding::CreateElement()
{
    if (m_building)
        CreateObjectElement("IBuilding", FormatInt(m_building->GetID()));
}

int CKtBuilding::WriteProperties()
{
    return WriteCaught(m_building != nullptr, [this] {
        IBuilding& building = *m_building;
        namespace m = host::members::IBuilding;
        WriteMembers(building, {m::Area, m::Name, m::Remark, m::Rotation, m::Volume});
        // Only references to the 3D objects are written here; they do not become children.
        AddObjectReferenceList(building.Objects());
    });
}

void CKtBuilding::CollectChildren(CKtObjectArray& children)
{
    if (m_building) {
        m_building->GetStories().ForEach([this](IStory& story) {
            AddChild(std::make_unique<CKtStory>(story, GetDocument(), GetOwnElement(), m_storyItems));
        });
    }
    // Runs without a host object too, so the caller's array is handled the same way in both cases.
    CopyChildren(children);
}

void CKtBuilding::CountObject(CKtProjectStructure& structure)
{
    structure.CountBuilding();
}

std::string CKtBuilding::GetDisplayName() const
{
    return ktexport::LoadString(ktexport::IDS_NAME_BUILDING);
}
