#include "KtHxmExport/ArchiveWriter.h"

#include "KtHxmExport/Walks.h"
#include "KtHxmExport/host/HostArrays.h"
#include "KtHxmExport/model/MasterObject.h"
#include "KtHxmExport/model/Object3D.h"
#include "KtHxmExport/model/StringTable.h"
#include "KtHxmExport/model/Window.h"

#include <algorithm>

using namespace ktexport;
using platform::zip::CZipArchive;

namespace {

IKelto BorrowApplication(COleDispatchDriver* application)
{
    IKelto kelto;
    if (CKtMasterObject::IsDispatchValid(application))
        kelto.AttachDispatch(application->m_lpDispatch, FALSE);
    return kelto;
}

void AddObjectFiles(IObject3D& object, std::vector<std::string>& files, int depth = 0)
{
    if (object.GetGroup()) {
        if (depth >= kMaxGroupDepth)
            return;
        object.GetSubObjects().ForEach(
            [&files, depth](IObject3D& member) { AddObjectFiles(member, files, depth + 1); });
        return;
    }
    IObjectConstructor constructor = object.GetObjectConstructor();
    if (!constructor.IsValid())
        return;
    std::string file = constructor.GetFileName();
    if (std::find(files.begin(), files.end(), file) == files.end())
        files.push_back(std::move(file));
}

} // namespace

bool ListObjectFiles(COleDispatchDriver* application, std::vector<std::string>& files)
{
    if (!application)
        return false;
    files.clear();
    try {
        IKelto kelto = BorrowApplication(application);
        if (!kelto.IsValid())
            return false;
        auto buildings = kelto.GetBuildings();
        if (!buildings.IsValid())
            return false;
        buildings.ForEach([&files](IBuilding& building) {
            auto objects = host::ReadObjectArray<IObject3D>(building.Objects());
            for (IObject3D& object : objects.items)
                AddObjectFiles(object, files);
        });
    } catch (...) {
        return false;
    }
    return true;
}

void StoreObjectFiles(CKtWalkContext& context, CZipArchive& archive)
{
    COleDispatchDriver* application = context.GetApplication();
    if (!CKtMasterObject::IsDispatchValid(application)) {
        context.AddLogLine(LoadString(IDS_NOT_CONNECTED));
        return;
    }
    std::vector<std::string> files;
    if (!ListObjectFiles(application, files) || files.empty())
        return;
    context.AddLogLine({});
    context.AddLogLine(LoadString(IDS_STORE_OBJECT_FILES));
    context.AddLogLine({});
    for (const std::string& file : files) {
        context.AddLogLine(file);
        const std::string entry = CZipArchive::EntryNameForPath(file, true);
        if (entry.empty()) {
            context.AddLogLine(FormatText(LoadString(IDS_OBJECT_FILE_SKIPPED), file));
            continue;
        }
        if (archive.FindFile(entry) >= 0)
            continue;
        archive.AddNewFile(file, entry, CZipArchive::levelBest, 7, 0x10000);
    }
}

void StoreWindowMacros(CKtWalkContext& context, CZipArchive& archive)
{
    IKelto kelto = BorrowApplication(context.GetApplication());
    if (!kelto.IsValid())
        return;
    std::vector<std::string> names;
    CKtWindow writer(IWindow(), nullptr, nullptr);
    const auto storeWindow = [&](IWindow& window) {
        BOOL macroWindow = FALSE;
        try {
            macroWindow = window.MacroWindow();
        } catch (...) {
            return;
        }
        if (macroWindow)
            writer.SaveMacroFile(window, archive, names);
    };
    try {
        kelto.GetBuildings().ForEach([&](IBuilding& building) {
            building.GetStories().ForEach([&](IStory& story) {
                story.GetWalls().ForEach([&](IWall& wall) { wall.GetWindows().ForEach(storeWindow); });
            });
        });
    } catch (...) {
        context.AddLogLine({});
        context.AddLogLine(LoadString(IDS_MACROS_NOT_FOUND));
        context.AddLogLine({});
    }
}
