/*
 * Checks filter-string parsing: descriptions and patterns alternate between bars, a doubled bar
 * ends the list, and a lone description yields nothing. The Qt form joins entries with double
 * semicolons, turns *.* into *, and lists semicolon-separated patterns in parentheses.
 */
#include "FileFilter.h"

#include <gtest/gtest.h>

namespace {

TEST(FileFilter, SplitsPairsUpToTheEndMark)
{
    const auto entries = ParseFileFilter("Avi files (*.avi)|*.avi|All files (*.*)|*.*||ignored|*.x||");
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].description, "Avi files (*.avi)");
    EXPECT_EQ(entries[0].patterns, "*.avi");
    EXPECT_EQ(entries[1].description, "All files (*.*)");
    EXPECT_EQ(entries[1].patterns, "*.*");
    EXPECT_TRUE(ParseFileFilter("").empty());
    EXPECT_TRUE(ParseFileFilter("Lonely description||").empty());
}

TEST(FileFilter, QtFormKeepsDescriptionsAndMatchesEveryFileForStarDotStar)
{
    EXPECT_EQ(QtFileFilter("Avi files (*.avi)|*.avi|All files (*.*)|*.*||"), "Avi files (*.avi);;All files (*)");
    EXPECT_EQ(QtFileFilter("Movies|*.avi;*.mov||"), "Movies (*.avi *.mov)");
}

}
