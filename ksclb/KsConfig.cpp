// The main configuration file ks.ksini, the suite's folders and path variables, the user name,
// the Windows version code and the program start.
#include "ksclb/KsConfig.h"

#include "ksclb/Fio.h"
#include "ksclb/Ini.h"
#include "ksclb/KSFileName.h"
#include "ksclb/Ks.h"
#include "ksclb/KsInternal.h"
#include "ksclb/Str.h"

#include "platform/win/ModulePath.h"
#include "platform/win/Process.h"
#include "platform/win/Registry.h"
#include "platform/win/ShellFolders.h"
#include "platform/win/UserName.h"
#include "platform/win/WindowsVersion.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr const char* kSource = "Ks";
constexpr const char* kSuiteKey = "Software\\ks Orvel Software GmbH\\ks Tessal\\2013";
constexpr const char* kAppDataSubDir = "ks Orvel Software GmbH\\ks Tessal\\2013\\";

// The texts that the library keeps for the process; the pointers handed out stay valid.
struct Kept {
    char iniPath[260];
    char installDir[260];
    char binDir[260];
    char bin32Dir[260];
    char bin64Dir[260];
    char binExt32Dir[260];
    char binExt64Dir[260];
    char appDataDir[260];
    char localAppDataDir[260];
    char commonAppDataDir[260];
    char commonDir[260];
    char userDir[260];
    char projDir[260];
    char projDocFolder[256];
    char projDocDir[260];
    char installDirProjekte[260];
    char userName[512];
    char userLogin[512];
    int winCode;
};

Kept& K()
{
    static Kept kept{};
    return kept;
}

// Whether this thread is searching ks.ksini.
thread_local int searchDepth = 0;

class SearchScope {
public:
    SearchScope() { ++searchDepth; }
    ~SearchScope() { --searchDepth; }
    SearchScope(const SearchScope&) = delete;
    SearchScope& operator=(const SearchScope&) = delete;
};

void Error(const char* text, const char* text2 = nullptr)
{
    ks_error(text, text2, nullptr, kSource, __LINE__);
}

void Message(const char* text, const char* text2 = nullptr)
{
    ks_message(text, text2, nullptr, kSource, __LINE__);
}

// A value of the suite's registry key; it counts only when it is not empty and fits 256 bytes.
std::optional<std::string> RegistryValue(const char* name)
{
    std::optional<std::string> value =
        platform::win::RegQueryString(platform::win::RegistryRoot::ClassesRoot, kSuiteKey, name);
    if (!value || value->empty() || value->size() > 255)
        return std::nullopt;
    return value;
}

std::string WithoutTrailingSeparator(std::string path)
{
    while (path.size() > 1 && ksclb::IsSeparator(path.back()))
        path.pop_back();
    return path;
}

