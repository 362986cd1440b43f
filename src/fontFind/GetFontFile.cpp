/*
 * Finds a font face's file by walking the registry's installed-fonts values. The running Windows
 * version chooses the NT key or the older key, and each value's name is compared with the face
 * name as a prefix, with ASCII letter case ignored.
 */
#include "GetFontFile.h"

#include "GetNameValue.h"
#include "Trace.h"

#include <cstring>

namespace {

constexpr WinVersion kUnknown{"unknown Windows version", 0};

char AsciiLower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Whether s begins with prefix, ASCII letter case ignored.
bool StartsWithIgnoringCase(const char* s, const char* prefix, std::size_t length)
{
    // A terminating zero in s ends the match as a failure before anything past it is read; prefix
    // must hold at least length characters.
    for (std::size_t i = 0; i < length; ++i) {
        if (s[i] == '\0' || AsciiLower(s[i]) != AsciiLower(prefix[i]))
            return false;
    }
    return true;
}

}

WinVersion LookUpWinVer(OsPlatform platform, std::uint32_t major, std::uint32_t minor, std::uint32_t build)
{
    // For example, a build of 0x040003B6 becomes 0x3B6, which is 950, so 4.0 on the 95 platform
    // gives "Windows 95".
    build &= 0xFFFF;
    switch (platform) {
    case OsPlatform::Windows95:
        if (major != 4)
            break;
        // Minor versions below 10 are the 95 family, and a build below 950 matches none of them,
        // so the result is unknown.
        if (minor < 10) {
            if (build == 950)
                return {"Windows 95", 1};
            if (build > 950 && build <= 1080)
                return {"Windows 95 SP1", 2};
            if (build > 1080)
                return {"Windows 95 OSR2", 3};
        } else if (minor == 10) {
            if (build == 1998)
                return {"Windows 98", 4};
            if (build > 1998 && build < 2183)
                return {"Windows 98 SP1", 5};
            if (build >= 2183)
                return {"Windows 98 SE", 6};
        } else if (minor == 90) {
            return {"Windows ME", 7};
        }
        break;
    case OsPlatform::WindowsNT:
        // Any NT version not listed here, 6.0 for example, is unknown with code 0, so the font
        // lookup then reads the older key.
        if (major == 3 && minor == 51)
            return {"Windows NT 3.51", 101};
        if (major == 4 && minor == 0)
            return {"Windows NT 4", 102};
        if (major == 5 && minor == 0)
            return {"Windows 2000", 103};
        if (major == 5 && minor == 1)
            return {"Windows XP", 104};
        break;
    case OsPlatform::WindowsCE:
        return {"Windows CE", 201};
    case OsPlatform::Other:
        break;
    }
    return kUnknown;
}

bool GetWinVer(std::string& version, int* code)
{
    WinVersion found = kUnknown;
    OsVersion os;
    const bool queried = QueryOsVersion(os);
    if (queried)
        found = LookUpWinVer(os.platform, os.major, os.minor, os.build);
    version = found.name;
    if (code)
        *code = found.code;
    return queried;
}

bool GetFontFile(const char* faceName, std::string& displayName, std::string& fontFile)
{
    fontFile.clear();
    if (!faceName || !*faceName)
        return false;

    std::string version;
    int code = 0;
    GetWinVer(version, &code);
    Trace("strVersion=%s\n", version.c_str());
    // Codes 101 to 199 are the NT family, whose fonts are listed under their own key.
    const char* key = code >= 101 && code <= 199 ? kNtFontsKey : kFontsKey;

    char name[kLookupBufferSize];
    char data[kLookupBufferSize];
    const std::size_t length = std::strlen(faceName);
    bool found = false;
    // The first call passes the key path, which opens the key; later calls pass null to step on.
    // Any result other than OK ends the walk, including a value too long for the buffers.
    for (const char* path = key; GetNextNameValue(RegistryRoot::LocalMachine, path, name, data) == kRegistryOk;
         path = nullptr) {
        if (StartsWithIgnoringCase(name, faceName, length)) {
            Trace("found font\n");
            displayName = name;
            fontFile = data;
            found = true;
            break;
        }
    }
    // The key is closed after a match, after the end of the values and after a failure alike.
    GetNextNameValue(RegistryRoot::LocalMachine, nullptr, nullptr, nullptr);
    return found;
}
