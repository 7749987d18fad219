/*
 * Writes a host window and its construction data as XML elements, and stores a macro window's text
 * in a zip archive. Each of the two classes keeps its own copy of the host object, makes its
 * element in CreateElement and fills it in WriteProperties. The window writes its construction as
 * a sub-object below its own properties. The macro text takes a separate path: one read routine
 * serves both the "MacroName" property and the archive entry, so the two agree on the name. The
 * caller holds the set of names already stored and passes it to each save.
 */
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
    // With no host object no element is made. The ID becomes the text that goes with the element.
    if (m_window)
        CreateObjectElement("IWindow", FormatInt(m_window->GetID()));
}

int CKtWindow::WriteProperties()
{
    // The lambda dereferences m_window without a check of its own, so it relies on the condition
    // passed here.
    return WriteCaught(m_window != nullptr, [this] {
        IWindow& window = *m_window;
        namespace m = host::members::IWindow;
        WriteMembers(window, {m::Area, m::AreaFormula, m::Height, m::LeftHung, m::OpensInwards, m::ParapetHeight,
                              m::Remark, m::TextureCount, m::Width, m::ChuteFileName, m::ChuteLogName, m::FileName,
                              m::LogName, m::BasementWindow, m::MacroWindow});
        const LONG type = window.GetType();
        AddProperty("Type", FormatInt(type));
        COleDispatchDriver* application = GetApplication();
        if (IsDispatchValid(application)) {
            // FALSE turns off auto-release: the proxy only borrows the application's dispatch
            // pointer, and releasing it here would drop a reference that the application object
            // still counts on.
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
        // Both values are filled by reference and mean something only when the call succeeds;
        // otherwise neither property is written.
        if (window.GetOrientation(leftRight, insideOut)) {
            AddProperty("LeftRight", FormatBool(leftRight));
            AddProperty("InsideOut", FormatBool(insideOut));
        }
        WriteReveals(window);
        WriteOpeningPosition(window);
        IWindowConstruction construction = window.Construction();
        if (construction.IsValid()) {
            // The empty property comes first because the sub-object takes its parent from
            // GetCurrentSubElement() right after it; a property added in between could change that
            // parent.
            AddProperty("Construction", {});
            CKtWindowConstruction subObject(construction, GetDocument(), GetCurrentSubElement());
            WriteSubObject(subObject);
        }
        std::string name;
        std::string text;
        // The text is read only to learn whether there is a name to give. A window with no macro,
        // or with an unreadable one, still gets "MacroName", with an empty value.
        if (!ReadMacroText(window, name, text))
            name.clear();
        AddProperty("MacroName", name);
    });
}

void CKtWindow::WriteSegment(const char* referenceName, const char* outsideName, IWallSegment segment)
{
    // The outside flag describes the referenced segment, so it is left out when no reference was
    // written.
    if (!WriteSegmentReference(referenceName, segment))
        return;
    AddProperty(outsideName, FormatBool(segment.IsOutSide()));
}

void CKtWindow::WriteTextureNames()
{
    WriteTextureNameList(*m_window, "Texture");
}

std::string CKtWindow::MacroName(LONG id)
{
    return "MW ID=" + std::to_string(id);
}

bool CKtWindow::ReadMacroText(IWindow window, std::string& name, std::string& text)
{
    // Folds None and Unreadable into false; a caller that must tell them apart uses
    // ReadMacroTextOf.
    return ReadMacroTextOf(std::move(window), name, text) == MacroText::Read;
}

CKtWindow::MacroText CKtWindow::ReadMacroTextOf(IWindow window, std::string& name, std::string& text)
{
    // Validity is tested first, so that MacroWindow() is not called on an empty interface. On this
    // return and on Unreadable, name and text keep what the caller had in them.
    if (!window.IsValid() || !window.MacroWindow())
        return MacroText::None;
    // A text that the host cannot give leaves the window without a macro entry; the window
    // itself is still written.
    std::optional<std::string> macro;
    try {
        macro = host::ReadTextArray(window.MacroText());
    } catch (...) {
        return MacroText::Unreadable;
    }
    // An empty optional is no failure: it counts as Read with an empty text, and only an exception
    // gives Unreadable.
    text = macro.value_or(std::string());
    name = MacroName(window.GetID());
    return MacroText::Read;
}

CKtWindow::MacroEntry CKtWindow::SaveMacroFile(IWindow window, CZipArchive& archive,
                                                std::unordered_set<std::string>& names)
{
    if (!window.IsValid())
        return MacroEntry::NotAdded;
    std::string name;
    std::string text;
    // The read comes before the duplicate checks because it also supplies the name, so a window
    // saved before is read again and then dropped.
    switch (ReadMacroTextOf(window, name, text)) {
    case MacroText::None: return MacroEntry::NotAdded;
    case MacroText::Unreadable: return MacroEntry::Unreadable;
    case MacroText::Read: break;
    }
    // The set holds names without the extension, the archive holds them with it: ID 12 is "MW
    // ID=12" here and "MW ID=12.kfx" below.
    if (names.contains(name))
        return MacroEntry::NotAdded;
    const std::string entryName = MacroEntryName(name);
    // Every entry name of an archive is unique: a name that another entry took stays with it.
    if (archive.FindFile(entryName) >= 0)
        return MacroEntry::NotAdded;
    // One character replaces one, so the size stays the same: "a#b" remains three bytes. Only this
    // local text changes; ReadMacroText still gives the '#' characters.
    std::replace(text.begin(), text.end(), '#', '\n');
    // The archive keeps the memory file until it is written: one piece of the text's size, so
    // that a short macro text does not hold a larger block.
    CZipMemFile file(text.size());
    file.Write(text.data(), text.size());
    archive.AddNewFile(file, entryName, CZipArchive::levelDefault, 7, 0x10000);
    // Moved last, as entryName was built from it. A name refused above, or one whose adding
    // throws, does not enter the set.
    names.insert(std::move(name));
    return MacroEntry::Added;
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
    // Unlike the window, the construction passes no ID for its element.
    if (m_construction)
        CreateObjectElement("IWindowConstruction", {});
}

int CKtWindowConstruction::WriteProperties()
{
    return WriteCaught(m_construction != nullptr, [this] {
        IWindowConstruction& construction = *m_construction;
        namespace m = host::members::IWindowConstruction;
        // The construction needs no derived values or sub-objects, so this member list is all it
        // writes; a further plain member only has to be added here.
        WriteMembers(construction, {m::AnschlagLinks, m::AnschlagOben, m::AnschlagRechts, m::AnschlagTiefe,
                                    m::AnschlagTyp, m::AnschlagUnten, m::AnzahlPfosten, m::AnzahlRiegel,
                                    m::AnzahlSprossenHorizontalBasis, m::AnzahlSprossenHorizontalBruestungsElement,
                                    m::AnzahlSprossenHorizontalOberlicht, m::AnzahlSprossenVertikalBasis,
                                    m::AnzahlSprossenVertikalBruestungsElement, m::AnzahlSprossenVertikalOberlicht,
                                    m::BasisSprossenBreite, m::BasisSprossenDicke, m::Breite, m::Bruestungshoehe,
                                    m::BruestungsElementAusgefuellt, m::BruestungsElementSprossenBreite,
                                    m::BruestungsElementSprossenDicke, m::Hoehe, m::HoeheBruestungsElement,
                                    m::HoeheLinks, m::HoeheOberlicht, m::HoeheRechts, m::LinksAngeschlagen,
                                    m::MitBruestungsElement, m::MitFensterBank, m::MitGehrungLinks,
                                    m::MitGehrungRechts, m::MitOberlicht, m::NachInnenOeffnend,
                                    m::NurOeffnungErzeugen, m::OberlichtSprossenBreite, m::OberLichtSprossenDicke,
                                    m::OberlichtTyp, m::PfostenAbstand, m::PfostenBreite, m::PfostenErsterAbstand,
                                    m::PfostenSymmetrisch, m::RahmenBreite, m::RahmenDicke, m::RiegelAbstand,
                                    m::RiegelBreite, m::RiegelBreiteUnten, m::RiegelSymmetrisch, m::StichOben,
                                    m::StichUnten, m::UpdateEnable});
    });
}
