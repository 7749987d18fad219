// The suite's folders: the installation and program folders, the application-data folders
// and the project folder.
#include "ksclb/KsConfig.h"

#include "ksclb/Fio.h"
#include "ksclb/Ini.h"
#include "ksclb/KSFileName.h"
#include "ksclb/Ks.h"
#include "ksclb/KsConfigInternal.h"
#include "ksclb/KsInternal.h"
#include "ksclb/Str.h"

#include "platform/win/ModulePath.h"
#include "platform/win/ShellFolders.h"

#include <cstring>
#include <optional>
#include <string>
#include <sys/stat.h>

using namespace ksclb::config;

namespace {

// Determines the suite's folders on first request and keeps them in K(), so the pointers handed
// out stay valid. An empty buffer means "not determined yet", so a failed attempt is repeated on
// the next call. The folder of the library file is the root of the chain: the installation folder
// comes from the registry or else from its parent, the bin folders lie beside it, and the binExt
// folders lie below the installation folder. The project folder is different: it is whatever the
// caller last set.
constexpr const char* kAppDataSubDir = "ks Orvel Software GmbH\\ks Tessal\\2013\\";

// The folder above a folder ("/a/b" -> "/a", "/a" -> "/"); empty for the root or a bare name.
std::string ParentFolder(const std::string& folder)
{
    // Trailing separators go first, so "/a/b/" gives "/a" just as "/a/b" does.
    const std::string path = WithoutTrailingSeparator(folder);
    const size_t slash = path.find_last_of("/\\");
    if (path.size() <= 1 || slash == std::string::npos)
        return {};
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

// True for files and folders alike. stat follows symbolic links, so a link without a target counts
// as missing.
bool Exists(const std::string& path)
{
    struct stat info {};
    return !path.empty() && ::stat(path.c_str(), &info) == 0;
}

// Stores a folder or reports the failure. More than 259 characters would not fit with the
// terminator, and such a path is refused rather than cut, because a cut path would name a
// different folder.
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
    // The first attempt asks for the application-data folder together with the suite's subfolder.
    // Only if that fails is the path put together and created below.
    if (std::optional<std::string> folder =
            platform::win::GetShellFolderPathAndSubDir(csidl, kAppDataSubDir)) {
        ksclb::CopyCut(kept, 260, WithoutTrailingSeparator(*folder));
        return kept;
    }
    std::optional<std::string> plain = platform::win::GetShellFolderPath(csidl);
    if (!plain) {
        // kept is still empty here, so the caller gets an empty text and not NULL.
        Message("SHGetFolderPath failed");
        return kept;
    }
    std::string path = *plain + "/" + kAppDataSubDir;
    // The subfolder constant is written with backslashes, which are ordinary characters in a file
    // name on this platform and would make one oddly named folder instead of three levels.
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

} // namespace


namespace {
// An object of this library: its address names the library file.
const char kLibraryAnchor = 0;
} // namespace

const char* ks_GetBinDir(void)
{
    Kept& k = K();
    if (k.binDir[0] != '\0')
        return k.binDir;
    // The address of an object inside the library leads to the library file, not to the program
    // that loaded it: "/opt/s/bin/libksclb.so" gives "/opt/s/bin".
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
        // A registry value counts only if the folder exists. Otherwise it is reported and the
        // parent of the library's folder is used, "/opt/s" for "/opt/s/bin".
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

// Builds a folder next to the library's own, "/opt/s/bin64" for "/opt/s/bin". It starts from
// ks_GetBinDir, so an InstallDir in the registry does not move it, and it does not check that the
// folder exists.
const char* BinSibling(char* kept, const char* name, const char* failure)
{
    if (kept[0] != '\0')
        return kept;
    const char* bin = ks_GetBinDir();
    const std::string parent = bin[0] != '\0' ? ParentFolder(bin) : std::string();
    return KeepFolder(kept, parent.empty() ? std::string() : Joined(parent.c_str(), name), failure);
}

// Unlike BinSibling this follows the installation folder, and with it the registry value.
const char* InstallChild(char* kept, const char* name, const char* failure)
{
    if (kept[0] != '\0')
        return kept;
    const char* install = ks_GetInstallDir();
    return KeepFolder(kept, install[0] != '\0' ? Joined(install, name) : std::string(), failure);
}

// Only joins the names; 1 does not mean that the file exists.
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
    // Cleared before the search so that a failure never leaves an older path in the caller's
    // buffer.
    out[0] = '\0';
    for (const char* folder : {first, second}) {
        char path[260];
        if (folder[0] != '\0' && fio_makepath(path, nullptr, folder, file) != nullptr &&
            Exists(path)) {
            // path holds at most 259 characters and a terminator, so out needs room for 260.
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
    // Both folders are determined before the first is searched, so a failure to determine either
    // is reported even if the file lies in the other.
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
    // Read anew on each call. The kept text changes only after a successful read, so a failure
    // returns the previous value, or an empty text if there was none.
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
    // NULL leaves the project folder as it was; an empty text clears it.
    if (dir != nullptr)
        ksclb::CopyCut(K().projDir, sizeof K().projDir, dir);
}

void ks_SetProjDocFolder(const char* name)
{
    // Here NULL clears the name. $PROJDOCDIR$ is rebuilt on each use and so picks up the change at
    // once.
    ksclb::CopyCut(K().projDocFolder, sizeof K().projDocFolder, name != nullptr ? name : "");
}

