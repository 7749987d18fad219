#pragma once
// The two walks over the model tree: the analysis walk counts the objects per kind, the export
// walk lets every object write its element. Both are depth first, make an object's children when
// the object is visited and free them right after its subtree, pump the message queue before
// every object and stop when the cancel flag is up. Neither catches exceptions: a failed host
// call while an object makes its element or its children leaves the walk (the run catches it),
// and the model tree is still freed on the way out.
#include "KtHxmExport/ProjectStructure.h"

#include <memory>
#include <string>
#include <vector>

class CKtKelto;
class CKtMasterObject;
class COleDispatchDriver;
class XML_DOMDocument;
class XML_DOMElement;

// What the walks need of the main dialog.
class CKtWalkContext {
public:
    // Dispatches the waiting messages of the thread and restores the wait cursor; never waits.
    virtual void PumpMessages() = 0;
    virtual bool IsCancelRequested() const = 0;
    // The connection's application object; null while not connected.
    virtual COleDispatchDriver* GetApplication() const = 0;
    virtual void AddLogLine(const std::string& line) = 0;
    // Adds one to the progress position and shows it on the progress bar.
    virtual void StepProgress() = 0;
    virtual void SetProgressTotal(int total) = 0;

protected:
    ~CKtWalkContext() = default;
};

struct CKtRunState;

// Lets the walk's left-out members of 3D groups and sub-terrains (cycles, too deep) be told in
// the context's log (the export walk does; the analysis leaves them out silently).
void ReportLeftOutTo(CKtWalkContext& context, CKtRunState& run);
// After the walk: one line per kind for the members that were left out again for a reason
// told already (nothing where there were none).
void ReportSkippedAgain(CKtRunState& run);

// The root of a walk: null when it cannot be made (no memory).
std::unique_ptr<CKtKelto> MakeRootObject(COleDispatchDriver* application, XML_DOMDocument* document,
                                         XML_DOMElement* parentElement) noexcept;

// Analysis walk of one object and its subtree.
void AnalyseObject(CKtWalkContext& context, CKtMasterObject* object, CKtProjectStructure& structure);

// Export walk of one object and its subtree.
void ExportObject(CKtWalkContext& context, CKtMasterObject* object);

// The analysis run: counts the project, logs the statistics and sets the progress total. A
// cancelled run logs "Analyse des Projekts wurde abgebrochen." and keeps the old total. A project
// whose 3D groups or terrains nest more members than a walk takes ends it with
// CKtNestingLimitExceeded.
void AnalyseProject(CKtWalkContext& context);

// The statistics lines of the counters in the order of the log, the total line last.
std::vector<std::string> StatisticsLines(const CKtProjectStructure& structure);
