/*
 * Checks the fontconfig-backed registry that answers a registry-style fonts key. FontsKeyValues
 * turns InstalledFace records into sorted name/file pairs, one per family name and style, with the
 * format in parentheses and a #index suffix for numbered faces, and the parameterised cases pin
 * its naming, deduplication and length rules. FontconfigRegistry opens only the fonts key and
 * serves those pairs by index through FontRegistryKey::value. CurrentFontRegistry defaults to a
 * FontconfigRegistry unless SetFontRegistry installs another, and SplitFontFile, FontFileWithFace
 * and InstalledFontFamily convert between file#index strings and a file plus face number.
 */
#include "FontFileFamily.h"
#include "FontconfigRegistry.h"

#include <fontconfig/fontconfig.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace {

using Values = std::vector<std::pair<std::string, std::string>>;

// Flattens values to name/data pairs so whole lists compare in one EXPECT_EQ and print readably on
// failure.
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
                   int index = 0, bool variable = false, const char* format = "TrueType")
{
    // Brace order follows InstalledFace: families, styles, weight, slant, width, file, index,
    // variable flag and format, with a single family and style supplied here.
    return {{family}, {style}, weight, slant, width, file, index, variable, format};
}

struct ValuesCase {
    const char* label;
    std::vector<InstalledFace> faces;
    Values expected;
};

// Lets gtest print a failing case by its label instead of as raw bytes.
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
    // A slash, length-5 letters and the four bytes of .ttf, so 258 gives 1+253+4 = 258 bytes;
    // length must be at least 5.
    return "/" + std::string(length - 5, 'd') + ".ttf";
}

// In the first case the face of regular weight, roman slant and normal width takes the bare family
// name while others append their style, and names sort by byte value, so "DejaVu Sans (" precedes
// "DejaVu Sans Bold". Variable fonts keep named instances, suffix nonzero indices and drop the
// variable pattern. CFF is named OpenType. When files share a name it goes to the path that sorts
// first by bytes, which is why "/X11" beats "/t1" and "/home" beats "/usr". A missing style gives
// the bare family, while a missing family, an overlong family name or a path over 258 bytes drops
// the entry.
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
        ValuesCase{"variable_font_by_its_named_styles",
                   {Face("Velvar", "Regular", 80, 0, 100, "/f/Velvar.ttf"),
                    Face("Velvar", "Thin", 0, 0, 100, "/f/Velvar.ttf", 1 << 16),
                    Face("Velvar", "Black", 210, 0, 100, "/f/Velvar.ttf", 3 << 16),
                    Face("Velvar", "", -1, 0, 100, "/f/Velvar.ttf", 0, true)},
                   {{"Velvar (TrueType)", "/f/Velvar.ttf"},
                    {"Velvar Black (TrueType)", "/f/Velvar.ttf#196608"},
                    {"Velvar Thin (TrueType)", "/f/Velvar.ttf#65536"}}},
        ValuesCase{"collection_face_by_face",
                   {Face("Beta", "Regular", 80, 0, 100, "/f/pair.ttc", 1),
                    Face("Alpha", "Bold", 200, 0, 100, "/f/pair.ttc", 0)},
                   {{"Alpha Bold (TrueType)", "/f/pair.ttc"}, {"Beta (TrueType)", "/f/pair.ttc#1"}}},
        // As fontconfig lists DejaVu Sans Condensed Bold and ExtraLight and
        // a face whose second name is a family of its own.
        ValuesCase{"every_family_name",
                   {{{"DejaVu Sans", "DejaVu Sans Condensed"}, {"Condensed Bold", "Bold"}, 200, 0, 87,
                     "/f/DejaVuSansCondensed-Bold.ttf", 0, false, "TrueType"},
                    {{"DejaVu Sans", "DejaVu Sans Light"}, {"ExtraLight"}, 40, 0, 100,
                     "/f/DejaVuSans-ExtraLight.ttf", 0, false, "TrueType"},
                    {{"Pair", "Pair Black"}, {"Heavy", "Regular"}, 210, 0, 100, "/f/pair.ttc", 1, false, "TrueType"}},
                   {{"DejaVu Sans Condensed Bold (TrueType)", "/f/DejaVuSansCondensed-Bold.ttf"},
                    {"DejaVu Sans ExtraLight (TrueType)", "/f/DejaVuSans-ExtraLight.ttf"},
                    {"DejaVu Sans Light ExtraLight (TrueType)", "/f/DejaVuSans-ExtraLight.ttf"},
                    {"Pair Black (TrueType)", "/f/pair.ttc#1"},
                    {"Pair Heavy (TrueType)", "/f/pair.ttc#1"}}},
        // One design in three formats; Type 1 twice, as .t1 and .pfb.
        ValuesCase{"formats_name_themselves",
                   {Face("Nimbus Sans", "Regular", 80, 0, 100, "/t1/NimbusSans-Regular.t1", 0, false, "Type 1"),
                    Face("Nimbus Sans", "Regular", 80, 0, 100, "/otf/NimbusSans-Regular.otf", 0, false, "CFF"),
                    Face("Nimbus Sans", "Regular", 80, 0, 100, "/ttf/NimbusSans-Regular.ttf"),
                    Face("Nimbus Sans", "Regular", 80, 0, 100, "/X11/NimbusSans-Regular.pfb", 0, false, "Type 1"),
                    Face("Nimbus Sans Narrow", "Regular", 80, 0, 75, "/otf/NimbusSansNarrow-Regular.otf", 0, false,
                         "CFF")},
                   {{"Nimbus Sans (OpenType)", "/otf/NimbusSans-Regular.otf"},
                    {"Nimbus Sans (TrueType)", "/ttf/NimbusSans-Regular.ttf"},
                    {"Nimbus Sans (Type 1)", "/X11/NimbusSans-Regular.pfb"},
                    {"Nimbus Sans Narrow (OpenType)", "/otf/NimbusSansNarrow-Regular.otf"}}},
        ValuesCase{"file_listed_once",
                   {Face("Twice", "Regular", 80, 0, 100, "/f/twice.ttf"),
                    Face("Twice", "Book", 75, 0, 100, "/f/twice.ttf")},
                   {{"Twice (TrueType)", "/f/twice.ttf"}}},
        ValuesCase{"shared_name_goes_to_first_path",
                   {Face("Copy", "Regular", 80, 0, 100, "/usr/share/fonts/copy.ttf"),
                    Face("Copy", "Regular", 80, 0, 100, "/home/u/.fonts/copy.ttf")},
                   {{"Copy (TrueType)", "/home/u/.fonts/copy.ttf"}}},
        ValuesCase{"missing_style_or_family",
                   {Face("Plain", "", 200, 0, 100, "/f/plain.ttf"), Face("", "Regular", 80, 0, 100, "/f/anon.ttf"),
                    {{}, {}, 80, 0, 100, "/f/nameless.ttf", 0, false, "TrueType"}},
                   {{"Plain (TrueType)", "/f/plain.ttf"}}},
        ValuesCase{"paths_longer_than_258_left_out",
                   {Face("Fits", "Regular", 80, 0, 100, PathOfLength(258)),
                    Face("Long", "Regular", 80, 0, 100, PathOfLength(259)),
                    Face(std::string(250, 'N'), "Regular", 80, 0, 100, "/f/long-name.ttf")},
                   {{"Fits (TrueType)", PathOfLength(258)}}}),
    [](const ::testing::TestParamInfo<ValuesCase>& info) { return std::string(info.param.label); });

