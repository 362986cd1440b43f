/*
 * Tests GetFontFile, which looks a face name up among font values and returns the matched value's
 * name and file. The first group installs a TestRegistry holding chosen values. It checks that the
 * first value whose name begins with the face wins, with ASCII case folded. It checks that a miss
 * keeps displayName and empties fontFile, that every lookup closes its key, and what the trace
 * prints. The last group asks the machine's own fonts through fontconfig, so it depends on the
 * fonts installed.
 */
#include "GetFontFile.h"

#include "FontFamilies.h"

#include "TestRegistry.h"

#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Holds the same two values as kBoldFirst in the other order, since order alone decides which
// prefix match is met first.
const std::vector<FontRegistryValue> kSampleFirst = {{"Sample (TrueType)", "sample.ttf"},
                                                     {"Sample Bold (TrueType)", "sampleb.ttf"}};
const std::vector<FontRegistryValue> kBoldFirst = {{"Sample Bold (TrueType)", "sampleb.ttf"},
                                                   {"Sample (TrueType)", "sample.ttf"}};

// One row of the lookup table: the expected displayName "unchanged" and fontFile "" describe a
// miss, because the test seeds "unchanged" and "stale.ttf" before each call.
struct LookupCase {
    const char* label;
    std::vector<FontRegistryValue> values;
    const char* face;
    bool found;
    const char* displayName;  // "unchanged" when nothing is found
    const char* fontFile;
};

// Prints only the label so that gtest names the failing row readably.
std::ostream& operator<<(std::ostream& os, const LookupCase& c)
{
    return os << c.label;
}

class LookupTest : public WithTestRegistry, public ::testing::WithParamInterface<LookupCase> {};

TEST_P(LookupTest, FirstValueWhoseNameBeginsWithTheFaceWins)
{
    const LookupCase& c = GetParam();
    setFontsKey(c.values);
    // Seeded so that a miss shows what it touches: displayName must stay as it is, and fontFile
    // must be cleared.
    std::string displayName = "unchanged";
    std::string fontFile = "stale.ttf";

    EXPECT_EQ(GetFontFile(c.face, displayName, fontFile), c.found);
    EXPECT_EQ(displayName, c.displayName);
    EXPECT_EQ(fontFile, c.fontFile);
    // Zero open keys after every row, hit or miss, shows that the lookup closes the key it opened.
    EXPECT_EQ(registry.openKeys, 0);
}

// A name or data field gets 259 bytes with its terminating zero, so 258 characters fit and 259 do
// not.
const std::string k258(258, 'x');
const std::string k259(259, 'x');

// In longer_face_listed_first, "Sample" is a prefix of "Sample Bold (TrueType)", which is listed
// first, so the bold file wins. In prefix_only_not_inside, "Bold" appears in a name but not at its
// start. In only_ascii_case_folds, 0xC9 and 0xE9 differ only by 0x20, the bit ASCII folding
// ignores, yet they do not match. A 258-character value is skipped and the walk goes on, while a
// 259-character name or data ends the lookup before "Sample" is reached.
INSTANTIATE_TEST_SUITE_P(
    PrefixAndOrder, LookupTest,
    ::testing::Values(
        LookupCase{"regular_first", kSampleFirst, "Sample", true, "Sample (TrueType)", "sample.ttf"},
        LookupCase{"bold_by_name", kSampleFirst, "sample bold", true, "Sample Bold (TrueType)", "sampleb.ttf"},
        LookupCase{"bold_any_case", kSampleFirst, "SaMPLE BOLD", true, "Sample Bold (TrueType)", "sampleb.ttf"},
        LookupCase{"longer_face_listed_first", kBoldFirst, "Sample", true, "Sample Bold (TrueType)", "sampleb.ttf"},
        LookupCase{"no_such_face", kSampleFirst, "Other", false, "unchanged", ""},
        LookupCase{"face_longer_than_name", kSampleFirst, "Sample (TrueType) Italic", false, "unchanged", ""},
        LookupCase{"prefix_only_not_inside", kSampleFirst, "Bold", false, "unchanged", ""},
        LookupCase{"only_ascii_case_folds", {{"\xC9tude (TrueType)", "etude.ttf"}}, "\xE9tude", false, "unchanged", ""},
        LookupCase{"full_path_unchanged", {{"Arial (TrueType)", "/opt/fonts/arial.ttf"}}, "arial", true,
                   "Arial (TrueType)", "/opt/fonts/arial.ttf"},
        LookupCase{"empty_key", {}, "Sample", false, "unchanged", ""},
        LookupCase{"value_of_258_read_past", {{k258, "x.ttf"}, {"Sample (TrueType)", "sample.ttf"}}, "Sample",
                   true, "Sample (TrueType)", "sample.ttf"},
        LookupCase{"value_of_259_ends_lookup", {{k259, "x.ttf"}, {"Sample (TrueType)", "sample.ttf"}}, "Sample",
                   false, "unchanged", ""},
        LookupCase{"data_of_259_ends_lookup", {{"Long (TrueType)", k259}, {"Sample (TrueType)", "sample.ttf"}},
                   "Sample", false, "unchanged", ""}),
    [](const ::testing::TestParamInfo<LookupCase>& info) { return std::string(info.param.label); });

