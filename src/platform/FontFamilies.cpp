#include "FontFamilies.h"

#include "FontconfigHandles.h"

#include <set>

std::vector<std::string> TrueTypeFontFamilies()
{
    if (!FcInit())
        return {};
    FcPatternPtr pattern(FcPatternCreate());
    FcPatternAddString(pattern.get(), FC_FONTFORMAT, reinterpret_cast<const FcChar8*>("TrueType"));
    FcObjectSetPtr objects(FcObjectSetBuild(FC_FAMILY, nullptr));
    FcFontSetPtr fonts(FcFontList(nullptr, pattern.get(), objects.get()));
    std::set<std::string> families;
    if (fonts) {
        for (int i = 0; i < fonts->nfont; ++i) {
            FcChar8* family = nullptr;
            // A font may list several family names (localised ones after the
            // first); the first is the one it is known by.
            if (FcPatternGetString(fonts->fonts[i], FC_FAMILY, 0, &family) == FcResultMatch)
                families.insert(reinterpret_cast<const char*>(family));
        }
    }
    return {families.begin(), families.end()};
}
