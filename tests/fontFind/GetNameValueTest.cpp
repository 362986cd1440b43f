/*
 * Tests GetNextNameValue, which walks one registry key across calls. A call with a non-empty path
 * closes any open key, opens the new one and returns value 0. A call with a null or empty path
 * returns the next value. A call with null buffers closes the key. Results come back as registry
 * status codes, and a value too long for the 259-byte buffers fails with kRegistryMoreData.
 */
#include "GetNameValue.h"

#include "TestRegistry.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class GetNextNameValueTest : public WithTestRegistry {
protected:
    long open(const char* path = kFontsKey) { return GetNextNameValue(RegistryRoot::LocalMachine, path, name, data); }
    long next() { return GetNextNameValue(RegistryRoot::LocalMachine, nullptr, name, data); }
    long close() { return GetNextNameValue(RegistryRoot::LocalMachine, nullptr, nullptr, nullptr); }

    // Seeded with "stale" so that each call is seen to overwrite both buffers.
    char name[kLookupBufferSize] = "stale";
    char data[kLookupBufferSize] = "stale";
};

TEST_F(GetNextNameValueTest, OpensWalksAndClosesTheKey)
{
    setFontsKey({{"Alpha (TrueType)", "alpha.ttf"}, {"Beta (TrueType)", "beta.ttf"}});

    ASSERT_EQ(open(), kRegistryOk);
    EXPECT_STREQ(name, "Alpha (TrueType)");
    EXPECT_STREQ(data, "alpha.ttf");
    EXPECT_EQ(registry.openKeys, 1);

    // An empty path continues the walk like a null one instead of reopening.
    ASSERT_EQ(GetNextNameValue(RegistryRoot::LocalMachine, "", name, data), kRegistryOk);
    EXPECT_STREQ(name, "Beta (TrueType)");
    EXPECT_STREQ(data, "beta.ttf");

    // Past the last value both buffers are emptied rather than left holding Beta.
    EXPECT_EQ(next(), kRegistryNoMoreItems);
    EXPECT_STREQ(name, "");
    EXPECT_STREQ(data, "");

    EXPECT_EQ(close(), kRegistryOk);
    EXPECT_EQ(registry.openKeys, 0);
    // The call after closing records no read, so reads ends at index 2, the one attempt past the
    // end.
    EXPECT_EQ(next(), kRegistryInvalidHandle);
    EXPECT_EQ(registry.reads, (std::vector<std::uint32_t>{0, 1, 2}));
}

TEST_F(GetNextNameValueTest, OpeningAgainClosesTheOldKeyAndStartsAtTheFirstValue)
{
    setFontsKey({{"Alpha (TrueType)", "alpha.ttf"}, {"Beta (TrueType)", "beta.ttf"}});
    ASSERT_EQ(open(), kRegistryOk);
    ASSERT_EQ(next(), kRegistryOk);
    // Reopening keeps only one key open and restarts at the first value.
    ASSERT_EQ(open(), kRegistryOk);
    EXPECT_STREQ(name, "Alpha (TrueType)");
    EXPECT_EQ(registry.openKeys, 1);
}

TEST_F(GetNextNameValueTest, MissingKeyFailsToOpen)
{
    setFontsKey({{"Alpha (TrueType)", "alpha.ttf"}});
    EXPECT_EQ(open(kNtFontsKey), kRegistryKeyNotFound);
    EXPECT_EQ(registry.openKeys, 0);
    EXPECT_EQ(next(), kRegistryInvalidHandle);
    // Closing when nothing is open still succeeds.
    EXPECT_EQ(close(), kRegistryOk);
}

TEST_F(GetNextNameValueTest, MissingBuffersAreRefusedWithoutOpening)
{
    setFontsKey({{"Alpha (TrueType)", "alpha.ttf"}});
    // A missing buffer is refused before any key is opened.
    EXPECT_EQ(GetNextNameValue(RegistryRoot::LocalMachine, kFontsKey, nullptr, data), kRegistryInvalidParameter);
    EXPECT_EQ(GetNextNameValue(RegistryRoot::LocalMachine, kFontsKey, name, nullptr), kRegistryInvalidParameter);
    EXPECT_EQ(registry.opens, 0);
}

// 259 bytes are offered for a name and for data, the terminating zero
// included: 258 characters fit, 259 do not.
struct FitCase {
    std::size_t nameLength;
    std::size_t dataLength;
    long expected;
};

std::ostream& operator<<(std::ostream& os, const FitCase& c)
{
    return os << "name " << c.nameLength << ", data " << c.dataLength;
}

class ValueFitTest : public GetNextNameValueTest, public ::testing::WithParamInterface<FitCase> {};

TEST_P(ValueFitTest, LongestValueThatFitsIs258Characters)
{
    const FitCase c = GetParam();
    const std::string longName(c.nameLength, 'n');
    const std::string longData(c.dataLength, 'd');
    // The long value sits between two ordinary ones, so the second call reads exactly it.
    setFontsKey({{"Alpha (TrueType)", "alpha.ttf"}, {longName, longData}, {"Gamma (TrueType)", "gamma.ttf"}});

    ASSERT_EQ(open(), kRegistryOk);
    EXPECT_EQ(next(), c.expected);
    if (c.expected == kRegistryOk) {
        EXPECT_EQ(name, longName);
        EXPECT_EQ(data, longData);
    } else {
        EXPECT_STREQ(name, "");
        EXPECT_STREQ(data, "");
    }
}

// Either field at 259 characters fails the read and empties both buffers; 258 in both fits.
INSTANTIATE_TEST_SUITE_P(Boundary, ValueFitTest,
                         ::testing::Values(FitCase{258, 9, kRegistryOk}, FitCase{259, 9, kRegistryMoreData},
                                           FitCase{9, 258, kRegistryOk}, FitCase{9, 259, kRegistryMoreData},
                                           FitCase{258, 258, kRegistryOk}, FitCase{600, 600, kRegistryMoreData}));

}
