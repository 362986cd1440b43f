#pragma once

#include "FontRegistry.h"

#include <vector>

// One face of an installed font file, as fontconfig lists it.
struct InstalledFace {
    std::string family;   // the first of its family names
    std::string style;    // the first of its style names
    int weight = 0;       // fontconfig's scales; -1 where fontconfig gives
    int slant = 0;        // a range (the variable pattern of a variable font)
    int width = 0;
    std::string file;     // absolute path
    int index = 0;        // face number, plus named instance << 16
    bool variable = false;
};

// The installed-fonts registry on a system without one, served from
// fontconfig. Only kFontsKey exists; it holds the installed TrueType font
// files as FontsKeyValues describes, read afresh each time it is opened.
class FontconfigRegistry : public FontRegistry {
public:
    std::unique_ptr<FontRegistryKey> openKey(RegistryRoot root, const std::string& path) override;
};

// The values of the fonts key for these faces, one per font file, for the
// face that opening the file by path gives: face 0 of a collection, the
// default instance of a variable font. The name is "Family (TrueType)" for
// the regular style (regular weight, roman slant, normal width, whatever
// the style is called) and "Family Style (TrueType)" otherwise; the data is
// the file's path. Values come in byte order of their names; a name two
// files would share goes to the first of their paths in byte order. A file
// whose name or path is longer than kRegistryStringMaxLength is left out:
// no reader could take it, and it would end every enumeration that met it.
std::vector<FontRegistryValue> FontsKeyValues(std::vector<InstalledFace> faces);

// The TrueType faces installed on this machine.
std::vector<InstalledFace> InstalledTrueTypeFaces();
