/*
 * Asks fontconfig for the fonts of a freshly loaded configuration and turns the answer into plain
 * pairs of name and file. A font with several full names yields one pair for each, all with the
 * same file.
 */
#include "platform/fonts/Fonts.h"

#include <fontconfig/fontconfig.h>
#include <memory>

namespace platform::fonts {

std::vector<InstalledFont> InstalledFonts()
{
    std::vector<InstalledFont> fonts;
    // A configuration of its own for each call, so that a changed FONTCONFIG_FILE counts.
    const std::unique_ptr<FcConfig, void (*)(FcConfig*)> config(FcInitLoadConfigAndFonts(), FcConfigDestroy);
    if (!config)
        return fonts;
    // An empty pattern matches every font; the object set limits what comes back to the two
    // properties read below.
    const std::unique_ptr<FcPattern, void (*)(FcPattern*)> pattern(FcPatternCreate(), FcPatternDestroy);
    const std::unique_ptr<FcObjectSet, void (*)(FcObjectSet*)> objects(
        FcObjectSetBuild(FC_FULLNAME, FC_FILE, nullptr), FcObjectSetDestroy);
    if (!pattern || !objects)
        return fonts;
    const std::unique_ptr<FcFontSet, void (*)(FcFontSet*)> set(
        FcFontList(config.get(), pattern.get(), objects.get()), FcFontSetDestroy);
    if (!set)
        return fonts;
    for (int i = 0; i < set->nfont; ++i) {
        FcChar8* file = nullptr;
        if (FcPatternGetString(set->fonts[i], FC_FILE, 0, &file) != FcResultMatch)
            continue;
        FcChar8* name = nullptr;
        // Both strings belong to the pattern, so they are copied before `set` is freed.
        for (int n = 0; FcPatternGetString(set->fonts[i], FC_FULLNAME, n, &name) == FcResultMatch; ++n)
            fonts.push_back(InstalledFont{reinterpret_cast<const char*>(name), reinterpret_cast<const char*>(file)});
    }
    return fonts;
}

} // namespace platform::fonts
