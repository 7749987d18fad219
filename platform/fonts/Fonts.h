#pragma once
// The installed fonts, in place of the system's font registry: for each font its full names
// (the names a user picks) and its file, from fontconfig. FONTCONFIG_FILE chooses another
// configuration, as everywhere in fontconfig.
#include <string>
#include <vector>

namespace platform::fonts {

struct InstalledFont {
    std::string fullName;
    std::string file;
};

// Empty when fontconfig cannot be set up.
std::vector<InstalledFont> InstalledFonts();

} // namespace platform::fonts
