#include "KtHxmExport/ArchiveWriter.h"

#include "KtHxmExport/Walks.h"
#include "KtHxmExport/host/HostArrays.h"
#include "KtHxmExport/model/MasterObject.h"
#include "KtHxmExport/model/NestedWalk.h"
#include "KtHxmExport/model/Object3D.h"
#include "KtHxmExport/model/StringTable.h"
#include "KtHxmExport/model/Window.h"

#include <algorithm>
#include <cctype>
#include <string_view>
#include <unordered_set>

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

// The object files in the order first met, each once.
class ObjectFileList {
public:
    explicit ObjectFileList(std::vector<std::string>& files) : m_files(files) {}

    void Add(std::string file)
    {
        if (m_seen.insert(file).second)
            m_files.push_back(std::move(file));
    }

private:
    std::vector<std::string>& m_files;
    std::unordered_set<std::string> m_seen;
};

// The object file of a 3D object, or of a group's members as the walks take them: a member on
// the current path (a group that holds itself) and one too deep are left out, as the walks leave
// them out (they said so in the log already). An empty member slot (an item without an object)
// is skipped without a word, as every collection's reading skips it: the walks wrote no object
// for it, so no file of it is missing, and a box per slot, shown while the archive is being
// written, would only stop the save until someone clicks each one away.
void AddObjectFiles(IObject3D& object, ObjectFileList& files, CKtNestedWalk& walk, int depth = 0)
{
    if (object.GetGroup()) {
        const CKtNestedWalk::Entry entry = walk.Enter(object);
        object.GetSubObjects().ForEach([&files, &walk, depth](IObject3D& member) {
            if (walk.Admit(member, depth + 1) == CKtNestedWalk::Verdict::Take)
                AddObjectFiles(member, files, walk, depth + 1);
        });
        return;
    }
    IObjectConstructor constructor = object.GetObjectConstructor();
    if (!constructor.IsValid())
        return;
    files.Add(constructor.GetFileName());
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

// An entry name with its ASCII letters in lower case: names that ZIP readers on Windows take for
// the same name are equal in this form.
std::string FoldedCase(std::string_view name)
{
    std::string folded(name);
    for (char& c : folded)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return folded;
}

// The entry names that the macro windows will take, and "Export.xml", in folded case: the names
// that no object file may take in any case form (a reader that looks names up without case
// would otherwise find the object file first). A host that fails leaves the names found so far.
std::unordered_set<std::string> ReservedEntryNames(COleDispatchDriver* application)
{
    std::unordered_set<std::string> names = {FoldedCase("Export.xml")};
    try {
        IKelto kelto = BorrowApplication(application);
        ForEachWindow(kelto, [&names](IWindow& window) {
            if (IsMacroWindow(window))
                names.insert(FoldedCase(CKtWindow::MacroEntryName(CKtWindow::MacroName(window.GetID()))));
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
        ObjectFileList list(files);
        CKtNestedWalk walk(CKtNesting::Groups);
        buildings.ForEach([&list, &walk](IBuilding& building) {
            auto objects = host::ReadObjectArray<IObject3D>(building.Objects());
            for (IObject3D& object : objects.items)
                AddObjectFiles(object, list, walk);
        });
    } catch (const CKtNestingLimitExceeded&) {
        throw; // the save ends with its text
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
    const std::unordered_set<std::string> reserved = ReservedEntryNames(application);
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
        // Another path that gives the same name ("/x//a.q3x" and "/x/a.q3x") is left out too.
        if (reserved.contains(FoldedCase(entry)) || archive.FindFile(entry) >= 0) {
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
    std::unordered_set<std::string> names;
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
