/*
 * Serves the installed-fonts registry from fontconfig. InstalledOutlineFaces lists each outline
 * face with its names, styles, file and index. FontsKeyValues turns those faces into sorted,
 * de-duplicated "Family Style (Format)" values whose data is the font file name. openKey hands the
 * values out through a key read by index. FontFileWithFace and SplitFontFile convert between a
 * file with a face number and that single string.
 */
#include "FontconfigRegistry.h"

#include "FontconfigHandles.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <map>
#include <tuple>

namespace {

// A key holding a fixed copy of the values taken when it was opened; any index at or past the end
// returns false.
class ValueListKey : public FontRegistryKey {
public:
    explicit ValueListKey(std::vector<FontRegistryValue> values) : m_values(std::move(values)) {}

    bool value(std::uint32_t index, FontRegistryValue& value) const override
    {
        if (index >= m_values.size())
            return false;
        value = m_values[index];
        return true;
    }

private:
    std::vector<FontRegistryValue> m_values;
};

bool EqualsIgnoringAsciiCase(const std::string& a, const std::string& b)
{
    // Folds only ASCII capitals, so other bytes must match exactly; the four-iterator std::equal
    // also makes strings of different lengths unequal.
    const auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; };
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [&](char x, char y) { return lower(x) == lower(y); });
}

bool IsRegular(const InstalledFace& face)
{
    // A face with any of these three values reported as -1 (a range) never counts as regular.
    return face.weight == FC_WEIGHT_REGULAR && face.slant == FC_SLANT_ROMAN && face.width == FC_WIDTH_NORMAL;
}

std::string String(FcPattern* pattern, const char* object)
{
    FcChar8* value = nullptr;
    if (FcPatternGetString(pattern, object, 0, &value) != FcResultMatch)
        return {};
    return reinterpret_cast<const char*>(value);
}

std::vector<std::string> Strings(FcPattern* pattern, const char* object)
{
    std::vector<std::string> values;
    FcChar8* value = nullptr;
    for (int i = 0; FcPatternGetString(pattern, object, i, &value) == FcResultMatch; ++i)
        values.emplace_back(reinterpret_cast<const char*>(value));
    return values;
}

// The format as the installed-fonts list names it: OpenType for CFF
// outlines, as their files are known.
std::string FormatName(const std::string& format)
{
    return format == "CFF" ? "OpenType" : format;
}

int Integer(FcPattern* pattern, const char* object)
{
    int value = 0;
    // -1 stands for a value that is absent or not a single integer, as with a variable pattern's
    // range.
    return FcPatternGetInteger(pattern, object, 0, &value) == FcResultMatch ? value : -1;
}

}

std::unique_ptr<FontRegistryKey> FontconfigRegistry::openKey(RegistryRoot, const std::string& path)
{
    // Every key of the stand-in lives below the local machine's root, and
    // the NT key does not exist: the version query reports no NT system.
    if (!EqualsIgnoringAsciiCase(path, kFontsKey))
        return nullptr;
    return std::make_unique<ValueListKey>(FontsKeyValues(InstalledOutlineFaces()));
}

std::string FontFileWithFace(const std::string& file, int index)
{
    // For example, ("/f.ttc", 2) gives "/f.ttc#2", while face 0 keeps the bare path.
    return index == 0 ? file : file + "#" + std::to_string(index);
}

void SplitFontFile(const std::string& fontFile, std::string& file, int& index)
{
    file = fontFile;
    index = 0;
    const std::size_t hash = fontFile.rfind('#');
    std::error_code ignored;
    // A name that exists as written is taken whole even when it contains '#', so "/fonts/a#1.ttf"
    // is never split.
    if (hash == std::string::npos || std::filesystem::exists(fontFile, ignored))
        return;
    const char* digits = fontFile.c_str() + hash + 1;
    const char* end = fontFile.c_str() + fontFile.size();
    int number = 0;
    const auto [stop, error] = std::from_chars(digits, end, number);
    // The suffix must be a non-negative decimal that fills the rest of the string and fits in an
    // int; "x.ttc#", "x.ttc#2a" and "x.ttc#-1" stay whole paths with face 0.
    if (digits == end || *digits == '-' || error != std::errc() || stop != end)
        return;
    file = fontFile.substr(0, hash);
    index = number;
}

