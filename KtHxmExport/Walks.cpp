/*
 * Walks the model tree twice over the life of an export: once to count, once to write.
 * AnalyseProject checks the connection, makes a root without a document, lets AnalyseObject count
 * the tree, then logs the statistics and sets the progress total. ExportObject follows the same
 * recursive pattern but writes elements, and moves the progress by one per object. A cancel is
 * only a flag in the context, so the walks return normally and their callers must ask for it
 * afterwards.
 */
#include "KtHxmExport/Walks.h"

#include "KtHxmExport/model/Kelto.h"
#include "KtHxmExport/model/MasterObject.h"
#include "KtHxmExport/model/RunState.h"
#include "KtHxmExport/model/StringTable.h"

#include <memory>
#include <new>

std::unique_ptr<CKtKelto> MakeRootObject(COleDispatchDriver* application, XML_DOMDocument* document,
                                         XML_DOMElement* parentElement) noexcept
{
    // Only lack of memory becomes null. The function is noexcept, so any other exception from the
    // constructor would end the program.
    try {
        return std::make_unique<CKtKelto>(application, document, parentElement);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

using namespace ktexport;

void ReportLeftOutTo(CKtWalkContext& context, CKtRunState& run)
{
    // The callback keeps a reference to the context, so the context must outlive every use of
    // these two walks.
    for (CKtNestedWalk* walk : {&run.groups, &run.terrains})
        walk->report = [&context](const std::string& line) { context.AddLogLine(line); };
}

void ReportSkippedAgain(CKtRunState& run)
{
    run.groups.ReportSkippedAgain();
    run.terrains.ReportSkippedAgain();
}

void AnalyseObject(CKtWalkContext& context, CKtMasterObject* object, CKtProjectStructure& structure)
{
    // Messages come before the test because handling them may raise the cancel flag. Once it is
    // up, remaining siblings return here at once, and each parent still reaches its ClearChildren.
    context.PumpMessages();
    if (!object || context.IsCancelRequested())
        return;
    object->CountObject(structure);
    // Set before CollectChildren, so that the object has its connection when it makes its
    // children.
    object->SetApplication(context.GetApplication());
    CKtObjectArray children;
    object->CollectChildren(children);
    for (size_t i = 0; i < children.size(); ++i) {
        if (children[i])
            AnalyseObject(context, children[i], structure);
    }
    // The array holds plain pointers to children that the object frees here; none may be used
    // afterwards.
    object->ClearChildren();
}

void ExportObject(CKtWalkContext& context, CKtMasterObject* object)
{
    context.PumpMessages();
    if (!object || context.IsCancelRequested())
        return;
    context.StepProgress();
    object->SetApplication(context.GetApplication());
    object->CreateElement();
    // Needs the element from CreateElement. A result other than 0 only changes the log line: the
    // children are still exported and the walk goes on.
    const int result = object->WriteProperties();
    const std::string name = object->GetDisplayName();
    // Objects without a display name are exported without a log line.
    if (!name.empty())
        context.AddLogLine(FormatText(TextOf(result == 0 ? IDS_EXPORT_SUCCEEDED : IDS_EXPORT_FAILED), name));
    CKtObjectArray children;
    object->CollectChildren(children);
    for (size_t i = 0; i < children.size(); ++i) {
        if (children[i])
            ExportObject(context, children[i]);
    }
    object->ClearChildren();
}

std::vector<std::string> StatisticsLines(const CKtProjectStructure& s)
{
    // This is the order of the log, which differs from the order of the counters: rooms come
    // fourth here. Kinds outside the total have no row, so 2 walls with 5 wall segments show 2
    // walls and a total of 2, while the progress total becomes 7.
    const std::pair<int, int> lines[] = {
        {IDS_COUNT_TERRAINS, s.GetTerrainCount()},
        {IDS_COUNT_BUILDINGS, s.GetBuildingCount()},
        {IDS_COUNT_STORIES, s.GetStoryCount()},
        {IDS_COUNT_ROOMS, s.GetRoomCount()},
        {IDS_COUNT_WALLS, s.GetWallCount()},
        {IDS_COUNT_HOLES, s.GetHoleCount()},
        {IDS_COUNT_DOORS, s.GetDoorCount()},
        {IDS_COUNT_WINDOWS, s.GetWindowCount()},
        {IDS_COUNT_OBJECTS3D, s.GetObject3DCount()},
        {IDS_COUNT_CEILINGS, s.GetCeilingCount()},
        {IDS_COUNT_CEILING_OPENINGS, s.GetCeilingOpeningCount()},
        {IDS_COUNT_AUTO_CEILINGS, s.GetAutoCeilingCount()},
        {IDS_COUNT_AUTO_CEILING_OPENINGS, s.GetAutoCeilingOpeningCount()},
        {IDS_COUNT_SUPPORTS, s.GetSupportCount()},
        {IDS_COUNT_BEAMS, s.GetUnterUeberzugCount()},
        {IDS_COUNT_PLATFORMS, s.GetPlatformCount()},
        {IDS_COUNT_CHIMNEYS, s.GetChimneyCount()},
        {IDS_COUNT_STAIRCASES, s.GetStairCaseCount()},
        {IDS_COUNT_ROOFS, s.GetRoofCount()},
        {IDS_COUNT_ROOF_WINDOWS, s.GetRoofWindowCount()},
        {IDS_COUNT_GAUBEN, s.GetGaubeCount()},
        {IDS_COUNT_DWELLINGS, s.GetDwellingCount()},
        {IDS_COUNT_TOTAL, s.GetTotalCount()},
    };
    std::vector<std::string> result;
    result.reserve(std::size(lines));
    for (const auto& [id, count] : lines)
        result.push_back(FormatCount(id, count));
    return result;
}

void AnalyseProject(CKtWalkContext& context)
{
    CKtProjectStructure structure;
    COleDispatchDriver* application = context.GetApplication();
    if (!CKtMasterObject::IsDispatchValid(application)) {
        context.AddLogLine(LoadString(IDS_NOT_CONNECTED));
        return;
    }
    // The members that the walk leaves out are told by the export walk, which writes.
    CKtRunState run; // outlives the model tree
    // Without a document and parent element, this tree serves for counting only.
    std::unique_ptr<CKtKelto> root = MakeRootObject(application, nullptr, nullptr);
    if (!root) {
        context.AddLogLine(LoadString(IDS_OUT_OF_MEMORY));
        return;
    }
    root->SetRunState(&run);
    context.AddLogLine({});
    context.AddLogLine(LoadString(IDS_START_ANALYSIS));
    AnalyseObject(context, root.get(), structure);
    // Frees the tree while the run state it points to still exists, and before the results are
    // logged.
    root.reset();
    // A cancelled walk leaves partial counts, so they must be neither shown nor used as the
    // progress total.
    if (context.IsCancelRequested()) {
        context.AddLogLine(LoadString(IDS_ANALYSIS_CANCELLED));
        return;
    }
    context.AddLogLine({});
    for (const std::string& line : StatisticsLines(structure))
        context.AddLogLine(line);
    context.SetProgressTotal(structure.GetProgressCount());
}
