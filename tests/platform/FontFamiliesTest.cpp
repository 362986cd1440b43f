#include "FontFamilies.h"

#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>

#include <algorithm>

namespace {

bool Has(const std::vector<std::string>& families, const std::string& family)
{
    return std::find(families.begin(), families.end(), family) != families.end();
}

TEST(FontFamilies, ListsInstalledOutlineFamiliesOnceInOrder)
{
    const std::vector<std::string> families = OutlineFontFamilies();
    EXPECT_TRUE(std::is_sorted(families.begin(), families.end()));
    EXPECT_EQ(std::adjacent_find(families.begin(), families.end()), families.end());
    // TrueType, then CFF and Type 1 from the URW fonts.
    for (const char* expected : {"DejaVu Sans", "DejaVu Sans Mono", "Liberation Sans", "Liberation Serif",
                                 "Nimbus Sans", "P052", "URW Bookman"})
        EXPECT_TRUE(Has(families, expected)) << expected;
}

// The fixtures join this process's fonts: a collection whose second face
// has a second family name, a variable font and a bitmap font.
TEST(FontFamilies, EveryFamilyNameOfEveryOutlineFace)
{
    for (const char* name : {"pair.ttc", "variable.ttf", "bitmap.bdf"}) {
        const std::string path = std::string(VELMORA_TEST_DATA) + "/fonts/" + name;
        ASSERT_TRUE(FcConfigAppFontAddFile(nullptr, reinterpret_cast<const FcChar8*>(path.c_str()))) << path;
    }
    const std::vector<std::string> families = OutlineFontFamilies();
    EXPECT_TRUE(Has(families, "Velmora Pair"));
    EXPECT_TRUE(Has(families, "Velmora Pair Black"));
    EXPECT_TRUE(Has(families, "Velmora Var"));
    EXPECT_FALSE(Has(families, "bitmap"));
}

}
