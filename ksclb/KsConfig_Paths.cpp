// Where ks.ksini is, the path variables ($INSTALLDIR$, $PROJDIR$ ...), full and relative paths,
// and the paths of ini files, which are stored relative to a variable or to the ini file's folder.
#include "ksclb/KsConfig.h"

#include "ksclb/Fio.h"
#include "ksclb/Ini.h"
#include "ksclb/KSFileName.h"
#include "ksclb/Ks.h"
#include "ksclb/KsConfigInternal.h"
#include "ksclb/KsInternal.h"
#include "ksclb/Str.h"

#include <algorithm>
#include <optional>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

using namespace ksclb::config;

// ---------------------------------------------------------------------------------------------
// Where ks.ksini is: its folder may be given with a path variable, and two path variables are
// read from it, so the search and the variables know of each other.

namespace {

// Finds ks.ksini, replaces path variables by folders, and turns paths into full or relative form,
// also for values read from and written to ini files. ks_BuildFullPath and ks_BuildRelativePathEx
// are the core, and the other path functions lead to them. The parts call each other in a circle:
// the search expands a variable, and a variable may need ks.ksini. A per-thread depth counter
// breaks that circle, and a per-thread list of folders being read breaks the one between
// $COMMON_DIR$ and $USER_DIR$.
thread_local int searchDepth = 0;

// Marks the search as running for the lifetime of the object, so the counter falls again on every
// way out of the block. Copies are forbidden because a copy would count down without having
// counted up.
class SearchScope {
public:
    SearchScope() { ++searchDepth; }
    ~SearchScope() { --searchDepth; }
    SearchScope(const SearchScope&) = delete;
    SearchScope& operator=(const SearchScope&) = delete;
};


} // namespace

namespace ksclb::config {

bool SearchInProgress()
{
    return searchDepth > 0;
}

Search FindIni()
{
    Kept& k = K();
    // Only success is kept. After NotFound the next call searches again and reports again.
    if (k.iniPath[0] != '\0')
        return Search::Found;
    if (searchDepth > 0)
        return Search::Busy; // a path variable that reads ks.ksini, asked during the search
    std::string found;
    {
        // The scope must cover the expansion of the registry value. A value such as
        // "$COMMON_DIR$/cfg" asks ConfiguredDir, which would otherwise start this search again
        // without end.
        SearchScope scope;
        if (std::optional<std::string> folder = RegistryValue("ks.ini")) {
            char full[260] = {};
            ks_BuildFullPath(folder->c_str(), nullptr, full);
            if (fio_exist(full, "ks.ksini") == 1)
                found = Joined(full, "ks.ksini");
        }
        // Both folders are determined even if the registry already gave a hit; the test of found
        // keeps the earliest one.
        for (const char* folder : {ks_GetInstallDir(), ks_GetBinDir()}) {
            if (found.empty() && folder[0] != '\0' && fio_exist(folder, "ks.ksini") == 1)
                found = Joined(folder, "ks.ksini");
        }
    }
    if (found.empty()) {
        Error("ks.ksini not found");
        return Search::NotFound;
    }
    ksclb::CopyCut(k.iniPath, sizeof k.iniPath, found);
    return Search::Found;
}


} // namespace ksclb::config

// ---------------------------------------------------------------------------------------------
// Path variables