// The folder above a folder ("/a/b" -> "/a", "/a" -> "/"); empty for the root or a bare name.
std::string ParentFolder(const std::string& folder)
{
    const std::string path = WithoutTrailingSeparator(folder);
    const size_t slash = path.find_last_of("/\\");
    if (path.size() <= 1 || slash == std::string::npos)
        return {};
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string Joined(const char* folder, const char* name)
{
    char path[260];
    return fio_makepath(path, nullptr, folder, name) != nullptr ? std::string(path) : std::string();
}

bool Exists(const std::string& path)
{
    struct stat info {};
    return !path.empty() && ::stat(path.c_str(), &info) == 0;
}

enum class Search { Found, NotFound, Busy };

// Finds ks.ksini: the registry's folder, the installation folder, the folder of the library.
Search FindIni()
{
    Kept& k = K();
    if (k.iniPath[0] != '\0')
        return Search::Found;
    if (searchDepth > 0)
        return Search::Busy; // a path variable that reads ks.ksini, asked during the search
    std::string found;
    {
        SearchScope scope;
        if (std::optional<std::string> folder = RegistryValue("ks.ini")) {
            char full[260] = {};
            ks_BuildFullPath(folder->c_str(), nullptr, full);
            if (fio_exist(full, "ks.ksini") == 1)
                found = Joined(full, "ks.ksini");
        }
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

std::string IniFolder()
{
    char folder[256] = {};
    fio_divide(K().iniPath, nullptr, folder, nullptr);
    return WithoutTrailingSeparator(folder);
}

bool IsSystemExe(const char* section, const char* key)
{
    return ksclb::EqualNoCase(section, "System") && ksclb::EqualNoCase(key, "Exe");
}

bool Empty(const char* text)
{
    return text == nullptr || text[0] == '\0';
}

const char* KeepFolder(char* kept, const std::string& folder, const char* failure)
{
    if (folder.empty() || folder.size() > 259) {
        kept[0] = '\0';
        Error(failure);
        return kept;
    }
    ksclb::CopyCut(kept, 260, folder);
    return kept;
}

const char* AppDataFolder(char* kept, int csidl)
{
    if (kept[0] != '\0')
        return kept;
    if (std::optional<std::string> folder =
            platform::win::GetShellFolderPathAndSubDir(csidl, kAppDataSubDir)) {
        ksclb::CopyCut(kept, 260, WithoutTrailingSeparator(*folder));
        return kept;
    }
    std::optional<std::string> plain = platform::win::GetShellFolderPath(csidl);
    if (!plain) {
        Message("SHGetFolderPath failed");
        return kept;
    }
    std::string path = *plain + "/" + kAppDataSubDir;
    for (char& c : path) {
        if (c == '\\')
            c = '/';
    }
    // A folder that is there already counts as made.
    if (fio_CreatePath(path.c_str()) != 0 && fio_ispath(path.c_str()) != 1) {
        kept[0] = '\0';
        Message("fio_CreatePath failed", path.c_str());
        return kept;
    }
    ksclb::CopyCut(kept, 260, WithoutTrailingSeparator(path));
    return kept;
}

// The folders of $COMMON_DIR$ and $USER_DIR$ being read on this thread, and the lowest of them
// that its own value (directly or through the other one) asked for again.
thread_local std::vector<const char*> dirsBeingRead;
thread_local size_t lowestAskedAgain = SIZE_MAX;

// $COMMON_DIR$ and $USER_DIR$: the folder of the key in [System], else the installation folder.
// A value that leads back to itself has no folder: it gets the installation folder too.
const char* ConfiguredDir(char* kept, const char* key)
{
    if (searchDepth > 0)
        return nullptr;
    if (kept[0] != '\0')
        return kept;
    for (size_t i = 0; i < dirsBeingRead.size(); ++i) {
        if (dirsBeingRead[i] == kept) {
            lowestAskedAgain = std::min(lowestAskedAgain, i);
            return nullptr;
        }
    }
    const size_t mine = dirsBeingRead.size();
    dirsBeingRead.push_back(kept);
    char folder[260] = {};
    const bool read = ks_suche_pfad("System", key, folder) == 0 && folder[0] != '\0';
    dirsBeingRead.pop_back();
    const bool inCycle = lowestAskedAgain <= mine;
    if (lowestAskedAgain == mine)
        lowestAskedAgain = SIZE_MAX;
    if (read && !inCycle)
        ksclb::CopyCut(kept, 260, folder);
    else
        ksclb::CopyCut(kept, 260, ks_GetInstallDir());
    return kept;
}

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
    return searchDepth > 0 ? nullptr : ks_GetInstallDirProjekte();
}

struct PathVariable {
    const char* name;
    const char* (*value)();
};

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
    if (offered < have || (offered == have && LeadingVariable(out.c_str()) == nullptr))
        out = candidate;
}

std::string FullForm(const char* path)
{
    char full[260] = {};
    ks_BuildFullPath(path, nullptr, full);
    return full;
}

std::string Trimmed(const char* text, size_t limit)
{
    std::string value(text != nullptr ? text : "");
    const size_t first = value.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    value = value.substr(first, value.find_last_not_of(' ') - first + 1);
    return value.substr(0, limit);
}

} // namespace

