#pragma once

#include <memory>
#include <string_view>

class FTFaceFile;
class FTPixmapGlyphTable;
class FTSizedFace;

// Draws strings as anti-aliased raster images at the raster position, in
// the current OpenGL colour and alpha, one byte per character code. Used
// in this order: setFace, create, any number of output and width, destroy.
class PixmapFont {
public:
    PixmapFont();
    virtual ~PixmapFont();

    PixmapFont(const PixmapFont&) = delete;
    PixmapFont& operator=(const PixmapFont&) = delete;

    // The face is borrowed; it must stay open until destroy.
    void setFace(FTFaceFile* face) { m_face = face; }
    // Sizes the face at points (at least 1) and 96 by 96 dpi and loads its
    // 256 glyphs; pixmaps are rendered on first use. False when the face
    // cannot be sized; then output draws nothing and width is 0.
    bool create(int points);
    void destroy();

    // Draws text starting x pixels right of and y pixels above the window
    // position of the object-space origin. Needs a current OpenGL context;
    // leaves the pixel-store, enable and pixel-mode state as it found it.
    void output(int x, int y, std::string_view text);
    // Draws text at the current raster position, moving it by the advance
    // of each glyph drawn.
    void output(std::string_view text);
    // In whole pixels: the summed advances, truncated; 0 when not created.
    int width(std::string_view text);

    // Null when not created.
    FTPixmapGlyphTable* glyphTable() const { return m_glyphs.get(); }

private:
    FTFaceFile* m_face = nullptr;
    std::unique_ptr<FTSizedFace> m_sizedFace;
    std::unique_ptr<FTPixmapGlyphTable> m_glyphs;
};