namespace {

// The folders of $COMMON_DIR$ and $USER_DIR$ being read on this thread, and the lowest of them
// that its own value (directly or through the other one) asked for again.
thread_local std::vector<const char*> dirsBeingRead;
// SIZE_MAX stands for "none asked again", as every real index is smaller.
thread_local size_t lowestAskedAgain = SIZE_MAX;

// $COMMON_DIR$ and $USER_DIR$: the folder of the key in [System], else the installation folder.
// A value that leads back to itself has no folder: it gets the installation folder too.
const char* ConfiguredDir(char* kept, const char* key)
{
    // Returning before anything is stored matters: a substitute kept during the search would stay
    // for the rest of the process.
    if (SearchInProgress())
        return nullptr;
    if (kept[0] != '\0')
        return kept;
    // The folder is already being read further up the call chain, so its value leads back to
    // itself. The index tells the outer calls how far the cycle reaches.
    for (size_t i = 0; i < dirsBeingRead.size(); ++i) {
        if (dirsBeingRead[i] == kept) {
            lowestAskedAgain = std::min(lowestAskedAgain, i);
            return nullptr;
        }
    }
    const size_t mine = dirsBeingRead.size();
    dirsBeingRead.push_back(kept);
    char folder[260] = {};
    int length = sizeof folder;
    const bool read = FindIni() == Search::Found &&
                      ini_read_path(K().iniPath, "System", key, folder, &length) == 0 && folder[0] != '\0';
    dirsBeingRead.pop_back();
    // With COMMON_DIR "$USER_DIR$/a" and USER_DIR "$COMMON_DIR$/b", asking for the first puts it
    // at index 0 and the second at 1. The second asks for index 0 again, so 0 <= 1 and 0 <= 0 put
    // both in the cycle, and both get the installation folder. If USER_DIR only names itself, the
    // mark is 1 and is reset there, and COMMON_DIR at 0 keeps its own value.
    const bool inCycle = lowestAskedAgain <= mine;
    // Only the lowest folder of the cycle clears the mark; clearing it earlier would hide the
    // cycle from the calls still open.
    if (lowestAskedAgain == mine)
        lowestAskedAgain = SIZE_MAX;
    if (read && !inCycle)
        ksclb::CopyCut(kept, 260, folder);
    else
        ksclb::CopyCut(kept, 260, ks_GetInstallDir());
    return kept;
}

// Built anew on each call from the current project folder and document folder name. nullptr, when
// the project folder yields no directory, leaves the variable unexpanded.
const char* ProjDocDir()
{
    Kept& k = K();
    CKSFileName name;
    if (!name.SetFileName(k.projDir, true) || !name.FNToDir(nullptr))
        return nullptr;
    name.AddDir(k.projDocFolder);
    ksclb::CopyCut(k.projDocDir, sizeof k.projDocDir, WithoutTrailingSeparator(name.GetPath()));
    return k.projDocDir;
}

const char* InstallDirProjekteVar()
{
    // The value is an entry of the configuration, which cannot be read while its file is still
    // being looked for.
    return SearchInProgress() ? nullptr : ks_GetInstallDirProjekte();
}

// value may return nullptr, which is not the same as an empty text: nullptr leaves the variable
// standing in the path, an empty text replaces it by nothing.
struct PathVariable {
    const char* name;
    const char* (*value)();
};

// The order matters when ks_BuildRelativePathEx tries all variables: at equal depth the earlier
// one stays. No name is the start of another, since each closes with "$", so a path matches at
// most one.
const PathVariable kVariables[] = {
    {"$INSTALLDIR$", ks_GetInstallDir},
    {"$PROJDIR$", ks_GetProjDir},
    {"$PROJDOCDIR$", ProjDocDir},
    {"$INSTALLDIR_PROJEKTE$", InstallDirProjekteVar},
    {"$APPDATA$", ks_GetAppDataDir},
    {"$LOCAL_APPDATA$", ks_GetLocalAppDataDir},
    {"$COMMON_APPDATA$", ks_GetCommonAppDataDir},
    {"$COMMON_DIR$", [] { return ConfiguredDir(K().commonDir, "COMMON_DIR"); }},
    {"$USER_DIR$", [] { return ConfiguredDir(K().userDir, "USER_DIR"); }},
};

// Compares case-sensitively and only at the start of the path; a variable further inside is not
// seen.
const PathVariable* LeadingVariable(const char* path)
{
    for (const PathVariable& variable : kVariables) {
        if (std::strncmp(path, variable.name, std::strlen(variable.name)) == 0)
            return &variable;
    }
    return nullptr;
}

// Replaces a variable at the start of the path by its value (one variable, the first that has
// a value).
void ExpandVariable(char* path)
{
    for (const PathVariable& variable : kVariables) {
        if (std::strncmp(path, variable.name, std::strlen(variable.name)) != 0)
            continue;
        const char* value = variable.value();
        if (value == nullptr)
            continue;
        // path must be a buffer of 260 characters, because the value can be longer than the name
        // it replaces.
        str_repl(path, 260, variable.name, value);
        return;
    }
}

bool IsAbsolute(const std::string& path)
{
    return !path.empty() && ksclb::IsSeparator(path.front());
}

// The folder levels of a path: the components of its folder part.
size_t FolderLevels(const std::string& path)
{
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? 0 : ksclb::PathComponents(path.substr(0, slash + 1)).size();
}

// The shorter of the candidates wins; on a tie the newer one, unless the kept one begins with a
// path variable.
void Offer(std::string& out, const std::string& candidate)
{
    if (candidate.empty())
        return;
    if (out.empty()) {
        out = candidate;
        return;
    }
    const size_t have = FolderLevels(out);
    const size_t offered = FolderLevels(candidate);
    // "$PROJDIR$/x" replaces "$INSTALLDIR$/a/b/x" because it has fewer folder levels. Against
    // "$INSTALLDIR$/x" it ties, and the kept one stays because it begins with a variable.
    if (offered < have || (offered == have && LeadingVariable(out.c_str()) == nullptr))
        out = candidate;
}

std::string FullForm(const char* path)
{
    char full[260] = {};
    ks_BuildFullPath(path, nullptr, full);
    return full;
}


// The drive and folder of a file name as passed.
std::string FolderOf(const char* file)
{
    if (Empty(file))
        return {};
    char folder[256] = {};
    fio_divide(file, nullptr, folder, nullptr);
    return folder;
}

} // namespace


