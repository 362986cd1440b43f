#include "FontFamilies.h"

#include "FontconfigHandles.h"

#include <set>

std::vector<std::string> OutlineFontFamilies()
{
    if (!FcInit())
        return {};
    FcPatternPtr pattern(FcPatternCreate());
    FcPatternAddBool(pattern.get(), FC_OUTLINE, FcTrue);
    FcObjectSetPtr objects(FcObjectSetBuild(FC_FAMILY, nullptr));
    FcFontSetPtr fonts(FcFontList(nullptr, pattern.get(), objects.get()));
    std::set<std::string> families;
    if (fonts) {
        for (int i = 0; i < fonts->nfont; ++i) {
            // A font may have several family names ("DejaVu Sans" and "DejaVu
            // Sans Light", or localised ones); each finds it.
            FcChar8* family = nullptr;
            for (int n = 0; FcPatternGetString(fonts->fonts[i], FC_FAMILY, n, &family) == FcResultMatch; ++n)
                families.insert(reinterpret_cast<const char*>(family));
        }
    }
    return {families.begin(), families.end()};
}