// A null or empty face returns false and clears fontFile without opening any key (opens stays 0).
TEST_F(WithTestRegistry, NullOrEmptyFaceFindsNothingWithoutReading)
{
    setFontsKey(kSampleFirst);
    std::string displayName = "unchanged";
    std::string fontFile = "stale.ttf";
    EXPECT_FALSE(GetFontFile(nullptr, displayName, fontFile));
    EXPECT_EQ(fontFile, "");
    fontFile = "stale.ttf";
    EXPECT_FALSE(GetFontFile("", displayName, fontFile));
    EXPECT_EQ(fontFile, "");
    EXPECT_EQ(displayName, "unchanged");
    EXPECT_EQ(registry.opens, 0);
}

TEST_F(WithTestRegistry, MissingKeyFindsNothing)
{
    std::string displayName = "unchanged";
    std::string fontFile;
    EXPECT_FALSE(GetFontFile("Sample", displayName, fontFile));
    // The attempt to open the missing key is still counted, though it yields no handle.
    EXPECT_EQ(registry.opens, 1);
    EXPECT_EQ(displayName, "unchanged");
    EXPECT_EQ(fontFile, "");
}

TEST_F(WithTestRegistry, NoWindowsVersionMeansTheNtKeyIsNeverRead)
{
    // Only the NT key holds values here; with no Windows version detected, the lookup reads
    // kFontsKey alone, so it misses until that key is filled.
    registry.keys[kNtFontsKey] = kSampleFirst;
    std::string displayName;
    std::string fontFile;
    EXPECT_FALSE(GetFontFile("Sample", displayName, fontFile));
    setFontsKey({{"Sample (TrueType)", "other.ttf"}});
    EXPECT_TRUE(GetFontFile("Sample", displayName, fontFile));
    EXPECT_EQ(fontFile, "other.ttf");
}

TEST_F(WithTestRegistry, EachLookupOpensAndClosesTheKeyAndStartsAtTheFirstValue)
{
    setFontsKey(kSampleFirst);
    std::string displayName;
    std::string fontFile;

    ASSERT_TRUE(GetFontFile("Sample Bold", displayName, fontFile));
    EXPECT_EQ(fontFile, "sampleb.ttf");
    EXPECT_EQ(registry.openKeys, 0);

    ASSERT_TRUE(GetFontFile("Sample", displayName, fontFile));
    EXPECT_EQ(fontFile, "sample.ttf");
    EXPECT_EQ(displayName, "Sample (TrueType)");
    EXPECT_EQ(registry.openKeys, 0);
    EXPECT_EQ(registry.opens, 2);
    // The first lookup reads indices 0 and 1 to reach the bold value; the second starts again at 0
    // and stops at its first match.
    EXPECT_EQ(registry.reads, (std::vector<std::uint32_t>{0, 1, 0}));
}

