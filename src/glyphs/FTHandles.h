/*
 * Deleters that let std::unique_ptr own FreeType's library, face, size and glyph handles. Each
 * handle is released by its matching FreeType call when its owner goes.
 */
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H
#include FT_SIZES_H

#include <memory>

// Owners of FreeType's handles, each released by its own FreeType call.
struct FTLibraryDeleter {
    // Releasing the library also frees any faces still open through it.
    void operator()(FT_Library library) const { FT_Done_FreeType(library); }
};
struct FTFaceDeleter {
    void operator()(FT_Face face) const { FT_Done_Face(face); }
};
struct FTSizeDeleter {
    void operator()(FT_Size size) const { FT_Done_Size(size); }
};
struct FTGlyphDeleter {
    void operator()(FT_Glyph glyph) const { FT_Done_Glyph(glyph); }
};

using FTLibraryPtr = std::unique_ptr<FT_LibraryRec_, FTLibraryDeleter>;
using FTFacePtr = std::unique_ptr<FT_FaceRec_, FTFaceDeleter>;
using FTSizePtr = std::unique_ptr<FT_SizeRec_, FTSizeDeleter>;
using FTGlyphPtr = std::unique_ptr<FT_GlyphRec_, FTGlyphDeleter>;