namespace ksclb {

bool IniSearchInProgress()
{
    return searchDepth > 0;
}

int WindowsVersionCode(unsigned platformId, unsigned major, unsigned minor)
{
    switch (platformId) {
    case platform::win::VER_PLATFORM_WIN32s:
        return 2;
    case platform::win::VER_PLATFORM_WIN32_WINDOWS:
        return 4;
    case platform::win::VER_PLATFORM_WIN32_NT:
        if (major < 4)
            return 3;
        if (major >= 7 || (major == 6 && minor >= 3))
            return 11;
        if (major == 6)
            return 8 + static_cast<int>(minor); // 6.0 -> 8, 6.1 -> 9, 6.2 -> 10
        if (major == 5 && minor == 0)
            return 6;
        if (major == 5 && minor == 1)
            return 7;
        return 5;
    default:
        return 0;
    }
}

} // namespace ksclb

// ---------------------------------------------------------------------------------------------
// ks.ksini and the files and folders named in it

int ks_suche_datei(const char* section, const char* key, const char* file, char* out)
{
    if (out == nullptr)
        return -1;
    const Search search = FindIni();
    const Kept& k = K();
    if (file == nullptr) {
        if (search == Search::Found) {
            ksclb::CopyCut(out, 260, k.iniPath);
            return 0;
        }
        if (search == Search::NotFound)
            Error("ks.ksini not found");
        out[0] = '\0';
        return -1;
    }
    if (Empty(section) || Empty(key)) {
        ksclb::CopyCut(out, 260, k.iniPath);
        return 0;
    }
    if (IsSystemExe(section, key))
        return ks_GetBinFile(file, out) == 1 ? 0 : -1;
    char value[260] = {};
    int length = sizeof value;
    if (search == Search::Found && ini_read_string(k.iniPath, section, key, value, &length) == 0) {
        const std::string base = IniFolder();
        std::string list = value;
        size_t start = 0;
        while (start <= list.size()) {
            size_t end = list.find(';', start);
            if (end == std::string::npos)
                end = list.size();
            const std::string piece = list.substr(start, end - start);
            start = end + 1;
            if (piece.empty())
                continue;
            char folder[260] = {};
            ks_BuildFullPath(piece.c_str(), base.c_str(), folder);
            if (fio_exist(folder, file) == 1) {
                const std::string path = Joined(folder, file);
                if (!path.empty()) {
                    ksclb::CopyCut(out, 260, path);
                    return 0;
                }
            }
        }
        return -1;
    }
    // No entry in ks.ksini: a registry value named like the file names its folder.
    std::optional<std::string> folderValue = RegistryValue(file);
    if (!folderValue)
        return -1;
    char folder[260] = {};
    ks_BuildFullPath(folderValue->c_str(), nullptr, folder);
    if (fio_exist(folder, file) != 1)
        return -1;
    const std::string path = Joined(folder, file);
    if (path.empty())
        return -1;
    ksclb::CopyCut(out, 260, path);
    return 0;
}

int ks_suche_pfad(const char* section, const char* key, char* out)
{
    if (out == nullptr || FindIni() != Search::Found)
        return -1;
    if (IsSystemExe(section, key)) {
        ksclb::CopyCut(out, 260, ks_GetBinDir());
        return 0;
    }
    int length = 260;
    return ini_read_path(K().iniPath, section, key, out, &length) == 0 ? 0 : -1;
}

int ks_suche_pfad_ex(const char* file, const char* section, const char* key, char* out)
{
    if (Empty(file))
        return ks_suche_pfad(section, key, out);
    int length = 260;
    return out != nullptr && ini_read_path(file, section, key, out, &length) == 0 ? 0 : -1;
}

int ks_schreibe_pfad(const char* section, const char* key, const char* path)
{
    if (FindIni() != Search::Found)
        return -1;
    if (IsSystemExe(section, key)) {
        Message("Pfad System / Exe wird nicht mehr geschrieben.");
        return 0;
    }
    return ini_write_path(K().iniPath, section, key, path) == 0 ? 0 : -1;
}

