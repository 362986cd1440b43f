/*
 * Finds a TrueType file through fontconfig and splits its path into directory and name.
 * FindTrueTypeFace first lists the family's regular, roman, normal-width, non-variable faces at
 * index 0 and takes the smallest path. Failing that, it walks fontconfig's sorted sans-serif
 * matches for the first that passes the same format, index and variable tests. FindDefaultFace
 * does this once for Liberation Sans and caches the result.
 */
#include "DefaultFace.h"

#include "FontconfigHandles.h"

#include <algorithm>
#include <string_view>
#include <vector>

namespace {

// Only recasts the pointer for fontconfig's FcChar8 parameters; the bytes are unchanged.
const FcChar8* Utf8(const char* s)
{
    return reinterpret_cast<const FcChar8*>(s);
}

// The file of family's regular face (regular weight, roman slant, normal
// width), as opened by path: face 0, not a variable font's axes.
std::string RegularFaceFile(const std::string& family)
{
    FcPatternPtr pattern(FcPatternCreate());
    FcPatternAddString(pattern.get(), FC_FAMILY, Utf8(family.c_str()));
    FcPatternAddString(pattern.get(), FC_FONTFORMAT, Utf8("TrueType"));
    FcPatternAddInteger(pattern.get(), FC_WEIGHT, FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern.get(), FC_SLANT, FC_SLANT_ROMAN);
    FcPatternAddInteger(pattern.get(), FC_WIDTH, FC_WIDTH_NORMAL);
    FcPatternAddInteger(pattern.get(), FC_INDEX, 0);
    FcPatternAddBool(pattern.get(), FC_VARIABLE, FcFalse);
    FcObjectSetPtr objects(FcObjectSetBuild(FC_FILE, nullptr));
    FcFontSetPtr fonts(FcFontList(nullptr, pattern.get(), objects.get()));
    std::vector<std::string> files;
    for (int i = 0; fonts && i < fonts->nfont; ++i) {
        FcChar8* file = nullptr;
        if (FcPatternGetString(fonts->fonts[i], FC_FILE, 0, &file) == FcResultMatch)
            files.emplace_back(reinterpret_cast<const char*>(file));
    }
    // The same face installed twice: take one, the same one every run.
    return files.empty() ? std::string() : *std::min_element(files.begin(), files.end());
}

std::string BestSansSerifFile()
{
    FcPatternPtr pattern(FcPatternCreate());
    FcPatternAddString(pattern.get(), FC_FAMILY, Utf8("sans-serif"));
    // Substitution expands sans-serif into the configured preferred families before sorting, so
    // the candidates follow local preference.
    FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
    FcDefaultSubstitute(pattern.get());
    FcResult result = FcResultNoMatch;
    FcFontSetPtr fonts(FcFontSort(nullptr, pattern.get(), FcFalse, nullptr, &result));
    for (int i = 0; fonts && i < fonts->nfont; ++i) {
        FcPattern* font = fonts->fonts[i];
        FcChar8* format = nullptr;
        FcChar8* file = nullptr;
        int index = -1;
        FcBool variable = FcFalse;
        if (FcPatternGetString(font, FC_FONTFORMAT, 0, &format) != FcResultMatch
            || std::string_view(reinterpret_cast<const char*>(format)) != "TrueType")
            continue;
        if (FcPatternGetInteger(font, FC_INDEX, 0, &index) != FcResultMatch || index != 0)
            continue;
        // A face that reports no variable property passes this test; only an explicit true
        // excludes it.
        if (FcPatternGetBool(font, FC_VARIABLE, 0, &variable) == FcResultMatch && variable)
            continue;
        if (FcPatternGetString(font, FC_FILE, 0, &file) == FcResultMatch)
            return reinterpret_cast<const char*>(file);
    }
    return {};
}

struct Face {
    bool found = false;
    std::string dir;
    std::string file;
};

}

bool FindTrueTypeFace(const std::string& family, std::string& fontDir, std::string& fontFile)
{
    fontDir.clear();
    fontFile.clear();
    // If fontconfig cannot initialise, both outputs stay empty and the result is false.
    if (!FcInit())
        return false;
    std::string path = RegularFaceFile(family);
    if (path.empty())
        path = BestSansSerifFile();
    const std::size_t slash = path.rfind('/');
    // An empty path from both searches, a path with no slash, or one ending in a slash fails here.
    // Otherwise the slash stays with the directory, so /a/b.ttf gives /a/ and b.ttf.
    if (slash == std::string::npos || slash + 1 == path.size())
        return false;
    fontDir = path.substr(0, slash + 1);
    fontFile = path.substr(slash + 1);
    return true;
}

bool FindDefaultFace(std::string& fontDir, std::string& fontFile)
{
    // Initialised on the first call only; later calls return the cached result even if the
    // installed fonts change.
    static const Face face = [] {
        Face f;
        f.found = FindTrueTypeFace("Liberation Sans", f.dir, f.file);
        return f;
    }();
    fontDir = face.dir;
    fontFile = face.file;
    return face.found;
}
