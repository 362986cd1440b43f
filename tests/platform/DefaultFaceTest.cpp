/*
 * Checks default-font lookup against the fonts installed on the test machine. The default face
 * resolves to a Liberation Sans Regular file, given as an absolute directory ending in a slash
 * plus a bare file name, and a repeat call overwrites whatever the outputs held. A named family
 * yields its regular file, and an unknown family falls back to a sans-serif TrueType face that
 * InstalledOutlineFaces also reports.
 */
#include "DefaultFace.h"

#include "FontconfigRegistry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

namespace {

TEST(DefaultFace, IsLiberationSansRegular)
{
    std::string fontDir;
    std::string fontFile;
    ASSERT_TRUE(FindDefaultFace(fontDir, fontFile));
    EXPECT_EQ(fontFile, "LiberationSans-Regular.ttf");
    ASSERT_FALSE(fontDir.empty());
    EXPECT_EQ(fontDir.back(), '/');
    EXPECT_TRUE(std::filesystem::path(fontDir).is_absolute()) << fontDir;
    EXPECT_TRUE(std::filesystem::is_regular_file(fontDir + fontFile)) << fontDir + fontFile;

    // Seeding the outputs with text shows a second call replaces them rather than appending.
    std::string againDir = "x";
    std::string againFile = "x";
    EXPECT_TRUE(FindDefaultFace(againDir, againFile));
    EXPECT_EQ(againDir, fontDir);
    EXPECT_EQ(againFile, fontFile);
}

TEST(DefaultFace, FamilyGivesItsRegularFace)
{
    std::string fontDir;
    std::string fontFile;
    ASSERT_TRUE(FindTrueTypeFace("DejaVu Sans", fontDir, fontFile));
    EXPECT_EQ(fontFile, "DejaVuSans.ttf");
    EXPECT_EQ(fontDir.back(), '/');
}

TEST(DefaultFace, MissingFamilyFallsBackToAnInstalledTrueTypeSansSerif)
{
    std::string fontDir;
    std::string fontFile;
    ASSERT_TRUE(FindTrueTypeFace("No Such Family Velmora", fontDir, fontFile));
    ASSERT_FALSE(fontDir.empty());
    EXPECT_EQ(fontDir.back(), '/');

    const std::vector<InstalledFace> faces = InstalledOutlineFaces();
    const auto it = std::find_if(faces.begin(), faces.end(),
                                 [&](const InstalledFace& f) { return f.file == fontDir + fontFile; });
    ASSERT_NE(it, faces.end()) << fontDir + fontFile;
    // Index 0 means the fallback is a whole file, not a numbered face inside a collection.
    EXPECT_EQ(it->index, 0);
    EXPECT_EQ(it->format, "TrueType");
    ASSERT_FALSE(it->families.empty());
    const std::string& family = it->families[0];
    EXPECT_TRUE(family.find("Sans") != std::string::npos || family.find("sans") != std::string::npos) << family;
}

}