int ks_schreibe_pfad_ex(const char* file, const char* section, const char* key, const char* path)
{
    if (Empty(file))
        return ks_schreibe_pfad(section, key, path);
    return ini_write_path(file, section, key, path) == 0 ? 0 : -1;
}

// ---------------------------------------------------------------------------------------------
// Folders

namespace {
// An object of this library: its address names the library file.
const char kLibraryAnchor = 0;
} // namespace

const char* ks_GetBinDir(void)
{
    Kept& k = K();
    if (k.binDir[0] != '\0')
        return k.binDir;
    const std::string library = platform::win::GetModulePathOf(&kLibraryAnchor);
    return KeepFolder(k.binDir, ParentFolder(library), "Fehler beim Ermitteln des bin-Ordners");
}

const char* ks_GetInstallDir(void)
{
    Kept& k = K();
    if (k.installDir[0] != '\0')
        return k.installDir;
    std::string folder;
    if (std::optional<std::string> value = RegistryValue("InstallDir")) {
        if (Exists(*value))
            folder = WithoutTrailingSeparator(*value);
        else
            Error("InstallDir nicht korrekt gesetzt.");
    }
    if (folder.empty()) {
        const char* bin = ks_GetBinDir();
        if (bin[0] != '\0')
            folder = ParentFolder(bin);
    }
    return KeepFolder(k.installDir, folder, "Fehler beim Ermitteln des Installations-Ordners");
}

namespace {

const char* BinSibling(char* kept, const char* name, const char* failure)
{
    if (kept[0] != '\0')
        return kept;
    const char* bin = ks_GetBinDir();
    const std::string parent = bin[0] != '\0' ? ParentFolder(bin) : std::string();
    return KeepFolder(kept, parent.empty() ? std::string() : Joined(parent.c_str(), name), failure);
}

const char* InstallChild(char* kept, const char* name, const char* failure)
{
    if (kept[0] != '\0')
        return kept;
    const char* install = ks_GetInstallDir();
    return KeepFolder(kept, install[0] != '\0' ? Joined(install, name) : std::string(), failure);
}

int FileIn(const char* folder, const char* file, char* out)
{
    if (file == nullptr || out == nullptr) {
        Error("Null-Pointer");
        return 0;
    }
    return fio_makepath(out, nullptr, folder, file) != nullptr ? 1 : 0;
}

// The file in the first of two folders that holds it; out empty when neither does.
int FileInEither(const char* file, char* out, const char* first, const char* second)
{
    if (file == nullptr || out == nullptr) {
        Error("Null-Pointer");
        return 0;
    }
    out[0] = '\0';
    for (const char* folder : {first, second}) {
        char path[260];
        if (folder[0] != '\0' && fio_makepath(path, nullptr, folder, file) != nullptr &&
            Exists(path)) {
            std::strcpy(out, path);
            return 1;
        }
    }
    return 0;
}

} // namespace

const char* ks_GetBin32Dir(void)
{
    return BinSibling(K().bin32Dir, "bin", "Fehler beim Ermitteln des bin32-Ordners");
}

const char* ks_GetBin64Dir(void)
{
    return BinSibling(K().bin64Dir, "bin64", "Fehler beim Ermitteln des bin64-Ordners");
}

const char* ks_GetBinExt32Dir(void)
{
    return InstallChild(K().binExt32Dir, "binExt", "Fehler beim Ermitteln des binExt32-Ordners");
}

const char* ks_GetBinExt64Dir(void)
{
    return InstallChild(K().binExt64Dir, "binExt64", "Fehler beim Ermitteln des binExt64-Ordners");
}

const char* ks_GetBinExtDir(void)
{
    return ks_GetBinExt32Dir();
}

int ks_GetBin32File(const char* file, char* out)
{
    return FileIn(ks_GetBin32Dir(), file, out);
}

