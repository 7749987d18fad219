#include "KtHxmExport/model/Story.h"

#include "KtHxmExport/ProjectStructure.h"
#include "KtHxmExport/model/Chimney.h"
#include "KtHxmExport/model/StringTable.h"

CKtStory::CKtStory(const IStory& story, XML_DOMDocument* document, XML_DOMElement* parentElement)
    : CKtMasterObject(document, parentElement), m_story(CopyHostObject(story))
{
}

void CKtStory::CreateElement()
{
    if (m_story)
        CreateObjectElement("IStory", FormatInt(m_story->GetID()));
}

int CKtStory::WriteProperties()
{
    return WriteCaught(m_story != nullptr, [this] {
        IStory& story = *m_story;
        AddProperty("BaseHeight", FormatFloat(story.GetBaseHeight()));
        AddProperty("BruttoGeschossflaeche", FormatFloat(story.GetBruttoGeschossflaeche()));
        AddProperty("BruttoGeschossflaechenformel", story.GetBruttoGeschossflaechenformel());
        AddProperty("BruttoRauminhalt", FormatFloat(story.GetBruttoRauminhalt()));
        AddProperty("BruttoRaumsinhaltsFormel", story.GetBruttoRaumsinhaltsFormel());
        AddProperty("DistanceStoryBelow", FormatFloat(story.GetDistanceStoryBelow()));
        AddProperty("FussbodenDicke", FormatFloat(story.GetFussbodenDicke()));
        AddProperty("LichteHoehe", FormatFloat(story.GetLichteHoehe()));
        AddProperty("Name", story.GetName());
        AddProperty("PlasterName", story.GetPlasterName());
        AddProperty("PlasterThickness", FormatFloat(story.GetPlasterThickness()));
        AddProperty("Remark", story.GetRemark());
        AddProperty("Rohdecke", FormatFloat(story.GetRohdecke()));
        AddProperty("Unterbau", FormatFloat(story.GetUnterbau()));
        AddProperty("Type", FormatInt(story.Type()));
        IBuilding building = story.GetBuilding();
        if (building.IsValid())
            AddProperty("BuildingReferenceID", FormatInt(building.GetID()));
        AddObjectReferenceList(story.Objects());
    });
}

void CKtStory::CollectChildren(CKtObjectArray& children)
{
    if (m_story) {
        // Walk order of a story's children: rooms, roofs, walls, supports, beams, ceilings,
        // generated ceiling slabs, landings, chimneys, virtual walls, staircases, contours, 3D
        // objects, dimension lines, labelings, section cuts, plan drawing objects. Each kind is
        // made here once its model class exists.
        m_story->GetChimneys().ForEach([this](IChimney& chimney) {
            AddChild(std::make_unique<CKtChimney>(chimney, GetDocument(), GetOwnElement()));
        });
    }
    CopyChildren(children);
}

void CKtStory::CountObject(CKtProjectStructure& structure)
{
    structure.CountStory();
}

std::string CKtStory::GetDisplayName() const
{
    return ktexport::LoadString(ktexport::IDS_NAME_STORY);
}