// Reads from index 0 until value() returns false, so values must run contiguously from zero;
// push_back copies the reused value each time.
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
    // The key named kNtFontsKey and an unrelated path both give null, while the fonts path in
    // mixed case still opens, so matching ignores letter case.
    EXPECT_EQ(registry.openKey(RegistryRoot::LocalMachine, kNtFontsKey), nullptr);
    EXPECT_EQ(registry.openKey(RegistryRoot::LocalMachine, "Software\\Velmora"), nullptr);
    EXPECT_NE(registry.openKey(RegistryRoot::LocalMachine, "SOFTWARE\\microsoft\\Windows\\CurrentVersion\\FONTS"),
              nullptr);
}

TEST(FontconfigRegistry, ListsEveryInstalledOutlineFaceInNameOrder)
{
    FontconfigRegistry registry;
    // Reads the live font list of the test machine, so it needs the DejaVu, Liberation and Nimbus
    // fonts installed.
    const std::unique_ptr<FontRegistryKey> key = registry.openKey(RegistryRoot::LocalMachine, kFontsKey);
    ASSERT_NE(key, nullptr);
    const Values values = Pairs(ReadAll(*key));

    for (std::size_t i = 0; i < values.size(); ++i) {
        const auto& [name, file] = values[i];
        if (i > 0) {
            // Strictly increasing names also prove no name appears twice.
            EXPECT_LT(values[i - 1].first, name);
        }
        EXPECT_TRUE(name.ends_with(" (TrueType)") || name.ends_with(" (OpenType)") || name.ends_with(" (Type 1)"))
            << name;
        EXPECT_TRUE(std::filesystem::path(file).is_absolute()) << file;
        // Strips a trailing #index before checking that the file exists; without a hash rfind
        // returns npos and substr(0, npos) keeps the whole string.
        EXPECT_TRUE(std::filesystem::is_regular_file(file.substr(0, file.rfind('#')))) << file;
    }
    for (const auto& [name, fileName] : Values{{"DejaVu Sans (TrueType)", "DejaVuSans.ttf"},
                                               {"DejaVu Sans Bold (TrueType)", "DejaVuSans-Bold.ttf"},
                                               {"DejaVu Sans Mono (TrueType)", "DejaVuSansMono.ttf"},
                                               {"Liberation Sans (TrueType)", "LiberationSans-Regular.ttf"},
                                               {"Liberation Sans Bold (TrueType)", "LiberationSans-Bold.ttf"},
                                               {"Nimbus Sans (OpenType)", "NimbusSans-Regular.otf"},
                                               {"Nimbus Sans Bold (OpenType)", "NimbusSans-Bold.otf"}}) {
        const auto it = std::find_if(values.begin(), values.end(), [&](const auto& v) { return v.first == name; });
        ASSERT_NE(it, values.end()) << name;
        EXPECT_EQ(std::filesystem::path(it->second).filename(), fileName);
    }
}

