/*
 * Tests FrameRate::Parse, which turns whole, decimal and num/den text into a fraction in lowest
 * terms (50/2 gives 25/1, 0.004 gives 1/250) and refuses signs, exponents, zero and empty parts;
 * seconds gives how long a count of frames lasts.
 */
#include "FrameRate.h"

#include <gtest/gtest.h>

namespace {

TEST(FrameRate, ParsesWholeDecimalAndFractionalRates)
{
    struct Case {
        const char* text;
        int num;
        int den;
    };
    const Case cases[] = {
        {"25", 25, 1},
        {"12.5", 25, 2},
        {"30.0", 30, 1},
        {"30000/1001", 30000, 1001},
        {"50/2", 25, 1},
        // Decimals of the NTSC family are that family's exact rates.
        {"29.97", 30000, 1001},
        {"23.976", 24000, 1001},
        {"23.98", 24000, 1001},
        {"59.94", 60000, 1001},
        // Further from it, a decimal is itself.
        {"29.9", 299, 10},
        {"2997/100", 2997, 100},
        {"1000", 1000, 1},
        // Any other decimal is exact, by the same rule as a fraction.
        {"1.001", 1001, 1000},
        {"0.004", 1, 250},
        {"4/1000", 1, 250},
        {"0.0078125", 1, 128},
        {"0.5000000000000000000", 1, 2},
        {"0.999", 1000, 1001},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto rate = FrameRate::Parse(c.text);
        ASSERT_TRUE(rate.has_value());
        EXPECT_EQ(rate->num, c.num);
        EXPECT_EQ(rate->den, c.den);
    }
}

TEST(FrameRate, RefusesWhatIsNoRate)
{
    // Rates above 1000 (1000.5, 1001) and tiny ones (1/10000000) are refused, as is 29.9700001,
    // close to 29.97 yet not taken for it.
    for (const char* text : {"", "0", "-25", "+25", "1000.5", "1001", "25fps", "25/0", "0/1", "/25", "25/", "2.5.1",
                             "3.-5", "1e3", "12.", ".5", "25/-1", "29.9700001", "2000000/1",
                             "0.0000001", "1/10000000", ".", "0.", "99999999999999999999"}) {
        EXPECT_FALSE(FrameRate::Parse(text).has_value()) << text;
    }
}

TEST(FrameRate, SecondsAreExactFractions)
{
    const FrameRate ntsc(30000, 1001);
    // 30000 frames at 30000/1001 last exactly 1001 seconds; a default FrameRate runs 25 frames a
    // second.
    EXPECT_DOUBLE_EQ(ntsc.seconds(30000), 1001.0);
    EXPECT_DOUBLE_EQ(FrameRate().seconds(25), 1.0);
}

}
