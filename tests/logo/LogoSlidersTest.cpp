/*
 * Checks how logo settings map to slider positions and back. Each `...FromPosition` function turns
 * a position into the value it stores. Each `...Position` function turns a stored value into the
 * nearest position, kept within 0 and that slider's maximum. The tests cover the round trip at
 * every position, rounding and clamping of odd values, and the exact values that some positions
 * store.
 */
#include "LogoSliders.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

// Every position stores a value that shows at that position again, so
// OK on an untouched dialog stores what it showed.
TEST(LogoSliders, EveryPositionShowsWhatItStores)
{
    // Each range runs from 0 up to and including its maximum, so both end positions are checked.
    for (int p = 0; p <= kScaleMaximum; ++p)
        EXPECT_EQ(ScalePosition(ScaleFromPosition(p)), p) << p;
    for (int p = 0; p <= kColourMaximum; ++p)
        EXPECT_EQ(ColourPosition(ColourFromPosition(p)), p) << p;
    for (int p = 0; p <= kHeightMaximum; ++p)
        EXPECT_EQ(HeightPosition(HeightFromPosition(p)), p) << p;
    for (int p = 0; p <= kOutlineWidthMaximum; ++p)
        EXPECT_EQ(OutlineWidthPosition(OutlineWidthFromPosition(p)), p) << p;
    for (int p = 0; p <= kSpinSpeedMaximum; ++p)
        EXPECT_EQ(SpinSpeedPosition(SpinSpeedFromPosition(p)), p) << p;
    for (int p = 0; p <= kPivotOffsetMaximum; ++p)
        EXPECT_EQ(PivotOffsetPosition(PivotOffsetFromPosition(p)), p) << p;
}

TEST(LogoSliders, StoredValuesShowRoundedToTheNearestPosition)
{
    // Not-a-number shows at position 0 for both colour and spin. The largest float shows at the
    // scale maximum, and its negative at spin position 0.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float huge = std::numeric_limits<float>::max();
    struct Case {
        const char* what;
        int shown;
        int expected;
    };
    // Spin shows at speed plus 10, so 2.6 rounds to 3 and shows at 13. Pivot shows at offset plus
    // 100, clamped to 0..200, so the int extremes show at 0 and 200. Scale shows at ten steps a
    // unit, so 0.05 rounds up to 1.
    const Case cases[] = {
        // Single-precision 0.7 and 0.9 lie just below: truncation would show 69 and 89.
        {"colour 0.7", ColourPosition(0.7f), 70},
        {"colour 0.9", ColourPosition(0.9f), 90},
        {"colour 0.2", ColourPosition(0.2f), 20},
        {"colour 0.004", ColourPosition(0.004f), 0},
        {"colour 0.996", ColourPosition(0.996f), 100},
        {"colour above 1", ColourPosition(1.5f), 100},
        {"colour below 0", ColourPosition(-0.2f), 0},
        {"colour not a number", ColourPosition(nan), 0},
        {"scale 1", ScalePosition(1.0f), 10},
        {"scale 2.3", ScalePosition(2.3f), 23},
        {"scale 0.05", ScalePosition(0.05f), 1},
        {"scale beyond 5", ScalePosition(7.0f), 50},
        {"scale huge", ScalePosition(huge), 50},
        {"height 2.6", HeightPosition(2.6), 3},
        {"height 25", HeightPosition(25), 20},
        {"outline width 3", OutlineWidthPosition(3.0f), 3},
        {"spin -10", SpinSpeedPosition(-10.0f), 0},
        {"spin 0", SpinSpeedPosition(0.0f), 10},
        {"spin 10", SpinSpeedPosition(10.0f), 20},
        {"spin 2.6", SpinSpeedPosition(2.6f), 13},
        {"spin -huge", SpinSpeedPosition(-huge), 0},
        {"spin not a number", SpinSpeedPosition(nan), 0},
        {"pivot -100", PivotOffsetPosition(-100), 0},
        {"pivot 0", PivotOffsetPosition(0), 100},
        {"pivot 37", PivotOffsetPosition(37), 137},
        {"pivot far out", PivotOffsetPosition(std::numeric_limits<int>::max()), 200},
        {"pivot far in", PivotOffsetPosition(std::numeric_limits<int>::min()), 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.shown, c.expected) << c.what;
}

TEST(LogoSliders, PositionsStoreTheirValues)
{
    // Exact float equality: position 69 must store the same float as the literal 0.69f, not a
    // nearby one.
    EXPECT_EQ(ColourFromPosition(70), 0.7f);
    EXPECT_EQ(ColourFromPosition(69), 0.69f);
    EXPECT_EQ(ScaleFromPosition(23), 2.3f);
    EXPECT_EQ(ScaleFromPosition(0), 0.0f);
    EXPECT_EQ(HeightFromPosition(20), 20.0);
    EXPECT_EQ(OutlineWidthFromPosition(10), 10.0f);
    // Spin position 0 stores -10 and position 20 stores 10: each position is the speed plus 10.
    EXPECT_EQ(SpinSpeedFromPosition(0), -10.0f);
    EXPECT_EQ(SpinSpeedFromPosition(20), 10.0f);
    EXPECT_EQ(PivotOffsetFromPosition(0), -100);
    EXPECT_EQ(PivotOffsetFromPosition(200), 100);
}

}
