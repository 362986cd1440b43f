#include "FontFamilies.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

TEST(FontFamilies, ListsInstalledTrueTypeFamiliesOnceInOrder)
{
    const std::vector<std::string> families = TrueTypeFontFamilies();
    EXPECT_TRUE(std::is_sorted(families.begin(), families.end()));
    EXPECT_EQ(std::adjacent_find(families.begin(), families.end()), families.end());
    for (const char* expected : {"DejaVu Sans", "DejaVu Sans Mono", "Liberation Sans", "Liberation Serif"})
        EXPECT_NE(std::find(families.begin(), families.end(), expected), families.end()) << expected;
}

}
