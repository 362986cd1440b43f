#pragma once

#include <memory>

class FTFaceFile;
class FTGlyphTable;
class FTSizedFace;

// Sizes face at points (at least 1) and 96 by 96 dpi into sizedFace and
// loads its 256 glyphs into glyphs, as both passes of a logo do. False at
// the first step that fails; what was made so far stays for the caller to
// release.
bool SizeLogoFace(FTFaceFile* face, int points, std::unique_ptr<FTSizedFace>& sizedFace,
                  std::unique_ptr<FTGlyphTable>& glyphs);
