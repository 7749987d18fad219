#pragma once
// The export run of the main dialog: from the file name to the finished ".hxm" archive.
#include "KtHxmExport/Walks.h"

#include <string>

// What the export run needs of the main dialog besides the walks' part.
class CKtExportContext : public CKtWalkContext {
public:
    // Takes the control contents into the dialog's fields and returns the export file name.
    virtual std::string TakeFileName() = 0;
    virtual void FocusFileName() = 0;
    // Shows the full path of the file that the run writes in the file-name field.
    virtual void ShowFileName(const std::string& path) = 0;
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
    // The archive is being saved: a cancel can no longer act (the cancel button goes), and the
    // progress bar shows the save from here on.
    virtual void BeginSave() {}
    // The save's progress: pos of 0..kSaveSteps.
    virtual void ShowSaveProgress(int pos) { (void)pos; }
    static constexpr int kSaveSteps = 1000;

protected:
    ~CKtExportContext() = default;
};

// How a press of "&Exportieren" ended: the user withdrew before anything ran (no to the
// question whether to overwrite, cancel to the one whether to make the folder), the archive was
// not written (a refused name or target, a failed or cancelled run), or it was written.
enum class ExportOutcome { Withdrawn, NotWritten, Written };

// The handler of "&Exportieren".
ExportOutcome RunExport(CKtExportContext& context);
