#include "FontconfigRegistry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using Values = std::vector<std::pair<std::string, std::string>>;

Values Pairs(const std::vector<FontRegistryValue>& values)
{
    Values pairs;
    for (const FontRegistryValue& v : values)
        pairs.emplace_back(v.name, v.data);
    return pairs;
}

// fontconfig's scales: weight 80 regular, 200 bold; slant 0 roman, 110
// oblique; width 100 normal, 87 semi-condensed.
InstalledFace Face(const std::string& family, const char* style, int weight, int slant, int width, const std::string& file,
                   int index = 0, bool variable = false)
{
    return {family, style, weight, slant, width, file, index, variable};
}

struct ValuesCase {
    const char* label;
    std::vector<InstalledFace> faces;
    Values expected;
};

std::ostream& operator<<(std::ostream& os, const ValuesCase& c)
{
    return os << c.label;
}

class FontsKeyValuesTest : public ::testing::TestWithParam<ValuesCase> {};

TEST_P(FontsKeyValuesTest, OneValuePerFontFile)
{
    const ValuesCase& c = GetParam();
    EXPECT_EQ(Pairs(FontsKeyValues(c.faces)), c.expected);
}

// An absolute font path of exactly length bytes.
std::string PathOfLength(std::size_t length)
{
    return "/" + std::string(length - 5, 'd') + ".ttf";
}

INSTANTIATE_TEST_SUITE_P(
    Rules, FontsKeyValuesTest,
    ::testing::Values(
        ValuesCase{"names_by_style_in_byte_order",
                   {Face("DejaVu Sans", "Bold", 200, 0, 100, "/f/DejaVuSans-Bold.ttf"),
                    Face("DejaVu Sans", "Condensed", 80, 0, 87, "/f/DejaVuSansCondensed.ttf"),
                    Face("DejaVu Sans", "Oblique", 80, 110, 100, "/f/DejaVuSans-Oblique.ttf"),
                    Face("DejaVu Sans", "Book", 80, 0, 100, "/f/DejaVuSans.ttf"),
                    Face("Liberation Sans", "Regular", 80, 0, 100, "/f/LiberationSans-Regular.ttf"),
                    Face("Liberation Sans", "Bold Italic", 200, 100, 100, "/f/LiberationSans-BoldItalic.ttf")},
                   {{"DejaVu Sans (TrueType)", "/f/DejaVuSans.ttf"},
                    {"DejaVu Sans Bold (TrueType)", "/f/DejaVuSans-Bold.ttf"},
                    {"DejaVu Sans Condensed (TrueType)", "/f/DejaVuSansCondensed.ttf"},
                    {"DejaVu Sans Oblique (TrueType)", "/f/DejaVuSans-Oblique.ttf"},
                    {"Liberation Sans (TrueType)", "/f/LiberationSans-Regular.ttf"},
                    {"Liberation Sans Bold Italic (TrueType)", "/f/LiberationSans-BoldItalic.ttf"}}},
        // As fontconfig lists a variable font: its default instance at index
        // 0, named instances above, and the variable pattern with a weight range.
        ValuesCase{"variable_font_as_its_default_instance",
                   {Face("Velvar", "Regular", 80, 0, 100, "/f/Velvar.ttf"),
                    Face("Velvar", "Thin", 0, 0, 100, "/f/Velvar.ttf", 1 << 16),
                    Face("Velvar", "Black", 210, 0, 100, "/f/Velvar.ttf", 3 << 16),
                    Face("Velvar", "", -1, 0, 100, "/f/Velvar.ttf", 0, true)},
                   {{"Velvar (TrueType)", "/f/Velvar.ttf"}}},
        ValuesCase{"collection_as_its_first_face",
                   {Face("Beta", "Regular", 80, 0, 100, "/f/pair.ttc", 1),
                    Face("Alpha", "Bold", 200, 0, 100, "/f/pair.ttc", 0)},
                   {{"Alpha Bold (TrueType)", "/f/pair.ttc"}}},
        ValuesCase{"file_listed_once",
                   {Face("Twice", "Regular", 80, 0, 100, "/f/twice.ttf"),
                    Face("Twice", "Book", 75, 0, 100, "/f/twice.ttf")},
                   {{"Twice (TrueType)", "/f/twice.ttf"}}},
        ValuesCase{"shared_name_goes_to_first_path",
                   {Face("Copy", "Regular", 80, 0, 100, "/usr/share/fonts/copy.ttf"),
                    Face("Copy", "Regular", 80, 0, 100, "/home/u/.fonts/copy.ttf")},
                   {{"Copy (TrueType)", "/home/u/.fonts/copy.ttf"}}},
        ValuesCase{"missing_style_or_family",
                   {Face("Plain", "", 200, 0, 100, "/f/plain.ttf"), Face("", "Regular", 80, 0, 100, "/f/anon.ttf")},
                   {{"Plain (TrueType)", "/f/plain.ttf"}}},
        ValuesCase{"paths_longer_than_258_left_out",
                   {Face("Fits", "Regular", 80, 0, 100, PathOfLength(258)),
                    Face("Long", "Regular", 80, 0, 100, PathOfLength(259)),
                    Face(std::string(250, 'N'), "Regular", 80, 0, 100, "/f/long-name.ttf")},
                   {{"Fits (TrueType)", PathOfLength(258)}}}),
    [](const ::testing::TestParamInfo<ValuesCase>& info) { return std::string(info.param.label); });

