/*
 * Writes a chimney as a single element without children of its own. Values that can be read by
 * member go first, then the story reference, texture and position, which need their own calls.
 */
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
        namespace m = host::members::IChimney;
        WriteMembers(chimney, {m::Angle, m::Height, m::Remark, m::Thickness, m::ToCeiling, m::Type, m::Width});
        IStory story = chimney.GetStory();
        // A chimney without a valid story gets no reference at all, rather than an ID read from an
        // invalid object.
        if (story.IsValid())
            AddProperty("StoryReferenceID", FormatInt(story.GetID()));
        WriteTextureProperty("Texture", chimney.GetTexture());
        float x = 0.0f;
        float y = 0.0f;
        // If the host gives no position, none is written, so the initial 0, 0 cannot pass for a
        // real one.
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