int ks_GetBin64File(const char* file, char* out)
{
    return FileIn(ks_GetBin64Dir(), file, out);
}

int ks_GetBinExt32File(const char* file, char* out)
{
    return FileIn(ks_GetBinExt32Dir(), file, out);
}

int ks_GetBinExt64File(const char* file, char* out)
{
    return FileIn(ks_GetBinExt64Dir(), file, out);
}

int ks_GetBinFile(const char* file, char* out)
{
    return FileInEither(file, out, ks_GetBin32Dir(), ks_GetBin64Dir());
}

int ks_GetBinExtFile(const char* file, char* out)
{
    return FileInEither(file, out, ks_GetBinExt32Dir(), ks_GetBinExt64Dir());
}

const char* ks_GetAppDataDir(void)
{
    return AppDataFolder(K().appDataDir, platform::win::CSIDL_APPDATA);
}

const char* ks_GetLocalAppDataDir(void)
{
    return AppDataFolder(K().localAppDataDir, platform::win::CSIDL_LOCAL_APPDATA);
}

const char* ks_GetCommonAppDataDir(void)
{
    return AppDataFolder(K().commonAppDataDir, platform::win::CSIDL_COMMON_APPDATA);
}

const char* ks_GetInstallDirProjekte(void)
{
    Kept& k = K();
    char value[260] = {};
    int length = sizeof value;
    if (ini_read_string(nullptr, "ks Velmar", "InstallDirProjekte", value, &length) == 0)
        ksclb::CopyCut(k.installDirProjekte, sizeof k.installDirProjekte, value);
    return k.installDirProjekte;
}

const char* ks_GetProjDir(void)
{
    return K().projDir;
}

void ks_SetProjDir(const char* dir)
{
    if (dir != nullptr)
        ksclb::CopyCut(K().projDir, sizeof K().projDir, dir);
}

void ks_SetProjDocFolder(const char* name)
{
    ksclb::CopyCut(K().projDocFolder, sizeof K().projDocFolder, name != nullptr ? name : "");
}

// ---------------------------------------------------------------------------------------------
// Full and relative paths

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
    ksclb::CopyCut(expanded, sizeof expanded, path);
    ExpandVariable(expanded);
    if (expanded[0] == '\0') {
        out[0] = '\0';
        return 1;
    }
    std::string joined = expanded;
    if (!Empty(base) && !IsAbsolute(joined)) {
        char withBase[260];
        if (fio_makepath(withBase, nullptr, base, expanded) != nullptr)
            joined = withBase;
    }
    std::string full;
    ksclb::CopyCut(out, 260, ksclb::FullPath(joined, full) ? full : joined);
    return 1;
}

