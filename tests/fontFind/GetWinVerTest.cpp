/*
 * Tests LookUpWinVer, which maps platform and version numbers to a name and code. Codes run 1 to 7
 * for the Windows 95 family, 101 to 104 for NT, 201 for CE and 0 for anything unknown. It also
 * checks that GetWinVer on Linux still returns true with "unknown Windows version" and code 0.
 */
#include "GetFontFile.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// One table row: the version given to LookUpWinVer and the name and code expected back.
struct VersionRow {
    OsPlatform platform;
    std::uint32_t major;
    std::uint32_t minor;
    std::uint32_t build;
    const char* name;
    int code;
};

// Prints platform and version so that a failing row can be recognised.
std::ostream& operator<<(std::ostream& os, const VersionRow& r)
{
    return os << static_cast<int>(r.platform) << ' ' << r.major << '.' << r.minor << '.' << r.build;
}

class WinVerTableTest : public ::testing::TestWithParam<VersionRow> {};

TEST_P(WinVerTableTest, NamesTheVersion)
{
    const VersionRow& r = GetParam();
    const WinVersion v = LookUpWinVer(r.platform, r.major, r.minor, r.build);
    EXPECT_EQ(v.name, r.name);
    EXPECT_EQ(v.code, r.code);
}

constexpr auto W95 = OsPlatform::Windows95;
constexpr auto NT = OsPlatform::WindowsNT;
constexpr auto CE = OsPlatform::WindowsCE;
constexpr auto Other = OsPlatform::Other;
constexpr const char* kUnknown = "unknown Windows version";

// Builds 950, 951 to 1080 and 1081 onward give 95, SP1 and OSR2. Minor 10 gives 98 from 1998, SP1
// from 1999 and SE from 2183. Minor 90 gives ME. Only the build's low word is compared: 0x03B6 is
// 950 and 0x07CE is 1998. Minor 3 still counts as OSR2, while minor 11, major 3 or major 5 are
// unknown.
INSTANTIATE_TEST_SUITE_P(
    Windows95Family, WinVerTableTest,
    ::testing::Values(VersionRow{W95, 4, 0, 949, kUnknown, 0},
                      VersionRow{W95, 4, 0, 950, "Windows 95", 1},
                      VersionRow{W95, 4, 0, 951, "Windows 95 SP1", 2},
                      VersionRow{W95, 4, 0, 1080, "Windows 95 SP1", 2},
                      VersionRow{W95, 4, 0, 1081, "Windows 95 OSR2", 3},
                      VersionRow{W95, 4, 3, 1214, "Windows 95 OSR2", 3},
                      // Windows 95 puts major and minor in the build's high word.
                      VersionRow{W95, 4, 0, 0x040003B6, "Windows 95", 1},
                      VersionRow{W95, 4, 10, 1997, kUnknown, 0},
                      VersionRow{W95, 4, 10, 1998, "Windows 98", 4},
                      VersionRow{W95, 4, 10, 0x040A07CE, "Windows 98", 4},
                      VersionRow{W95, 4, 10, 1999, "Windows 98 SP1", 5},
                      VersionRow{W95, 4, 10, 2182, "Windows 98 SP1", 5},
                      VersionRow{W95, 4, 10, 2183, "Windows 98 SE", 6},
                      VersionRow{W95, 4, 10, 3000, "Windows 98 SE", 6},
                      VersionRow{W95, 4, 90, 3000, "Windows ME", 7},
                      VersionRow{W95, 4, 11, 2222, kUnknown, 0},
                      VersionRow{W95, 3, 0, 950, kUnknown, 0},
                      VersionRow{W95, 5, 10, 1998, kUnknown, 0}));

// Only 3.51, 4.0, 5.0 and 5.1 are named; 3.50, 5.2 and 6.1 fall through to unknown.
INSTANTIATE_TEST_SUITE_P(
    NtFamily, WinVerTableTest,
    ::testing::Values(VersionRow{NT, 3, 51, 1057, "Windows NT 3.51", 101},
                      VersionRow{NT, 3, 50, 807, kUnknown, 0},
                      VersionRow{NT, 4, 0, 1381, "Windows NT 4", 102},
                      VersionRow{NT, 4, 10, 1998, kUnknown, 0},
                      VersionRow{NT, 5, 0, 2195, "Windows 2000", 103},
                      VersionRow{NT, 5, 1, 2600, "Windows XP", 104},
                      VersionRow{NT, 5, 2, 3790, kUnknown, 0},
                      VersionRow{NT, 6, 1, 7601, kUnknown, 0}));

// CE is named whatever its version, and Other is never named.
INSTANTIATE_TEST_SUITE_P(
    Others, WinVerTableTest,
    ::testing::Values(VersionRow{CE, 3, 0, 0, "Windows CE", 201},
                      VersionRow{CE, 5, 2, 1235, "Windows CE", 201},
                      VersionRow{Other, 4, 0, 950, kUnknown, 0},
                      VersionRow{Other, 5, 1, 2600, kUnknown, 0}));

// A null code pointer is accepted, and the call still returns true.
TEST(GetWinVer, LinuxReportsNoWindowsVersion)
{
    std::string version = "stale";
    int code = -1;
    EXPECT_TRUE(GetWinVer(version, &code));
    EXPECT_EQ(version, "unknown Windows version");
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(GetWinVer(version, nullptr));
}

}
