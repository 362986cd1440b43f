#pragma once

#include <cstdint>

// The kinds of platform the Windows version query tells apart. Anything
// that is not one of the three Windows families, Linux included, is Other.
enum class OsPlatform { Windows95, WindowsNT, WindowsCE, Other };

struct OsVersion {
    OsPlatform platform = OsPlatform::Other;
    std::uint32_t major = 0;
    std::uint32_t minor = 0;
    std::uint32_t build = 0;
};

// The running system's version; false when it cannot be queried. Linux
// has no Windows version: the answer is platform Other, version 0.0.0.
bool QueryOsVersion(OsVersion& version);
