/*
 * Writes a dwelling as its plain members followed by three lists that point to buildings, stories
 * and rooms by ID instead of nesting them.
 */
#include "KtHxmExport/model/Dwelling.h"

#include "KtHxmExport/ProjectStructure.h"
#include "KtHxmExport/model/StringTable.h"

CKtDwelling::CKtDwelling(const IDwelling& dwelling, XML_DOMDocument* document, XML_DOMElement* parentElement)
    : CKtMasterObject(document, parentElement), m_dwelling(CopyHostObject(dwelling))
{
}

void CKtDwelling::CreateElement()
{
    if (m_dwelling)
        CreateObjectElement("IDwelling", {});
}

template <typename T, typename GetId>
void CKtDwelling::WriteReferenceList(CHostCollection<T> items, const char* listName, const char* entryName,
                                     const char* idName, GetId getId)
{
    // No collection gives no list element, while an empty collection gives an empty one.
    if (!items.IsValid())
        return;
    // Opens the group that GetCurrentSubElement returns for the entries below. Nothing in the loop
    // may call AddProperty with an empty value, or later entries would land in another group.
    AddProperty(listName, {});
    items.ForEach([&](T& item) {
        XML_DOMElement* entry = CreateChildElement(GetCurrentSubElement(), entryName);
        // A room with ID 12 ends up as RoomReferenceIDs, RoomReference, RoomReferenceID with the
        // text 12, from outside to inside.
        AddPropertyTo(entry, idName, FormatInt(getId(item)));
    });
}

int CKtDwelling::WriteProperties()
{
    return WriteCaught(m_dwelling != nullptr, [this] {
        IDwelling& dwelling = *m_dwelling;
        namespace m = host::members::IDwelling;
        WriteMembers(dwelling, {m::Name, m::NotAssigned, m::Remark});
        WriteReferenceList(dwelling.GetBuildings(), "BuildingReferenceIDs", "BuildingReference",
                           "BuildingReferenceID", [](IBuilding& building) { return building.GetID(); });
        WriteReferenceList(dwelling.GetStories(), "StoryReferenceIDs", "StoryReference", "StoryReferenceID",
                           [](IStory& story) { return story.GetID(); });
        WriteReferenceList(dwelling.GetRooms(), "RoomReferenceIDs", "RoomReference", "RoomReferenceID",
                           [](IRoom& room) { return room.GetID(); });
    });
}

void CKtDwelling::CountObject(CKtProjectStructure& structure)
{
    structure.CountDwelling();
}

std::string CKtDwelling::GetDisplayName() const
{
    return ktexport::LoadString(ktexport::IDS_NAME_DWELLING);
}
