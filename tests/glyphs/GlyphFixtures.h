#pragma once

#include "FTFaceFile.h"
#include "FTGlyphTable.h"
#include "FTSizedFace.h"

#include <memory>
#include <string>

// Real faces installed by scripts/setup, and the fixture fonts made by
// tests/data/fonts/make_fixtures.py (96 units per em: at 72 points and
// 96 dpi one font unit is one pixel).
namespace fixtures {

inline const std::string kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
inline const std::string kLiberationSans = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";
// One design in three formats: GNU FreeSans grew from URW's Nimbus Sans.
inline const std::string kFreeSans = "/usr/share/fonts/truetype/freefont/FreeSans.ttf";
inline const std::string kNimbusSansCff = "/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf";
inline const std::string kNimbusSansType1 = "/usr/share/fonts/type1/urw-base35/NimbusSans-Regular.t1";
// A CFF font whose outlines run clockwise, as TrueType's do.
inline const std::string kStandardSymbols = "/usr/share/fonts/opentype/urw-base35/StandardSymbolsPS.otf";

inline std::string font(const std::string& name)
{
    return std::string(VELMORA_TEST_DATA) + "/fonts/" + name;
}

// A face file opened, sized at 96 by 96 dpi and loaded with a glyph table
// (outlines or pixmaps), as the fonts do it. Members are declared so that
// they are destroyed table first, face last.
template <class Table>
struct FaceWith {
    FTFaceFile faceFile;
    std::unique_ptr<FTSizedFace> sizedFace;
    std::unique_ptr<Table> table;

    bool load(const std::string& path, int points)
    {
        if (!faceFile.open(path.c_str()))
            return false;
        sizedFace = std::make_unique<FTSizedFace>(&faceFile);
        if (!sizedFace->create() || !sizedFace->setResolutions(96, 96) || !sizedFace->setPointSize(points))
            return false;
        table = std::make_unique<Table>(sizedFace.get());
        return table->create();
    }
};

using LoadedFace = FaceWith<FTGlyphTable>;

}
