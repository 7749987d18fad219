#pragma once
// What the sources of the configuration (KsConfig*.cpp) share: the texts kept for the process,
// the place of ks.ksini and small helpers. Not part of the library's interface.
#include <optional>
#include <string>

class CKSFileName;

namespace ksclb::config {

inline constexpr const char* kSource = "Ks";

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

Kept& K();

// Whether the search for ks.ksini is running on this thread: the path variables that read
// ks.ksini stay out of the search.
bool SearchInProgress();

// Finds ks.ksini once (K().iniPath): the registry's folder, the installation folder, the folder
// of the library. Busy while the search runs on this thread.
enum class Search { Found, NotFound, Busy };
Search FindIni();

void Error(const char* text, const char* text2 = nullptr);
void Message(const char* text, const char* text2 = nullptr);

// A value of the suite's registry key; it counts only when it is not empty and fits 256 bytes.
std::optional<std::string> RegistryValue(const char* name);

std::string WithoutTrailingSeparator(std::string path);

bool Empty(const char* text);

// The file `name` in `folder` (fio_makepath); empty when the path is too long.
std::string Joined(const char* folder, const char* name);

// The absolute form of a file name, its path variable expanded; empty when it has none.
std::string AbsolutePathOf(CKSFileName& name);

} // namespace ksclb::config
