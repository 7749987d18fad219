// The main configuration file ks.ksini: the files and folders named in it. Where it is, the
// folders, the path variables and the system's facts are in KsConfig_Paths.cpp,
// KsConfig_Folders.cpp and KsConfig_System.cpp; what they share in KsConfig_Common.cpp.
#include "ksclb/KsConfig.h"

#include "ksclb/Fio.h"
#include "ksclb/Ini.h"
#include "ksclb/KSFileName.h"
#include "ksclb/Ks.h"
#include "ksclb/KsConfigInternal.h"
#include "ksclb/KsInternal.h"
#include "ksclb/Str.h"

#include "platform/win/Registry.h"

#include <cstring>
#include <optional>
#include <string>
#include <sys/stat.h>

namespace {

using namespace ksclb::config;

// Answers questions about ks.ksini and the files and folders its entries name. Lookups and writes
// in ks.ksini itself start with FindIni, which leaves the path in K().iniPath. The _ex functions
// work on the ini file passed to them and turn to ks.ksini when its name is empty. The entry
// System / Exe is taken from the library's own location, whatever ks.ksini says. A load-time
// constructor hands the lower layers their access to all this.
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

} // namespace

using namespace ksclb::config;

// ---------------------------------------------------------------------------------------------
// ks.ksini and the files and folders named in it

int ks_suche_datei(const char* section, const char* key, const char* file, char* out)
{
    if (out == nullptr)
        return -1;
    const Search search = FindIni();
    const Kept& k = K();
    if (file == nullptr) {
        // Without a file name the question is for the path of ks.ksini itself. Busy gives -1
        // without a report, because the search on this thread has not ended yet.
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
    // ks_GetBinFile answers 1 or 0, which becomes 0 or -1 here.
    if (IsSystemExe(section, key))
        return ks_GetBinFile(file, out) == 1 ? 0 : -1;
    char value[260] = {};
    int length = sizeof value;
    // The entry may list several folders separated by semicolons. Relative ones count from the
    // folder of ks.ksini, and the first folder that holds the file wins.
    if (search == Search::Found && ini_read_string(k.iniPath, section, key, value, &length) == 0) {
        const std::string base = IniFolder();
        std::string list = value;
        size_t start = 0;
        // For "a;b" the pieces are "a" (start 0, end 1) and "b" (start 2, end 3); start is then 4,
        // past the size 3, and the loop ends.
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
        // An entry that exists but leads to no file ends the search; the registry is asked only
        // when the entry could not be read.
        return -1;
    }
    // No entry in ks.ksini: a registry value named like the file names its folder.
    std::optional<std::string> folderValue = RegistryValue(file);
    // This point is also reached when ks.ksini was not found or is still being searched for, so
    // the registry can answer without it.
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
    // out must hold 260 characters. Every failure status of ini_read_path becomes -1.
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
    // Writing this entry counts as done although nothing is stored, since ks_suche_pfad never
    // reads it back.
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


namespace {

// What reports, strings and ini files need of ks.ksini, installed before anything else of the
// library runs.
__attribute__((constructor(101))) void InstallConfigurationAccess()
{
    // The first callback delivers the path of ks.ksini or an empty text, the second lets its
    // caller notice a search under way on the same thread.
    ksclb::InstallConfigurationAccess({
        [](char* out) { return ks_suche_datei(nullptr, nullptr, nullptr, out); },
        [] { return SearchInProgress(); },
        [](const char* key, long* value) { return ini_read_long(nullptr, "System", key, value); },
    });
}

} // namespace

