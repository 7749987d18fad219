/*
 * Turns a host support or beam into an XML element holding its ID, simple members, story
 * reference, textures and position. Both classes take the same path: the constructor puts the host
 * object into a holder, CreateElement makes the element, and WriteProperties adds the values
 * through WriteCaught. The holder is tested before use, and without an object no element is made.
 * Counting goes to the project structure through CountObject, apart from the writing.
 */
#include "KtHxmExport/model/Support.h"

#include "KtHxmExport/ProjectStructure.h"
#include "KtHxmExport/model/StringTable.h"

// ---- CKtSupport ---------------------------------------------------------------------------

CKtSupport::CKtSupport(const ISupport& support, XML_DOMDocument* document, XML_DOMElement* parentElement)
    : CKtMasterObject(document, parentElement), m_support(CopyHostObject(support))
{
}

void CKtSupport::CreateElement()
{
    if (m_support)
        CreateObjectElement("ISupport", FormatInt(m_support->GetID()));
}

int CKtSupport::WriteProperties()
{
    // The lambda dereferences m_support without a test of its own, so the flag passed first has to
    // tell WriteCaught whether an object is held.
    return WriteCaught(m_support != nullptr, [this] {
        ISupport& support = *m_support;
        namespace m = host::members::ISupport;
        WriteMembers(support, {m::Angle, m::Height, m::Remark, m::Thickness, m::ToCeiling, m::Type, m::Width});
        // The story is written as a reference by ID, not as a nested element. Without a valid
        // story the property is left out.
        IStory story = support.GetStory();
        if (story.IsValid())
            AddProperty("StoryReferenceID", FormatInt(story.GetID()));
        WriteTextureProperty("Texture", support.GetTexture());
        // The zeros are just starting values. When GetPosition returns false nothing is written,
        // so a missing position is not mistaken for the point (0, 0).
        float x = 0.0f;
        float y = 0.0f;
        if (support.GetPosition(x, y))
            WritePosition(x, y);
    });
}

void CKtSupport::CountObject(CKtProjectStructure& structure)
{
    structure.CountSupport();
}

std::string CKtSupport::GetDisplayName() const
{
    return ktexport::LoadString(ktexport::IDS_NAME_SUPPORT);
}

// ---- CKtUnterUeberzug ---------------------------------------------------------------------

CKtUnterUeberzug::CKtUnterUeberzug(const IUnterUeberZug& beam, XML_DOMDocument* document,
                                   XML_DOMElement* parentElement)
    : CKtMasterObject(document, parentElement), m_beam(CopyHostObject(beam))
{
}

void CKtUnterUeberzug::CreateElement()
{
    if (m_beam)
        CreateObjectElement("IUnterUeberZug", FormatInt(m_beam->GetID()));
}

int CKtUnterUeberzug::WriteProperties()
{
    return WriteCaught(m_beam != nullptr, [this] {
        IUnterUeberZug& beam = *m_beam;
        namespace m = host::members::IUnterUeberZug;
        // The call order below is the order of the properties. The side colours are passed one at
        // a time so that each stands directly before the line value of its side.
        WriteMembers(beam, {m::Height, m::Lenght, m::Schraffur, m::SchraffurFarbe});
        // Each side's colour name is written twice, from the colour and then from the line value.
        WriteMembers(beam, {m::Seg1LinienFarbe});
        AddProperty("Seg1LinienFarbe", FormatInt(beam.GetSeg1LinienWert()));
        WriteMembers(beam, {m::Seg2LinienFarbe});
        AddProperty("Seg2LinienFarbe", FormatInt(beam.GetSeg2LinienWert()));
        WriteMembers(beam, {m::Seg3LinienFarbe});
        AddProperty("Seg3LinienFarbe", FormatInt(beam.GetSeg3LinienWert()));
        WriteMembers(beam, {m::Seg4LinienFarbe});
        AddProperty("Seg4LinienFarbe", FormatInt(beam.GetSeg4LinienWert()));
        WriteMembers(beam, {m::Thickness, m::Ueberzug});
        IStory story = beam.GetStory();
        if (story.IsValid())
            AddProperty("StoryReferenceID", FormatInt(story.GetID()));
        // WriteTextureProperty skips an invalid texture, so a beam can end up with fewer than five
        // texture entries.
        WriteTextureProperty("DeckelTexture", beam.GetDeckelTexture());
        WriteTextureProperty("Seg1LinienTextur", beam.GetSeg1LinienTextur());
        WriteTextureProperty("Seg2LinienTextur", beam.GetSeg2LinienTextur());
        WriteTextureProperty("Seg3LinienTextur", beam.GetSeg3LinienTextur());
        WriteTextureProperty("Seg4LinienTextur", beam.GetSeg4LinienTextur());
        // GetPosition fills eight numbers, twice as many as for a wall, and they are passed on in
        // the same order. If it returns false, no corner is written.
        float corners[8] = {};
        if (beam.GetPosition(corners[0], corners[1], corners[2], corners[3], corners[4], corners[5], corners[6],
                             corners[7]))
            WriteCornerPositions({corners[0], corners[1], corners[2], corners[3], corners[4], corners[5],
                                  corners[6], corners[7]});
    });
}

void CKtUnterUeberzug::CountObject(CKtProjectStructure& structure)
{
    structure.CountUnterUeberzug();
}