std::vector<FontRegistryValue> FontsKeyValues(std::vector<InstalledFace> faces)
{
    struct Named {
        FontRegistryValue value;
        std::size_t face;
    };
    std::vector<Named> named;
    for (std::size_t f = 0; f < faces.size(); ++f) {
        const InstalledFace& face = faces[f];
        if (face.variable || face.file.empty())
            continue;
        const std::string data = FontFileWithFace(face.file, face.index);
        for (std::size_t i = 0; i < face.families.size(); ++i) {
            if (face.families[i].empty())
                continue;
            // Where fontconfig gives fewer styles than family names, the
            // first style is the one it is known by.
            const std::string style = i < face.styles.size() ? face.styles[i]
                                      : face.styles.empty() ? std::string()
                                                            : face.styles[0];
            FontRegistryValue value;
            value.name = face.families[i];
            // A face whose weight, slant and width are all regular keeps the bare family name,
            // whatever its style is called ("Book"); otherwise the style is appended unless it is
            // empty or "Regular".
            if (!IsRegular(face) && !style.empty() && style != "Regular")
                value.name += " " + style;
            value.name += " (" + FormatName(face.format) + ")";
            value.data = data;
            if (value.name.size() <= kRegistryStringMaxLength && value.data.size() <= kRegistryStringMaxLength)
                named.push_back({std::move(value), f});
        }
    }
    // Sorting by name, then data, then face number puts equal names next to each other with the
    // smallest data first.
    std::sort(named.begin(), named.end(), [](const Named& a, const Named& b) {
        return std::tie(a.value.name, a.value.data, a.face) < std::tie(b.value.name, b.value.data, b.face);
    });
    // Each face's data goes to the listing that names it first.
    std::map<std::string, std::size_t> owner;
    std::vector<FontRegistryValue> unique;
    for (Named& n : named) {
        const auto [it, added] = owner.emplace(n.value.data, n.face);
        // Equal names are adjacent, so comparing with the last kept value is enough to keep only
        // the smallest data for each name. owner records the first face met for each data string,
        // and another face with the same data is skipped. The owning face's other names still
        // pass.
        if ((!unique.empty() && unique.back().name == n.value.name) || (!added && it->second != n.face))
            continue;
        unique.push_back(std::move(n.value));
    }
    return unique;
}

std::vector<InstalledFace> InstalledOutlineFaces()
{
    // If fontconfig cannot start, the list is empty and so is the fonts key.
    if (!FcInit())
        return {};
    FcPatternPtr pattern(FcPatternCreate());
    FcPatternAddBool(pattern.get(), FC_OUTLINE, FcTrue);
    // The object set limits each listed pattern to the properties read in the loop below.
    FcObjectSetPtr objects(FcObjectSetBuild(FC_FAMILY, FC_STYLE, FC_WEIGHT, FC_SLANT, FC_WIDTH, FC_FILE, FC_INDEX,
                                            FC_VARIABLE, FC_FONTFORMAT, nullptr));
    FcFontSetPtr fonts(FcFontList(nullptr, pattern.get(), objects.get()));
    std::vector<InstalledFace> faces;
    if (!fonts)
        return faces;
    for (int i = 0; i < fonts->nfont; ++i) {
        FcPattern* font = fonts->fonts[i];
        InstalledFace face;
        face.families = Strings(font, FC_FAMILY);
        face.styles = Strings(font, FC_STYLE);
        face.weight = Integer(font, FC_WEIGHT);
        face.slant = Integer(font, FC_SLANT);
        face.width = Integer(font, FC_WIDTH);
        face.file = String(font, FC_FILE);
        face.index = Integer(font, FC_INDEX);
        FcBool variable = FcFalse;
        // A face that does not state FC_VARIABLE counts as not variable.
        face.variable = FcPatternGetBool(font, FC_VARIABLE, 0, &variable) == FcResultMatch && variable;
        face.format = String(font, FC_FONTFORMAT);
        faces.push_back(std::move(face));
    }
    return faces;
}