// The trace lines are for debugging: silent unless VELMORA_TRACE is set.
class TraceTest : public WithTestRegistry {
protected:
    // Unsets the variable so it cannot leak into later tests, then lets the base class close any
    // key and uninstall the registry.
    void TearDown() override
    {
        unsetenv("VELMORA_TRACE");
        WithTestRegistry::TearDown();
    }

    // Captures everything one lookup writes to stderr; its results are thrown away.
    std::string traceOf(const char* face)
    {
        std::string displayName;
        std::string fontFile;
        ::testing::internal::CaptureStderr();
        GetFontFile(face, displayName, fontFile);
        return ::testing::internal::GetCapturedStderr();
    }
};

TEST_F(TraceTest, SilentByDefault)
{
    unsetenv("VELMORA_TRACE");
    setFontsKey(kSampleFirst);
    EXPECT_EQ(traceOf("Sample Bold"), "");
    // "0" counts as off, the same as an unset variable.
    setenv("VELMORA_TRACE", "0", 1);
    EXPECT_EQ(traceOf("Sample Bold"), "");
}

TEST_F(TraceTest, TracesEveryStepWhenAskedTo)
{
    setenv("VELMORA_TRACE", "1", 1);
    setFontsKey(kSampleFirst);
    EXPECT_EQ(traceOf("Sample Bold"),
              "strVersion=unknown Windows version\n"
              "RegOpenKeyEx ok\n"
              "szValueName=<Sample (TrueType)>  szValueData=<sample.ttf>\n"
              "szValueName=<Sample Bold (TrueType)>  szValueData=<sampleb.ttf>\n"
              "found font\n"
              "closing key\n");
    // On a miss the walk runs past the last value, which the trace reports as "RegEnumKey failed".
    EXPECT_EQ(traceOf("Other"),
              "strVersion=unknown Windows version\n"
              "RegOpenKeyEx ok\n"
              "szValueName=<Sample (TrueType)>  szValueData=<sample.ttf>\n"
              "szValueName=<Sample Bold (TrueType)>  szValueData=<sampleb.ttf>\n"
              "RegEnumKey failed\n"
              "closing key\n");
    // With no keys the open fails, yet "closing key" is still printed.
    registry.keys.clear();
    EXPECT_EQ(traceOf("Sample"),
              "strVersion=unknown Windows version\n"
              "RegOpenKeyEx failed\n"
              "closing key\n");
}

// The machine's own fonts, through fontconfig.
struct RealFontCase {
    const char* face;
    const char* displayName;
    const char* fileName;
};

std::ostream& operator<<(std::ostream& os, const RealFontCase& c)
{
    return os << c.face;
}

class RealFontsTest : public ::testing::TestWithParam<RealFontCase> {};

TEST_P(RealFontsTest, FindsTheInstalledFile)
{
    const RealFontCase& c = GetParam();
    std::string displayName;
    std::string fontFile;
    ASSERT_TRUE(GetFontFile(c.face, displayName, fontFile)) << c.face;
    EXPECT_EQ(displayName, c.displayName);
    const std::filesystem::path path(fontFile);
    // The file must be an absolute path to an existing regular file, not a bare name as the
    // registry rows give.
    EXPECT_TRUE(path.is_absolute()) << fontFile;
    EXPECT_EQ(path.filename(), c.fileName);
    EXPECT_TRUE(std::filesystem::is_regular_file(path)) << fontFile;
}

