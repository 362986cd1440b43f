#include "FontconfigRegistry.h"

#include "FontconfigHandles.h"

#include <algorithm>
#include <set>
#include <tuple>

namespace {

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
    const auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; };
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [&](char x, char y) { return lower(x) == lower(y); });
}

bool IsRegular(const InstalledFace& face)
{
    return face.weight == FC_WEIGHT_REGULAR && face.slant == FC_SLANT_ROMAN && face.width == FC_WIDTH_NORMAL;
}

std::string String(FcPattern* pattern, const char* object)
{
    FcChar8* value = nullptr;
    if (FcPatternGetString(pattern, object, 0, &value) != FcResultMatch)
        return {};
    return reinterpret_cast<const char*>(value);
}

int Integer(FcPattern* pattern, const char* object)
{
    int value = 0;
    return FcPatternGetInteger(pattern, object, 0, &value) == FcResultMatch ? value : -1;
}

}

std::unique_ptr<FontRegistryKey> FontconfigRegistry::openKey(RegistryRoot, const std::string& path)
{
    // Every key of the stand-in lives below the local machine's root, and
    // the NT key does not exist: the version query reports no NT system.
    if (!EqualsIgnoringAsciiCase(path, kFontsKey))
        return nullptr;
    return std::make_unique<ValueListKey>(FontsKeyValues(InstalledTrueTypeFaces()));
}

std::vector<FontRegistryValue> FontsKeyValues(std::vector<InstalledFace> faces)
{
    std::vector<FontRegistryValue> values;
    for (const InstalledFace& face : faces) {
        if (face.index != 0 || face.variable || face.family.empty() || face.file.empty())
            continue;
        FontRegistryValue value;
        value.name = face.family;
        if (!IsRegular(face) && !face.style.empty())
            value.name += " " + face.style;
        value.name += " (TrueType)";
        value.data = face.file;
        if (value.name.size() <= kRegistryStringMaxLength && value.data.size() <= kRegistryStringMaxLength)
            values.push_back(std::move(value));
    }
    std::sort(values.begin(), values.end(), [](const FontRegistryValue& a, const FontRegistryValue& b) {
        return std::tie(a.name, a.data) < std::tie(b.name, b.data);
    });
    std::set<std::string> files;
    std::vector<FontRegistryValue> unique;
    for (FontRegistryValue& value : values) {
        if ((!unique.empty() && unique.back().name == value.name) || !files.insert(value.data).second)
            continue;
        unique.push_back(std::move(value));
    }
    return unique;
}

std::vector<InstalledFace> InstalledTrueTypeFaces()
{
    if (!FcInit())
        return {};
    FcPatternPtr pattern(FcPatternCreate());
    FcPatternAddString(pattern.get(), FC_FONTFORMAT, reinterpret_cast<const FcChar8*>("TrueType"));
    FcObjectSetPtr objects(FcObjectSetBuild(FC_FAMILY, FC_STYLE, FC_WEIGHT, FC_SLANT, FC_WIDTH, FC_FILE, FC_INDEX,
                                            FC_VARIABLE, nullptr));
    FcFontSetPtr fonts(FcFontList(nullptr, pattern.get(), objects.get()));
    std::vector<InstalledFace> faces;
    if (!fonts)
        return faces;
    for (int i = 0; i < fonts->nfont; ++i) {
        FcPattern* font = fonts->fonts[i];
        InstalledFace face;
        face.family = String(font, FC_FAMILY);
        face.style = String(font, FC_STYLE);
        face.weight = Integer(font, FC_WEIGHT);
        face.slant = Integer(font, FC_SLANT);
        face.width = Integer(font, FC_WIDTH);
        face.file = String(font, FC_FILE);
        face.index = Integer(font, FC_INDEX);
        FcBool variable = FcFalse;
        face.variable = FcPatternGetBool(font, FC_VARIABLE, 0, &variable) == FcResultMatch && variable;
        faces.push_back(std::move(face));
    }
    return faces;
}
