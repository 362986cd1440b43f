#pragma once

#include "OsVersion.h"

#include <cstdint>
#include <string>
#include <string_view>

// Finds the file of an installed font face: the first installed-fonts
// value, in the registry's order, whose name begins with faceName (ASCII
// letter case ignored). On success displayName gets the value's name and
// fontFile its data; otherwise displayName is left alone. fontFile is
// emptied on entry either way. Null or empty faceName finds nothing.
bool GetFontFile(const char* faceName, std::string& displayName, std::string& fontFile);

struct WinVersion {
    std::string_view name;
    int code;
};

// The Windows version named by the version query's numbers. Only the low
// 16 bits of build count. Codes 101 to 199 are the NT family; 0 is
// "unknown Windows version".
WinVersion LookUpWinVer(OsPlatform platform, std::uint32_t major, std::uint32_t minor, std::uint32_t build);

// Fills version and *code (when code is not null) from the running system.
// False only when the system cannot be queried, with "unknown Windows
// version" and 0.
bool GetWinVer(std::string& version, int* code);