std::vector<FontRegistryValue> ReadAll(FontRegistryKey& key)
{
    std::vector<FontRegistryValue> values;
    FontRegistryValue value;
    for (std::uint32_t i = 0; key.value(i, value); ++i)
        values.push_back(value);
    return values;
}

TEST(FontconfigRegistry, ServesOnlyTheFontsKey)
{
    FontconfigRegistry registry;
    EXPECT_EQ(registry.openKey(RegistryRoot::LocalMachine, kNtFontsKey), nullptr);
    EXPECT_EQ(registry.openKey(RegistryRoot::LocalMachine, "Software\\Velmora"), nullptr);
    EXPECT_NE(registry.openKey(RegistryRoot::LocalMachine, "SOFTWARE\\microsoft\\Windows\\CurrentVersion\\FONTS"),
              nullptr);
}

TEST(FontconfigRegistry, ListsEveryInstalledTrueTypeFileOnceInNameOrder)
{
    FontconfigRegistry registry;
    const std::unique_ptr<FontRegistryKey> key = registry.openKey(RegistryRoot::LocalMachine, kFontsKey);
    ASSERT_NE(key, nullptr);
    const Values values = Pairs(ReadAll(*key));

    std::set<std::string> files;
    for (std::size_t i = 0; i < values.size(); ++i) {
        const auto& [name, file] = values[i];
        if (i > 0) {
            EXPECT_LT(values[i - 1].first, name);
        }
        EXPECT_TRUE(name.ends_with(" (TrueType)")) << name;
        EXPECT_TRUE(std::filesystem::path(file).is_absolute()) << file;
        EXPECT_TRUE(std::filesystem::is_regular_file(file)) << file;
        EXPECT_TRUE(files.insert(file).second) << file;
    }
    for (const auto& [name, fileName] : Values{{"DejaVu Sans (TrueType)", "DejaVuSans.ttf"},
                                               {"DejaVu Sans Bold (TrueType)", "DejaVuSans-Bold.ttf"},
                                               {"DejaVu Sans Mono (TrueType)", "DejaVuSansMono.ttf"},
                                               {"Liberation Sans (TrueType)", "LiberationSans-Regular.ttf"},
                                               {"Liberation Sans Bold (TrueType)", "LiberationSans-Bold.ttf"}}) {
        const auto it = std::find_if(values.begin(), values.end(), [&](const auto& v) { return v.first == name; });
        ASSERT_NE(it, values.end()) << name;
        EXPECT_EQ(std::filesystem::path(it->second).filename(), fileName);
    }
}

TEST(FontRegistry, FontconfigUnlessATestInstallsItsOwn)
{
    EXPECT_NE(dynamic_cast<FontconfigRegistry*>(&CurrentFontRegistry()), nullptr);
    FontconfigRegistry other;
    SetFontRegistry(&other);
    EXPECT_EQ(&CurrentFontRegistry(), &other);
    SetFontRegistry(nullptr);
    EXPECT_NE(&CurrentFontRegistry(), &other);
    EXPECT_NE(dynamic_cast<FontconfigRegistry*>(&CurrentFontRegistry()), nullptr);
}

}
