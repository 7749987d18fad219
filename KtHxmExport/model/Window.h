#pragma once
// A window in a wall ("IWindow") and the construction data of a window ("IWindowConstruction",
// a sub-object of the window and of the roof window). The macro text of a macro window is read
// and stored in the archive by the window's own code, for "MacroName" and for the archive.
#include "KtHxmExport/host/KeltoProxies.h"
#include "KtHxmExport/model/Door.h"
#include "platform/zip/ZipArchive.h"

#include <string>
#include <unordered_set>

class CKtWindow : public CKtWallOpening {
public:
    CKtWindow(const IWindow& window, XML_DOMDocument* document, XML_DOMElement* parentElement);

    void CreateElement() override;
    int WriteProperties() override;
    void CountObject(CKtProjectStructure& structure) override;
    std::string GetTypeName() const override { return "CKtWindow"; }
    std::string GetDisplayName() const override;

    // The name of a macro window's text, "MW ID=<ID>", and the archive entry it is stored as.
    static std::string MacroName(LONG id);
    static std::string MacroEntryName(const std::string& macroName) { return macroName + ".kfx"; }

    // What reading a window's macro text found.
    enum class MacroText {
        None,       // no interface, or no macro window
        Read,       // name and text are set
        Unreadable, // a macro window whose text the host could not give
    };
    // The macro text of a window (its array's elements: texts as they stand, numbers as one
    // character each) and its entry name "MW ID=<ID>". False when the window holds no interface,
    // is no macro window or its text cannot be read.
    bool ReadMacroText(IWindow window, std::string& name, std::string& text);
    MacroText ReadMacroTextOf(IWindow window, std::string& name, std::string& text);

    // What SaveMacroFile did.
    enum class MacroEntry {
        Added,      // the entry was added and its name appended to the names already written
        NotAdded,   // no macro window, or its name was written already or is taken in the archive
        Unreadable, // a macro window whose text the host could not give: no entry
    };
    // Adds the window's macro text as "<name>.kfx", every '#' a line feed, unless its name is
    // among the names already written or the archive holds an entry of that name.
    MacroEntry SaveMacroFile(IWindow window, platform::zip::CZipArchive& archive,
                             std::unordered_set<std::string>& names);

private:
    void WriteSegment(const char* referenceName, const char* outsideName, IWallSegment segment);
    void WriteTextureNames();

    CHostObject<IWindow> m_window;
};

class CKtWindowConstruction : public CKtMasterObject {
public:
    CKtWindowConstruction(const IWindowConstruction& construction, XML_DOMDocument* document,
                          XML_DOMElement* parentElement);

    void CreateElement() override;
    int WriteProperties() override;
    std::string GetTypeName() const override { return "CKtWindowConstruction"; }

private:
    CHostObject<IWindowConstruction> m_construction;
};
