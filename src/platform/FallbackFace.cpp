/*
 * Finds an installed outline face that holds one character. It builds a fontconfig pattern from
 * the family (when given), the character and the outline flag, and lets the configuration and
 * defaults complete it. It then walks fontconfig's sorted list and takes the first face that
 * really has the glyph and is not a bitmap. The result is that face's file path and its face
 * number within the file.
 */
#include "FallbackFace.h"

#include "FontconfigHandles.h"

namespace {

struct FcCharSetDeleter {
    void operator()(FcCharSet* s) const { FcCharSetDestroy(s); }
};

}

bool FindFallbackFace(const std::string& family, char32_t code, std::string& path, int& faceIndex)
{
    if (!FcInit())
        return false;
    FcPatternPtr pattern(FcPatternCreate());
    if (!family.empty())
        FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    std::unique_ptr<FcCharSet, FcCharSetDeleter> wanted(FcCharSetCreate());
    FcCharSetAddChar(wanted.get(), code);
    FcPatternAddCharSet(pattern.get(), FC_CHARSET, wanted.get());
    FcPatternAddBool(pattern.get(), FC_OUTLINE, FcTrue);
    FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
    FcDefaultSubstitute(pattern.get());
    FcResult result = FcResultNoMatch;
    // With trim false, FcFontSort returns every face ordered by closeness, not only those covering
    // the character, so the loop has to test each one itself.
    FcFontSetPtr sorted(FcFontSort(nullptr, pattern.get(), FcFalse, nullptr, &result));
    if (!sorted)
        return false;
    for (int i = 0; i < sorted->nfont; ++i) {
        FcPattern* font = sorted->fonts[i];
        FcCharSet* has = nullptr;
        FcBool outline = FcFalse;
        FcChar8* file = nullptr;
        int index = 0;
        if (FcPatternGetCharSet(font, FC_CHARSET, 0, &has) != FcResultMatch || !FcCharSetHasChar(has, code))
            continue;
        // A face that states no FC_OUTLINE value is kept; only one that reports false is skipped.
        if (FcPatternGetBool(font, FC_OUTLINE, 0, &outline) == FcResultMatch && !outline)
            continue;
        if (FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch)
            continue;
        // When FC_INDEX is absent, index stays 0, the file's first face.
        FcPatternGetInteger(font, FC_INDEX, 0, &index);
        path = reinterpret_cast<const char*>(file);
        faceIndex = index;
        return true;
    }
    return false;
}
