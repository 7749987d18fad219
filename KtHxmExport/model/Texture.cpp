#include "KtHxmExport/model/Texture.h"

#include "KtHxmExport/ProjectStructure.h"

namespace {

std::set<std::string>& TextureFiles()
{
    static std::set<std::string> files;
    return files;
}

} // namespace

void RegisterTextureFile(const std::string& name)
{
    if (name.size() > 1)
        TextureFiles().insert(name);
}

void ClearTextureFiles()
{
    TextureFiles().clear();
}

const std::set<std::string>& GetTextureFiles()
{
    return TextureFiles();
}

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
        const std::string name = texture.GetName();
        AddProperty("Angle", FormatFloat(texture.GetAngle()));
        AddProperty("Color", FormatInt(texture.GetColor()));
        AddProperty("Height", FormatFloat(texture.GetHeight()));
        AddProperty("MixColorAndTexture", FormatBool(texture.GetMixColorAndTexture()));
        AddProperty("Name", name);
        AddProperty("UseOriginalSize", FormatBool(texture.GetUseOriginalSize()));
        AddProperty("UseTexture", FormatBool(texture.GetUseTexture()));
        AddProperty("Width", FormatFloat(texture.GetWidth()));
        AddProperty("xRaport", FormatFloat(texture.GetxRaport()));
        AddProperty("yRaport", FormatFloat(texture.GetyRaport()));
        RegisterTextureFile(name);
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
    AddProperty(name, {});
    CKtTexture subObject(texture, GetDocument(), GetCurrentSubElement());
    WriteSubObject(subObject);
}
