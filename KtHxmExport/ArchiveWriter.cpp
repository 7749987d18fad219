#include "KtHxmExport/ArchiveWriter.h"

#include "KtHxmExport/Walks.h"
#include "KtHxmExport/host/HostArrays.h"
#include "KtHxmExport/model/MasterObject.h"
#include "KtHxmExport/model/Object3D.h"
#include "KtHxmExport/model/StringTable.h"
#include "KtHxmExport/model/Window.h"

#include <algorithm>
#include <cctype>
#include <string_view>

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

// Calls visit for each window of each wall of each story of each building; collections and
// objects without interface are skipped. Failures of the host reach the caller.
template <typename Visit>
void ForEachWindow(IKelto& kelto, Visit visit)
{
    kelto.GetBuildings().ForEach([&](IBuilding& building) {
        building.GetStories().ForEach([&](IStory& story) {
            story.GetWalls().ForEach([&](IWall& wall) { wall.GetWindows().ForEach(visit); });
        });
    });
}

// Whether the host says that the window is a macro window; a failing question counts as no.
bool IsMacroWindow(IWindow& window)
{
    try {
        return window.MacroWindow() != FALSE;
    } catch (...) {
        return false;
    }
}

// Whether two entry names are equal when case is ignored (ASCII letters, as ZIP readers on
// Windows compare them).
bool SameIgnoringCase(std::string_view a, std::string_view b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

// The entry names that the macro windows will take, and "Export.xml": the names that no object
// file may take in any case form (a reader that looks names up without case would otherwise
// find the object file first). A host that fails leaves the names found so far.
std::vector<std::string> ReservedEntryNames(COleDispatchDriver* application)
{
    std::vector<std::string> names = {"Export.xml"};
    try {
        IKelto kelto = BorrowApplication(application);
        ForEachWindow(kelto, [&names](IWindow& window) {
            if (IsMacroWindow(window))
                names.push_back(CKtWindow::MacroEntryName(CKtWindow::MacroName(window.GetID())));
        });
    } catch (...) {
    }
    return names;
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
    const std::vector<std::string> reserved = ReservedEntryNames(application);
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
        const bool reservedName = std::any_of(reserved.begin(), reserved.end(), [&entry](const std::string& name) {
            return SameIgnoringCase(name, entry);
        });
        // Another path that gives the same name ("/x//a.q3x" and "/x/a.q3x") is left out too.
        if (reservedName || archive.FindFile(entry) >= 0) {
            context.AddLogLine(FormatText(LoadString(IDS_OBJECT_FILE_NAME_TAKEN), file));
            continue;
        }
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
    bool complete = true;
    try {
        ForEachWindow(kelto, [&](IWindow& window) {
            if (IsMacroWindow(window) &&
                writer.SaveMacroFile(window, archive, names) == CKtWindow::MacroEntry::Unreadable)
                complete = false; // the other windows still get their entries
        });
    } catch (...) {
        complete = false;
    }
    if (!complete) {
        context.AddLogLine({});
        context.AddLogLine(LoadString(IDS_MACROS_NOT_FOUND));
        context.AddLogLine({});
    }
}
