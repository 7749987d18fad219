#pragma once
// The export run of the main dialog: from the file name to the finished ".hxm" archive.
#include "KtHxmExport/Walks.h"

#include <cstddef>
#include <string>
#include <string_view>

// What the export run needs of the main dialog besides the walks' part.
class CKtExportContext : public CKtWalkContext {
public:
    // Takes the control contents into the dialog's fields and returns the export file name.
    virtual std::string TakeFileName() = 0;
    virtual void FocusFileName() = 0;
    // Whether "Alle 3D-Objekte in der Exportdatei speichern" is checked.
    virtual bool StoreObjectFilesChecked() = 0;
    // A message box of the program (type: MB_* buttons and icon); returns the button (ID*).
    virtual int MessageBox(const std::string& text, unsigned type) = 0;
    virtual void SetBusy(bool busy) = 0;
    virtual void ClearCancel() = 0;
    virtual int GetProgressTotal() const = 0;
    virtual void SetProgressRange(int lower, int upper) = 0;
    // Progress position 0 and the progress bar at 0.
    virtual void ResetProgress() = 0;
    // The exporter's normalised version text for the document header.
    virtual std::string ExporterVersionText() = 0;

protected:
    ~CKtExportContext() = default;
};

// The handler of "&Exportieren".
void RunExport(CKtExportContext& context);

// Creates every missing level of the folder ('/' and '\' separate); false when one cannot be
// made or the path is empty.
bool CreateFolderPath(const std::string& path);

// The export file name with ".hxm" appended unless it ends so in any case.
std::string WithArchiveExtension(const std::string& fileName);

// The bytes that the export document never carries: those below 0x20 except NUL, tab, line feed
// and carriage return. They become blanks.
constexpr bool IsCleanedControlByte(unsigned char byte)
{
    return byte < 0x20 && byte != 0x00 && byte != 0x09 && byte != 0x0A && byte != 0x0D;
}

// Replaces every such byte by a blank, in place.
void CleanControlBytes(char* bytes, std::size_t length);
// Whether the text holds such a byte.
bool HasControlBytes(std::string_view text);

// A host text as it enters the document: the control bytes become blanks, and so does each of the
// characters U+FFFE and U+FFFF (UTF-8 EF BF BE and EF BF BF), which XML does not allow either; the
// document library refuses to write a document holding one, which would cost the whole archive.
void CleanDocumentText(std::string& text);
// Whether CleanDocumentText would change the text.
bool NeedsDocumentCleaning(std::string_view text);
