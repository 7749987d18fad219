#include "KtHxmExport/model/Window.h"

#include "KtHxmExport/ProjectStructure.h"
#include "KtHxmExport/host/HostArrays.h"
#include "KtHxmExport/model/StringTable.h"

#include <algorithm>
#include <optional>

using platform::zip::CZipArchive;
using platform::zip::CZipMemFile;

// ---- CKtWindow ----------------------------------------------------------------------------

CKtWindow::CKtWindow(const IWindow& window, XML_DOMDocument* document, XML_DOMElement* parentElement)
    : CKtWallOpening(document, parentElement), m_window(CopyHostObject(window))
{
}

void CKtWindow::CreateElement()
{
    if (m_window)
        CreateObjectElement("IWindow", FormatInt(m_window->GetID()));
}

int CKtWindow::WriteProperties()
{
    return WriteCaught(m_window != nullptr, [this] {
        IWindow& window = *m_window;
        AddProperty("Area", FormatFloat(window.GetArea()));
        AddProperty("AreaFormula", window.GetAreaFormula());
        AddProperty("Height", FormatFloat(window.GetHeight()));
        AddProperty("LeftHung", FormatBool(window.GetLeftHung()));
        AddProperty("OpensInwards", FormatBool(window.GetOpensInwards()));
        AddProperty("ParapetHeight", FormatFloat(window.GetParapetHeight()));
        AddProperty("Remark", window.GetRemark());
        AddProperty("TextureCount", FormatInt(window.GetTextureCount()));
        AddProperty("Width", FormatFloat(window.GetWidth()));
        AddProperty("ChuteFileName", window.ChuteFileName());
        AddProperty("ChuteLogName", window.ChuteLogName());
        AddProperty("FileName", window.FileName());
        AddProperty("LogName", window.LogName());
        AddProperty("BasementWindow", FormatBool(window.BasementWindow()));
        AddProperty("MacroWindow", FormatBool(window.MacroWindow()));
        const LONG type = window.GetType();
        AddProperty("Type", FormatInt(type));
        COleDispatchDriver* application = GetApplication();
        if (IsDispatchValid(application)) {
            IKelto kelto(application->m_lpDispatch, FALSE);
            AddProperty("Name", kelto.WindowTypeName(type));
        }
        WriteSegment("LeftSegmentReferenceID", "LeftSegmentIsOutside", window.GetLeftSegment());
        WriteSegment("RightSegmentReferenceID", "RightSegmentIsOutside", window.GetRightSegment());
        IWall wall = window.GetWall();
        if (wall.IsValid())
            AddProperty("WallReferenceID", FormatInt(wall.GetID()));
        WriteTextureNames();
        BOOL leftRight = 0;
        BOOL insideOut = 0;
        if (window.GetOrientation(leftRight, insideOut)) {
            AddProperty("LeftRight", FormatBool(leftRight));
            AddProperty("InsideOut", FormatBool(insideOut));
        }
        WriteReveals(window);
        WriteOpeningPosition(window);
        IWindowConstruction construction = window.Construction();
        if (construction.IsValid()) {
            AddProperty("Construction", {});
            CKtWindowConstruction subObject(construction, GetDocument(), GetCurrentSubElement());
            WriteSubObject(subObject);
        }
        std::string name;
        std::string text;
        if (!ReadMacroText(window, name, text))
            name.clear();
        AddProperty("MacroName", name);
    });
}

void CKtWindow::WriteSegment(const char* referenceName, const char* outsideName, IWallSegment segment)
{
    if (!WriteSegmentReference(referenceName, segment))
        return;
    AddProperty(outsideName, FormatBool(segment.IsOutSide()));
}

void CKtWindow::WriteTextureNames()
{
    const LONG count = m_window->GetTextureCount();
    if (count <= 0)
        return;
    AddProperty("TextureNames", {});
    for (LONG index = 0; index < count; ++index) {
        XML_DOMElement* texture = CreateChildElement(GetCurrentSubElement(), "Texture");
        AddPropertyTo(texture, "TextureName", m_window->TextureName(index));
    }
}

bool CKtWindow::ReadMacroText(IWindow window, std::string& name, std::string& text)
{
    if (!window.IsValid() || !window.MacroWindow())
        return false;
    // A text that the host cannot give leaves the window without a macro entry; the window
    // itself is still written.
    std::optional<std::string> macro;
    try {
        macro = host::ReadTextArray(window.MacroText());
    } catch (...) {
        return false;
    }
    text = macro.value_or(std::string());
    name = "MW ID=" + std::to_string(window.GetID());
    return true;
}

bool CKtWindow::SaveMacroFile(IWindow window, CZipArchive& archive, std::vector<std::string>& names)
{
    if (!window.IsValid())
        return false;
    std::string name;
    std::string text;
    if (!ReadMacroText(window, name, text))
        return false;
    if (std::find(names.begin(), names.end(), name) != names.end())
        return false;
    std::replace(text.begin(), text.end(), '#', '\n');
    CZipMemFile file(1024);
    file.Write(text.data(), text.size());
    archive.AddNewFile(file, name + ".kfx", CZipArchive::levelDefault, 7, 0x10000);
    names.push_back(std::move(name));
    return true;
}

void CKtWindow::CountObject(CKtProjectStructure& structure)
{
    structure.CountWindow();
}

std::string CKtWindow::GetDisplayName() const
{
    return ktexport::LoadString(ktexport::IDS_NAME_WINDOW);
}

// ---- CKtWindowConstruction ----------------------------------------------------------------

CKtWindowConstruction::CKtWindowConstruction(const IWindowConstruction& construction, XML_DOMDocument* document,
                                             XML_DOMElement* parentElement)
    : CKtMasterObject(document, parentElement), m_construction(CopyHostObject(construction))
{
}