// Tells only whether the path begins with a known variable, not whether that variable has a value.
// out receives the bare name without the rest of the path, cut if size is too small.
int ks_FindPathVar(const char* path, char* out, int size)
{
    if (path == nullptr)
        return 0;
    const PathVariable* variable = LeadingVariable(path);
    if (variable == nullptr)
        return 0;
    if (out != nullptr && size > 0)
        ksclb::CopyCut(out, static_cast<size_t>(size), variable->name);
    return 1;
}

int ks_BuildFullPath(const char* path, const char* base, char* out)
{
    if (path == nullptr || out == nullptr)
        return 0;
    char expanded[260] = {};
    // The expansion works in place, hence the copy; it also allows path and out to be the same
    // buffer.
    ksclb::CopyCut(expanded, sizeof expanded, path);
    ExpandVariable(expanded);
    // An empty path stays empty and does not turn into the base folder.
    if (expanded[0] == '\0') {
        out[0] = '\0';
        return 1;
    }
    std::string joined = expanded;
    // Tested after the expansion, so "$INSTALLDIR$/x" is normally absolute by now and the base is
    // left out.
    if (!Empty(base) && !IsAbsolute(joined)) {
        char withBase[260];
        if (fio_makepath(withBase, nullptr, base, expanded) != nullptr)
            joined = withBase;
    }
    std::string full;
    // If no full form can be made, the joined text is handed out as it is, and the result is still
    // 1.
    ksclb::CopyCut(out, 260, ksclb::FullPath(joined, full) ? full : joined);
    return 1;
}

int ks_BuildRelativePathEx(const char* path, const char* base, char* out, int allowUp)
{
    if (out == nullptr)
        return 0;
    // out is cleared before path is read, so the two must not share a buffer.
    out[0] = '\0';
    if (Empty(path))
        return 0;
    std::vector<std::string> bases;
    if (!Empty(base)) {
        bases.emplace_back(base);
    } else {
        // Without a base every variable that has a value competes. The names are collected, not
        // the folders, because the name is what ends up in the result.
        for (const PathVariable& variable : kVariables) {
            const char* value = variable.value();
            if (!Empty(value))
                bases.emplace_back(variable.name);
        }
    }
    std::string best;
    int result = 0;
    for (const std::string& b : bases) {
        const bool isVariable = LeadingVariable(b.c_str()) != nullptr;
        const std::string folder = FullForm(b.c_str());
        CKSFileName name;
        // A path that cannot be taken as a file name goes back unchanged with result 0, whatever
        // the other bases would give.
        if (!name.SetFileName(path, true)) {
            Offer(best, path);
            ksclb::CopyCut(out, 260, best);
            return 0;
        }
        const std::string relative =
            folder.empty() ? std::string()
                           : ksclb::RelativePath(ksclb::RelativeBase(folder, 16), AbsolutePathOf(name));
        // No relative form exists for this base. The full path competes instead, but does not
        // count as success.
        if (relative.empty()) {
            Offer(best, FullForm(path));
            continue;
        }
        if (!isVariable) {
            Offer(best, relative);
            result = 1;
            continue;
        }
        // The path lies outside the variable's folder and climbing is not allowed, so the path as
        // passed competes in place of a form such as "$PROJDIR$/../x".
        if (relative.rfind("..", 0) == 0 && allowUp == 0) {
            Offer(best, path);
            continue;
        }
        // The variable, a separator and the rest: "$INSTALLDIR$/bin/x".
        std::string rest = relative == "." ? std::string() : relative;
        // "./bin/x" becomes "/bin/x", and "bin/x" gets its separator below, so both end as
        // "$INSTALLDIR$/bin/x". The folder itself, ".", leaves just the variable.
        if (rest.rfind("./", 0) == 0)
            rest.erase(0, 1);
        if (!rest.empty() && rest.front() != '/')
            rest.insert(rest.begin(), '/');
        Offer(best, WithoutTrailingSeparator(b) + rest);
        // 1 means that at least one base gave a relative form. A candidate with fewer folder
        // levels may still win, so out can hold a full path all the same.
        result = 1;
    }
    ksclb::CopyCut(out, 260, best);
    return result;
}

