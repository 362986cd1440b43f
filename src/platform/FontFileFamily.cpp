/*
 * Maps a font file name to its family. It splits off any "#N" face number, asks fontconfig to list
 * installed faces with that exact file and index, and returns the first family name of the first
 * match. The result is empty when fontconfig cannot start or nothing matches.
 */
#include "FontFileFamily.h"

#include "FontconfigHandles.h"
#include "FontconfigRegistry.h"

std::string InstalledFontFamily(const std::string& path)
{
    if (path.empty() || !FcInit())
        return {};
    std::string file;
    int index = 0;
    SplitFontFile(path, file, index);
    FcPatternPtr pattern(FcPatternCreate());
    FcPatternAddString(pattern.get(), FC_FILE, reinterpret_cast<const FcChar8*>(file.c_str()));
    FcPatternAddInteger(pattern.get(), FC_INDEX, index);
    FcObjectSetPtr objects(FcObjectSetBuild(FC_FAMILY, nullptr));
    FcFontSetPtr fonts(FcFontList(nullptr, pattern.get(), objects.get()));
    FcChar8* family = nullptr;
    if (!fonts || fonts->nfont == 0 || FcPatternGetString(fonts->fonts[0], FC_FAMILY, 0, &family) != FcResultMatch)
        return {};
    return reinterpret_cast<const char*>(family);
}
