/*
 * Writes a texture's values inside the element of the object that owns it. Owners call
 * WriteTextureProperty, which adds a named property, builds a short-lived CKtTexture below it and
 * has that written as a sub-object.
 */
#include "KtHxmExport/model/Texture.h"

#include "KtHxmExport/ProjectStructure.h"
#include "KtHxmExport/model/RunState.h"

CKtTexture::CKtTexture(const ITexture& texture, XML_DOMDocument* document, XML_DOMElement* parentElement)
    : CKtMasterObject(document, parentElement), m_texture(CopyHostObject(texture))
{
}

void CKtTexture::CreateElement()
{
    if (m_texture)
        CreateObjectElement("ITexture", {});
}

int CKtTexture::WriteProperties()
{
    return WriteCaught(m_texture != nullptr, [this] {
        ITexture& texture = *m_texture;
        namespace m = host::members::ITexture;
        // The name is read first: it also goes into the run's texture files.
        const std::string name = texture.GetName();
        // The members are split into two calls so that "Name" keeps its place between them.
        WriteMembers(texture, {m::Angle, m::Color, m::Height, m::MixColorAndTexture});
        AddProperty("Name", name);
        WriteMembers(texture, {m::UseOriginalSize, m::UseTexture, m::Width, m::xRaport, m::yRaport});
        // Registration comes last, so an exception in an earlier step skips it. Without a run the
        // properties are still written.
        if (CKtRunState* run = GetRunState())
            run->RegisterTextureFile(name);
    });
}

void CKtTexture::CountObject(CKtProjectStructure& structure)
{
    structure.CountTexture();
}

void CKtMasterObject::WriteTextureProperty(const char* name, const ITexture& texture)
{
    if (!texture.IsValid())
        return;
    // The property must be added first: GetCurrentSubElement on the next line supplies the parent
    // for the texture's own element.
    AddProperty(name, {});
    CKtTexture subObject(texture, GetDocument(), GetCurrentSubElement());
    WriteSubObject(subObject);
}
