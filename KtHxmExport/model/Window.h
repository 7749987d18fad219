#pragma once
// A window in a wall ("IWindow") and the construction data of a window ("IWindowConstruction",
// a sub-object of the window and of the roof window). The macro text of a macro window is read
// and stored in the archive by the window's own code, for "MacroName" and for the archive.
#include "KtHxmExport/host/KeltoProxies.h"
#include "KtHxmExport/model/Door.h"
#include "platform/zip/ZipArchive.h"

#include <string>
#include <vector>

class CKtWindow : public CKtWallOpening {
public:
    CKtWindow(const IWindow& window, XML_DOMDocument* document, XML_DOMElement* parentElement);

    void CreateElement() override;
    int WriteProperties() override;
    void CountObject(CKtProjectStructure& structure) override;
    std::string GetTypeName() const override { return "CKtWindow"; }
    std::string GetDisplayName() const override;

    // The macro text of a window (its array's elements: texts as they stand, numbers as one
    // character each) and its entry name "MW ID=<ID>". False when the window holds no interface,
    // is no macro window or its text cannot be read.
    bool ReadMacroText(IWindow window, std::string& name, std::string& text);

    // Adds the window's macro text as "<name>.kfx", every '#' a line feed, unless its name is
    // among the names already written; true when an entry was added (its name is then appended).
    bool SaveMacroFile(IWindow window, platform::zip::CZipArchive& archive, std::vector<std::string>& names);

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