int ks_BuildRelativePath(const char* path, const char* base, char* out)
{
    return ks_BuildRelativePathEx(path, base, out, 1);
}

int ks_BuildInstallDirPath(const char* path, char* out)
{
    // A path outside the installation folder comes back without the variable and with result 0.
    return ks_BuildRelativePathEx(path, "$INSTALLDIR$", out, 0);
}

int ks_BuildProjDirPath(const char* path, char* out)
{
    return ks_BuildRelativePathEx(path, "$PROJDIR$", out, 0);
}

int ks_BuildProjDocDirPath(const char* path, char* out)
{
    return ks_BuildRelativePathEx(path, "$PROJDOCDIR$", out, 0);
}

namespace ksclb::config {

std::string AbsolutePathOf(CKSFileName& name)
{
    const std::string path = name.GetPath();
    char full[260] = {};
    // Goes through ks_BuildFullPath so that a variable in the name is expanded before paths are
    // compared.
    return !path.empty() && ks_BuildFullPath(path.c_str(), nullptr, full) == 1 ? std::string(full)
                                                                                : std::string();
}

} // namespace ksclb::config

// ---------------------------------------------------------------------------------------------
// Paths in ini files

int ini_read_path(const char* file, const char* section, const char* key, char* buffer, int* length)
{
    if (length == nullptr)
        return -1;
    std::string value;
    const int status = ksclb::IniValue(file, section, key, value, 260);
    if (status != 0)
        return status;
    // A relative value counts from the folder of the ini file, not from the current directory.
    const std::string base = FolderOf(file);
    char full[260] = {};
    ks_BuildFullPath(value.c_str(), base.empty() ? nullptr : base.c_str(), full);
    const size_t size = std::strlen(full);
    // Nothing is written when the text does not fit with its terminator: a length of 260 takes up
    // to 259 characters. The test for less than 1 comes first, since a negative length would
    // become huge in the cast.
    if (buffer == nullptr || *length < 1 || size > static_cast<size_t>(*length) - 1)
        return 3;
    std::memcpy(buffer, full, size + 1);
    return 0;
}

namespace ksclb {

// Chooses the form in which a path is stored, following the value already there: relative stays
// relative to the ini file's folder, a variable stays the same variable, and any other text is
// replaced by the path as passed. Only a missing value leaves the choice free. A branch that fails
// does not try the others but ends with the unchanged path.
std::string IniPathToStore(const std::string& current, const std::string& folder, const char* path)
{
    char form[260] = {};
    if (!current.empty() && current.front() == '.') {
        // Kept relative to the ini file's folder.
        if (!folder.empty() && ks_BuildRelativePath(path, folder.c_str(), form) == 1 && form[0] != '\0')
            return form;
    } else if (char variable[64] = {}; ks_FindPathVar(current.c_str(), variable, sizeof variable) == 1) {
        // Climbing is allowed here, so the variable survives even for a path beside its folder, as
        // "$PROJDIR$/../x".
        if (ks_BuildRelativePath(path, variable, form) == 1 && form[0] != '\0')
            return form;
    } else if (current.empty()) {
        // For a new entry the variables come first, without climbing.
        if (ks_BuildRelativePathEx(path, "", form, 0) == 1 && form[0] != '\0')
            return form;
        char relative[260] = {};
        // The ini file's folder is the second choice, and a form that leads out of it is dropped
        // in favour of the path as passed.
        if (ks_BuildRelativePath(path, folder.c_str(), relative) == 1 && relative[0] != '\0' &&
            std::strncmp(relative, "..", 2) != 0)
            return relative;
    }
    return path;
}

} // namespace ksclb

int ini_write_path(const char* file, const char* section, const char* key, const char* path)
{
    if (path == nullptr)
        return 3;
    std::string current;
    const int status = ksclb::IniValue(file, section, key, current, 260);
    // Status -1 ends the call before anything is written. Any other failure is treated as a
    // missing entry, so the form is chosen as for a new one.
    if (status == -1)
        return -1;
    if (status != 0)
        current.clear();
    const std::string stored = ksclb::IniPathToStore(current, FolderOf(file), path);
    return ini_write_string(file, section, key, stored.c_str());
}
