#include "KtHxmExport/model/Chimney.h"

#include "KtHxmExport/ProjectStructure.h"
#include "KtHxmExport/model/StringTable.h"

CKtChimney::CKtChimney(const IChimney& chimney, XML_DOMDocument* document, XML_DOMElement* parentElement)
    : CKtMasterObject(document, parentElement), m_chimney(CopyHostObject(chimney))
{
}

void CKtChimney::CreateElement()
{
    if (m_chimney)
        CreateObjectElement("IChimney", FormatInt(m_chimney->GetID()));
}

int CKtChimney::WriteProperties()
{
    return WriteCaught(m_chimney != nullptr, [this] {
        IChimney& chimney = *m_chimney;
        AddProperty("Angle", FormatFloat(chimney.GetAngle()));
        AddProperty("Height", FormatFloat(chimney.GetHeight()));
        AddProperty("Remark", chimney.GetRemark());
        AddProperty("Thickness", FormatFloat(chimney.GetThickness()));
        AddProperty("ToCeiling", FormatBool(chimney.GetToCeiling()));
        AddProperty("Type", FormatInt(chimney.GetType()));
        AddProperty("Width", FormatFloat(chimney.GetWidth()));
        IStory story = chimney.GetStory();
        if (story.IsValid())
            AddProperty("StoryReferenceID", FormatInt(story.GetID()));
        WriteTextureProperty("Texture", chimney.GetTexture());
        float x = 0.0f;
        float y = 0.0f;
        if (chimney.GetPosition(x, y))
            WritePosition(x, y);
    });
}

void CKtChimney::CountObject(CKtProjectStructure& structure)
{
    structure.CountChimney();
}

std::string CKtChimney::GetDisplayName() const
{
    return ktexport::LoadString(ktexport::IDS_NAME_CHIMNEY);
}