int ks_BuildRelativePathEx(const char* path, const char* base, char* out, int allowUp)
{
    if (out == nullptr)
        return 0;
    out[0] = '\0';
    if (Empty(path))
        return 0;
    std::vector<std::string> bases;
    if (!Empty(base)) {
        bases.emplace_back(base);
    } else {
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
        if (!name.SetFileName(path, true)) {
            Offer(best, path);
            ksclb::CopyCut(out, 260, best);
            return 0;
        }
        const std::string relative = name.GetRelativePath(folder.c_str(), 16);
        if (relative.empty()) {
            Offer(best, FullForm(path));
            continue;
        }
        if (!isVariable) {
            Offer(best, relative);
            result = 1;
            continue;
        }
        if (relative.rfind("..", 0) == 0 && allowUp == 0) {
            Offer(best, path);
            continue;
        }
        // The variable, a separator and the rest: "$INSTALLDIR$/bin/x".
        std::string rest = relative == "." ? std::string() : relative;
        if (rest.rfind("./", 0) == 0)
            rest.erase(0, 1);
        if (!rest.empty() && rest.front() != '/')
            rest.insert(rest.begin(), '/');
        Offer(best, WithoutTrailingSeparator(b) + rest);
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

// ---------------------------------------------------------------------------------------------
// User, system version, program start

const char* ks_GetUserName(void)
{
    Kept& k = K();
    if (k.userName[0] != '\0')
        return k.userName;
    char value[512] = {};
    int length = sizeof value;
    if (ini_read_string(nullptr, "System", "User", value, &length) != 0)
        value[0] = '\0';
    std::string name = Trimmed(value, 511);
    if (name.empty())
        name = platform::win::GetUserName().substr(0, 511);
    ksclb::CopyCut(k.userName, sizeof k.userName, name);
    return k.userName;
}

void ks_SetUserName(const char* name)
{
    if (name == nullptr)
        return;
    if (ini_write_string(nullptr, "System", "User", name) == 0)
        ksclb::CopyCut(K().userName, sizeof K().userName, Trimmed(name, 511));
}

const char* ks_GetUserLogin(void)
{
    Kept& k = K();
    if (k.userLogin[0] != '\0')
        return k.userLogin;
    std::string login = platform::win::GetUserLogin();
    if (login.empty())
        login = platform::win::GetUserName();
    ksclb::CopyCut(k.userLogin, sizeof k.userLogin, login);
    return k.userLogin;
}

int ks_get_win32(void)
{
    Kept& k = K();
    if (k.winCode >= 1)
        return k.winCode;
    const std::optional<platform::win::OsVersionInfo> version = platform::win::GetVersionEx();
    if (!version)
        return 0;
    const int code = ksclb::WindowsVersionCode(version->platformId, version->major, version->minor);
    k.winCode = code;
    return code;
}

namespace {

// Splits a command line as Windows programs do: blanks separate arguments outside quotes;
// 2n backslashes before a quote give n backslashes and the quote opens or closes, 2n+1 give n
// and a literal quote; other backslashes stand for themselves.
std::vector<std::string> SplitCommandLine(const std::string& line)
{
    std::vector<std::string> args;
    std::string current;
    bool inQuotes = false;
    bool have = false;
    for (size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c == '\\') {
            size_t n = 0;
            while (i + n < line.size() && line[i + n] == '\\')
                ++n;
            if (i + n < line.size() && line[i + n] == '"') {
                current.append(n / 2, '\\');
                if (n % 2 == 1)
                    current += '"';
                else
                    inQuotes = !inQuotes;
                i += n;
            } else {
                current.append(n, '\\');
                i += n - 1;
            }
            have = true;
            continue;
        }
        if (c == '"') {
            inQuotes = !inQuotes;
            have = true;
            continue;
        }
        if ((c == ' ' || c == '\t') && !inQuotes) {
            if (have)
                args.push_back(current);
            current.clear();
            have = false;
            continue;
        }
        current += c;
        have = true;
    }
    if (have)
        args.push_back(current);
    return args;
}

// The program of a command: a name without '/' is looked for along PATH.
std::string ProgramPath(const std::string& name)
{
    if (name.find('/') != std::string::npos)
        return name;
    const char* path = std::getenv("PATH");
    std::string list = path != nullptr ? path : "/usr/bin:/bin";
    size_t start = 0;
    while (start <= list.size()) {
        size_t end = list.find(':', start);
        if (end == std::string::npos)
            end = list.size();
        const std::string folder = end > start ? list.substr(start, end - start) : ".";
        const std::string candidate = folder + "/" + name;
        if (::access(candidate.c_str(), X_OK) == 0)
            return candidate;
        start = end + 1;
    }
    return name;
}

} // namespace

int ks_WinExec(const char* commandLine, unsigned short show)
{
    (void)show; // no windows to show
    const std::string line = std::string(commandLine != nullptr ? commandLine : "").substr(0, 1023);
    const std::vector<std::string> args = SplitCommandLine(line);
    int error = ENOENT;
    if (!args.empty()) {
        const platform::win::ProcessStart start = platform::win::StartProcess(ProgramPath(args[0]), args);
        if (start)
            return 40;
        error = start.error;
    }
    ks_error("CreateProcess is failed; The command line is", line.c_str(), std::strerror(error), kSource,
             __LINE__);
    return 0;
}
