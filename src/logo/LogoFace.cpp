/*
 * Sizes a face at points, at least 1, at 96 dpi both ways, then builds its glyph table; false when
 * any step fails, with sizedFace already replaced.
 */
#include "LogoFace.h"

#include "FTGlyphTable.h"
#include "FTSizedFace.h"

bool SizeLogoFace(FTFaceFile* face, int points, std::unique_ptr<FTSizedFace>& sizedFace,
                  std::unique_ptr<FTGlyphTable>& glyphs)
{
    if (points < 1)
        points = 1;
    sizedFace = std::make_unique<FTSizedFace>(face);
    if (!sizedFace->create() || !sizedFace->setResolutions(96, 96) || !sizedFace->setPointSize(points))
        return false;
    glyphs = std::make_unique<FTGlyphTable>(sizedFace.get());
    return glyphs->create();
}