TEST(FontRegistry, FontconfigUnlessATestInstallsItsOwn)
{
    // The default is a FontconfigRegistry; installing another redirects CurrentFontRegistry, and
    // passing nullptr restores a default rather than keeping the installed one.
    EXPECT_NE(dynamic_cast<FontconfigRegistry*>(&CurrentFontRegistry()), nullptr);
    FontconfigRegistry other;
    SetFontRegistry(&other);
    EXPECT_EQ(&CurrentFontRegistry(), &other);
    SetFontRegistry(nullptr);
    EXPECT_NE(&CurrentFontRegistry(), &other);
    EXPECT_NE(dynamic_cast<FontconfigRegistry*>(&CurrentFontRegistry()), nullptr);
}

TEST(FontFileName, FaceNumberFollowsTheFileAfterAHash)
{
    const std::string pair = std::string(VELMORA_TEST_DATA) + "/fonts/pair.ttc";
    // Only a trailing hash followed by a positive number that fits an int splits off. An empty,
    // negative or overlong number, or a hash inside the name, leaves the whole string as the file
    // with index 0.
    const struct {
        std::string fontFile;
        std::string file;
        int index;
    } cases[] = {
        {"/f/a.ttf", "/f/a.ttf", 0},
        {"/f/pair.ttc#1", "/f/pair.ttc", 1},
        {"/f/var.ttf#196608", "/f/var.ttf", 196608},
        {"/f/odd#name.ttf", "/f/odd#name.ttf", 0},
        {"/f/a.ttf#", "/f/a.ttf#", 0},
        {"/f/a.ttf#-1", "/f/a.ttf#-1", 0},
        {"/f/a.ttf#99999999999", "/f/a.ttf#99999999999", 0},
        {pair, pair, 0},
    };
    for (const auto& c : cases) {
        std::string file;
        // Starting at -1 shows SplitFontFile writes 0 when there is no face number.
        int index = -1;
        SplitFontFile(c.fontFile, file, index);
        EXPECT_EQ(file, c.file) << c.fontFile;
        EXPECT_EQ(index, c.index) << c.fontFile;
        // The round trip is checked only for nonzero indices, since FontFileWithFace leaves index
        // 0 off, as the last check shows.
        if (c.index != 0) {
            EXPECT_EQ(FontFileWithFace(c.file, c.index), c.fontFile);
        }
    }
    EXPECT_EQ(FontFileWithFace("/f/a.ttf", 0), "/f/a.ttf");
}

// The logo dialog finds the family of a logo's font file, face number and
// all.
TEST(FontFileName, FamilyOfANumberedFace)
{
    const std::string fonts = std::string(VELMORA_TEST_DATA) + "/fonts/";
    for (const char* name : {"pair.ttc", "variable.ttf"})
        ASSERT_TRUE(FcConfigAppFontAddFile(nullptr, reinterpret_cast<const FcChar8*>((fonts + name).c_str())));
    // The bare collection file and its #1 face resolve to the same family, and a face number the
    // file lacks, #7, gives an empty string.
    EXPECT_EQ(InstalledFontFamily(fonts + "pair.ttc"), "Velmora Pair");
    EXPECT_EQ(InstalledFontFamily(fonts + "pair.ttc#1"), "Velmora Pair");
    EXPECT_EQ(InstalledFontFamily(fonts + "variable.ttf#196608"), "Velmora Var");
    EXPECT_EQ(InstalledFontFamily(fonts + "pair.ttc#7"), "");
}

}
