#pragma once

#include "FontRegistry.h"

#include <vector>

// One face of an installed font file, as fontconfig lists it.
struct InstalledFace {
    std::vector<std::string> families;  // the name it is known by first
    std::vector<std::string> styles;    // the style of each family name
    int weight = 0;       // fontconfig's scales; -1 where fontconfig gives
    int slant = 0;        // a range (the variable pattern of a variable font)
    int width = 0;
    std::string file;     // absolute path
    int index = 0;        // face number, plus named instance << 16
    bool variable = false;
    std::string format;   // fontconfig's name: "TrueType", "CFF", "Type 1"
};

// The installed-fonts registry on a system without one, served from
// fontconfig. Only kFontsKey exists; it holds the installed outline fonts
// as FontsKeyValues describes, read afresh each time it is opened.
class FontconfigRegistry : public FontRegistry {
public:
    std::unique_ptr<FontRegistryKey> openKey(RegistryRoot root, const std::string& path) override;
};

// The values of the fonts key for these faces: one for each family name of
// each face, named "Family (Format)" for the family's regular style
// (regular weight, roman slant, normal width, whatever the style is called,
// or a style called "Regular") and "Family Style (Format)" otherwise, where
// Format is "TrueType", "OpenType" for CFF outlines, or fontconfig's name of
// any other format ("Type 1"). The data is the file's path, followed by
// "#" and the face number when that is not 0 (see FontFileWithFace). A
// variable font's own pattern is left out: its default and named styles
// are faces of their own. Values come in byte order of their names; a name
// two faces would share goes to the first of their data in byte order, and
// a face listed twice keeps the names of the first listing. A value whose
// name or data is longer than kRegistryStringMaxLength is left out: no
// reader could take it, and it would end every enumeration that met it.
std::vector<FontRegistryValue> FontsKeyValues(std::vector<InstalledFace> faces);

// The font file name that opens face index of file: the path itself for
// face 0, else the path, "#" and the index (FreeType's and fontconfig's face
// number: the face in a collection, plus a variable font's named instance
// times 65536). FTFaceFile::open reads it back.
std::string FontFileWithFace(const std::string& file, int index);

// The reverse of FontFileWithFace: the file and face number that a font
// file name stands for. A path that names a file is that file's face 0.
void SplitFontFile(const std::string& fontFile, std::string& file, int& index);

// The outline faces installed on this machine: TrueType, CFF and Type 1.
std::vector<InstalledFace> InstalledOutlineFaces();
