#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

// The part of the system registry that lists installed fonts: keys opened
// by path below a root, each a list of string values read by index.

enum class RegistryRoot { LocalMachine };

// Result codes of registry reads, numbered as Win32 numbers them.
constexpr long kRegistryOk = 0;
constexpr long kRegistryKeyNotFound = 2;
constexpr long kRegistryInvalidHandle = 6;
constexpr long kRegistryInvalidParameter = 87;
constexpr long kRegistryMoreData = 234;
constexpr long kRegistryNoMoreItems = 259;

// Readers offer 259 bytes for a value's name and for its data, the
// terminating zero included, so neither can be longer than this.
constexpr std::size_t kRegistryStringMaxLength = 258;

// The installed-fonts keys, below the local machine's root.
inline constexpr const char* kNtFontsKey = "Software\\Microsoft\\Windows NT\\CurrentVersion\\Fonts";
inline constexpr const char* kFontsKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Fonts";

struct FontRegistryValue {
    std::string name;
    std::string data;
};

// An open key; destroying it closes it.
class FontRegistryKey {
public:
    virtual ~FontRegistryKey() = default;
    // The value at index, in the key's own order; false past the last one.
    virtual bool value(std::uint32_t index, FontRegistryValue& value) const = 0;
};

class FontRegistry {
public:
    virtual ~FontRegistry() = default;
    // Opens the key at path (backslash-separated, letter case ignored)
    // for reading its values; null when there is no such key.
    virtual std::unique_ptr<FontRegistryKey> openKey(RegistryRoot root, const std::string& path) = 0;
};

// The registry the font lookup reads: fontconfig's stand-in unless a test
// has installed its own.
FontRegistry& CurrentFontRegistry();
// Borrows registry; null puts the fontconfig stand-in back.
void SetFontRegistry(FontRegistry* registry);