void CKtWindowConstruction::CreateElement()
{
    if (m_construction)
        CreateObjectElement("IWindowConstruction", {});
}

int CKtWindowConstruction::WriteProperties()
{
    return WriteCaught(m_construction != nullptr, [this] {
        IWindowConstruction& construction = *m_construction;
        AddProperty("AnschlagLinks", FormatDouble(construction.GetAnschlagLinks()));
        AddProperty("AnschlagOben", FormatDouble(construction.GetAnschlagOben()));
        AddProperty("AnschlagRechts", FormatDouble(construction.GetAnschlagRechts()));
        AddProperty("AnschlagTiefe", FormatDouble(construction.GetAnschlagTiefe()));
        AddProperty("AnschlagTyp", FormatInt(construction.GetAnschlagTyp()));
        AddProperty("AnschlagUnten", FormatDouble(construction.GetAnschlagUnten()));
        AddProperty("AnzahlPfosten", FormatInt(construction.GetAnzahlPfosten()));
        AddProperty("AnzahlRiegel", FormatInt(construction.GetAnzahlRiegel()));
        AddProperty("AnzahlSprossenHorizontalBasis", FormatInt(construction.GetAnzahlSprossenHorizontalBasis()));
        AddProperty("AnzahlSprossenHorizontalBruestungsElement", FormatInt(construction.GetAnzahlSprossenHorizontalBruestungsElement()));
        AddProperty("AnzahlSprossenHorizontalOberlicht", FormatInt(construction.GetAnzahlSprossenHorizontalOberlicht()));
        AddProperty("AnzahlSprossenVertikalBasis", FormatInt(construction.GetAnzahlSprossenVertikalBasis()));
        AddProperty("AnzahlSprossenVertikalBruestungsElement", FormatInt(construction.GetAnzahlSprossenVertikalBruestungsElement()));
        AddProperty("AnzahlSprossenVertikalOberlicht", FormatInt(construction.GetAnzahlSprossenVertikalOberlicht()));
        AddProperty("BasisSprossenBreite", FormatDouble(construction.GetBasisSprossenBreite()));
        AddProperty("BasisSprossenDicke", FormatDouble(construction.GetBasisSprossenDicke()));
        AddProperty("Breite", FormatDouble(construction.GetBreite()));
        AddProperty("Bruestungshoehe", FormatDouble(construction.GetBruestungshoehe()));
        AddProperty("BruestungsElementAusgefuellt", FormatBool(construction.GetBruestungsElementAusgefuellt()));
        AddProperty("BruestungsElementSprossenBreite", FormatDouble(construction.GetBruestungsElementSprossenBreite()));
        AddProperty("BruestungsElementSprossenDicke", FormatDouble(construction.GetBruestungsElementSprossenDicke()));
        AddProperty("Hoehe", FormatDouble(construction.GetHoehe()));
        AddProperty("HoeheBruestungsElement", FormatDouble(construction.GetHoeheBruestungsElement()));
        AddProperty("HoeheLinks", FormatDouble(construction.GetHoeheLinks()));
        AddProperty("HoeheOberlicht", FormatDouble(construction.GetHoeheOberlicht()));
        AddProperty("HoeheRechts", FormatDouble(construction.GetHoeheRechts()));
        AddProperty("LinksAngeschlagen", FormatBool(construction.GetLinksAngeschlagen()));
        AddProperty("MitBruestungsElement", FormatBool(construction.GetMitBruestungsElement()));
        AddProperty("MitFensterBank", FormatBool(construction.GetMitFensterBank()));
        AddProperty("MitGehrungLinks", FormatBool(construction.GetMitGehrungLinks()));
        AddProperty("MitGehrungRechts", FormatBool(construction.GetMitGehrungRechts()));
        AddProperty("MitOberlicht", FormatBool(construction.GetMitOberlicht()));
        AddProperty("NachInnenOeffnend", FormatBool(construction.GetNachInnenOeffnend()));
        AddProperty("NurOeffnungErzeugen", FormatBool(construction.GetNurOeffnungErzeugen()));
        AddProperty("OberlichtSprossenBreite", FormatDouble(construction.GetOberlichtSprossenBreite()));
        AddProperty("OberLichtSprossenDicke", FormatDouble(construction.GetOberLichtSprossenDicke()));
        AddProperty("OberlichtTyp", FormatInt(construction.GetOberlichtTyp()));
        AddProperty("PfostenAbstand", FormatDouble(construction.GetPfostenAbstand()));
        AddProperty("PfostenBreite", FormatDouble(construction.GetPfostenBreite()));
        AddProperty("PfostenErsterAbstand", FormatDouble(construction.GetPfostenErsterAbstand()));
        AddProperty("PfostenSymmetrisch", FormatBool(construction.GetPfostenSymmetrisch()));
        AddProperty("RahmenBreite", FormatDouble(construction.GetRahmenBreite()));
        AddProperty("RahmenDicke", FormatDouble(construction.GetRahmenDicke()));
        AddProperty("RiegelAbstand", FormatDouble(construction.GetRiegelAbstand()));
        AddProperty("RiegelBreite", FormatDouble(construction.GetRiegelBreite()));
        AddProperty("RiegelBreiteUnten", FormatDouble(construction.GetRiegelBreiteUnten()));
        AddProperty("RiegelSymmetrisch", FormatBool(construction.GetRiegelSymmetrisch()));
        AddProperty("StichOben", FormatDouble(construction.GetStichOben()));
        AddProperty("StichUnten", FormatDouble(construction.GetStichUnten()));
        AddProperty("UpdateEnable", FormatBool(construction.GetUpdateEnable()));
    });
}