INSTANTIATE_TEST_SUITE_P(
    Installed, RealFontsTest,
    ::testing::Values(RealFontCase{"DejaVu Sans", "DejaVu Sans (TrueType)", "DejaVuSans.ttf"},
                      RealFontCase{"dejavu sans bold", "DejaVu Sans Bold (TrueType)", "DejaVuSans-Bold.ttf"},
                      RealFontCase{"DejaVu Sans Mono", "DejaVu Sans Mono (TrueType)", "DejaVuSansMono.ttf"},
                      RealFontCase{"Liberation Sans", "Liberation Sans (TrueType)", "LiberationSans-Regular.ttf"},
                      RealFontCase{"Liberation Serif Italic", "Liberation Serif Italic (TrueType)",
                                   "LiberationSerif-Italic.ttf"},
                      RealFontCase{"Nimbus Sans", "Nimbus Sans (OpenType)", "NimbusSans-Regular.otf"},
                      RealFontCase{"urw bookman light italic", "URW Bookman Light Italic (OpenType)",
                                   "URWBookman-LightItalic.otf"}));

// The fixtures join this process's fonts: faces of a collection and named
// styles of a variable font are found by name, with their face numbers.
TEST(RealFonts, CollectionFacesAndNamedStylesAreFoundByName)
{
    // Fixture fonts are added to the process's current fontconfig setup (a null config) and stay
    // visible for the rest of the run.
    const std::string fonts = std::string(VELMORA_TEST_DATA) + "/fonts/";
    for (const char* name : {"pair.ttc", "variable.ttf"})
        ASSERT_TRUE(FcConfigAppFontAddFile(nullptr, reinterpret_cast<const FcChar8*>((fonts + name).c_str())));
    const struct {
        const char* face;
        const char* displayName;
        // A "#n" suffix carries the face number: "#1" is the collection's second face, which both
        // "Black" and "Heavy" name. In FreeType's numbering, 65536 is 1 << 16 and 196608 is 3 <<
        // 16, named styles 1 and 3 of face 0.
        std::string fontFile;
    } cases[] = {
        {"Velmora Pair", "Velmora Pair (TrueType)", fonts + "pair.ttc"},
        {"Velmora Pair Black", "Velmora Pair Black (TrueType)", fonts + "pair.ttc#1"},
        {"Velmora Pair Heavy", "Velmora Pair Heavy (TrueType)", fonts + "pair.ttc#1"},
        {"Velmora Var", "Velmora Var (TrueType)", fonts + "variable.ttf"},
        {"Velmora Var Thin", "Velmora Var Thin (TrueType)", fonts + "variable.ttf#65536"},
        {"velmora var black", "Velmora Var Black (TrueType)", fonts + "variable.ttf#196608"},
    };
    for (const auto& c : cases) {
        std::string displayName;
        std::string fontFile;
        EXPECT_TRUE(GetFontFile(c.face, displayName, fontFile)) << c.face;
        EXPECT_EQ(displayName, c.displayName);
        EXPECT_EQ(fontFile, c.fontFile);
    }
}

// The face lists offer bold and italic faces beside the regular ones, each
// under a name that finds that very face.
TEST(RealFonts, EveryListedStyleOpensItsOwnFace)
{
    // Each style must both appear in OutlineFontFamilies and be found under that same name, with "
    // (TrueType)" appended for display.
    const std::vector<std::string> faces = OutlineFontFamilies();
    for (const char* face : {"Liberation Sans", "Liberation Sans Bold", "Liberation Sans Italic",
                             "Liberation Sans Bold Italic", "DejaVu Sans Bold", "DejaVu Serif Bold"}) {
        SCOPED_TRACE(face);
        EXPECT_NE(std::find(faces.begin(), faces.end(), face), faces.end()) << "listed";
        std::string displayName;
        std::string fontFile;
        ASSERT_TRUE(GetFontFile(face, displayName, fontFile));
        EXPECT_EQ(displayName, std::string(face) + " (TrueType)");
    }
}

TEST(RealFonts, UninstalledFaceFindsNothing)
{
    std::string displayName = "unchanged";
    std::string fontFile;
    // A real miss keeps the same contract as the test registry: false, displayName kept, fontFile
    // empty.
    EXPECT_FALSE(GetFontFile("No Such Face Velmora", displayName, fontFile));
    EXPECT_EQ(displayName, "unchanged");
    EXPECT_EQ(fontFile, "");
}

}
