#pragma once

#include "PixelCanvas.h"
#include "ShapingFaces.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

class FTFaceFile;
class FTGlyphPixmap;
class FTPixmapGlyphTable;
class FTSizedFace;

// Draws lines of UTF-8 text as anti-aliased raster images at the raster
// position, in the current OpenGL colour and alpha, laid out as
// TextShaper lays them out. A character the face lacks is drawn from an
// installed face that has it; only when none has it does the face's own
// box show. Used in this order: setFace, create, any number of output and
// width, destroy.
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
    // cannot be sized; then output draws nothing and width is 0. With
    // scales the glyphs are drawn that much wider and taller, rendered at
    // that size.
    bool create(int points, double xScale = 1, double yScale = 1);
    void destroy();

    // Draws text starting x pixels right of and y pixels above the window
    // position of the object-space origin. Needs a current OpenGL context;
    // leaves the pixel-store, enable and pixel-mode state as it found it.
    void output(int x, int y, std::string_view text);
    // Draws text at the current raster position, moving it by the advance
    // of each glyph drawn. Each glyph lands on the pixels its own image
    // drawn at the raster position would cover; the glyphs of one call go
    // to the frame buffer as one image, cut to the viewport, and blend as
    // pixels drawn with glDrawPixels do. The image is kept as a texture and
    // drawn again while the string, colour and placement stay the same;
    // texture, matrix and enable state are left as they were found.
    void output(std::string_view text);
    // Draws text with its origin at window position (x, y), wherever that
    // is: glyphs outside the viewport are left out. The raster position is
    // not used and not moved.
    void outputAt(float x, float y, std::string_view text);
    // The same in colour (red, green, blue, alpha, 0 to 1) with the
    // viewport given (x, y, width, height): into the canvas when one is
    // set, without asking OpenGL for anything.
    void outputAt(float x, float y, std::string_view text, const std::array<float, 4>& colour,
                  const std::array<int, 4>& viewport);
    // The same with the glyphs drawing the bytes of text in spans ([first,
    // end) byte offsets at character boundaries) in markColour instead.
    using ByteSpans = std::vector<std::pair<std::size_t, std::size_t>>;
    void outputAt(float x, float y, std::string_view text, const std::array<float, 4>& colour,
                  const std::array<int, 4>& viewport, const ByteSpans& spans, const std::array<float, 4>& markColour);
    // In whole pixels: the laid-out line's advance, truncated; 0 when not
    // created.
    int width(std::string_view text);
    // The line as it is drawn; lines are laid out once and kept until the
    // font is created again.
    const ShapedLine& shaped(std::string_view text);
    // The face's distance from one baseline to the next, in pixels (26.6);
    // 0 when not created.
    long lineHeight() const;

    // While a canvas is set (borrowed), every font blends what output
    // draws into it on the processor, the same pixels OpenGL would draw,
    // instead of drawing with OpenGL; null draws with OpenGL again. The
    // positions still come from the current OpenGL state.
    static void SetCanvas(PixelCanvas* canvas);

    // Null when not created.
    FTPixmapGlyphTable* glyphTable() const { return m_glyphs.get(); }
    // The glyphs of face n of shaped lines (0 the font's own); null when
    // there is no such face.
    FTPixmapGlyphTable* faceTable(std::size_t n);

private:
    // A glyph image and the window pixel of its lower-left corner.
    struct PlacedGlyph {
        FTGlyphPixmap* glyph;
        int x;
        int y;
        // Drawn in the mark colour.
        bool marked = false;
        bool operator==(const PlacedGlyph&) const = default;
    };
    // Pixels of the image, left and bottom inclusive, right and top not.
    struct Box {
        int left;
        int bottom;
        int right;
        int top;
    };
    // A string drawn before, as a texture of the context that drew it or
    // as pixels for a canvas: the colour and the glyphs' places in it that
    // made the image, and the boxes of its runs of glyphs, which are what
    // is drawn of it.
    struct StringImage {
        std::array<std::uint8_t, 4> colour{};
        std::array<std::uint8_t, 4> markColour{};
        std::vector<PlacedGlyph> placed;
        std::vector<Box> runs;
        int width = 0;
        int height = 0;
        unsigned texture = 0;
        std::vector<std::uint8_t> pixels;
        std::uint64_t lastUse = 0;
    };
    // Places and draws the glyphs from window position (x, y); returns
    // where the glyphs moved it.
    std::array<float, 2> place(float x, float y, std::string_view text, const std::array<std::uint8_t, 4>& colour,
                               bool draw, const std::array<int, 4>& viewport, const ByteSpans& spans = {});
    void drawPlaced(std::string_view text, const std::array<std::uint8_t, 4>& colour,
                    const std::array<int, 4>& viewport);
    // Makes image that of m_placed in colour, width by height, with its
    // runs, into m_image, unless it is that already and present says it
    // is there to draw; true when it was made again.
    bool remake(StringImage& image, bool present, const std::array<std::uint8_t, 4>& colour, int width, int height);
    // Blends the image's runs into the canvas with its corner at window
    // pixel (x0, y0).
    static void blendRuns(const StringImage& image, int x0, int y0, PixelCanvas& canvas);
    // The image of the glyphs in m_placed, placed relative to its corner
    // and cut to width by height.
    void compose(const std::array<std::uint8_t, 4>& colour, int width, int height);
    // The boxes of the runs of m_placed, placed relative to the image's
    // corner.
    std::vector<Box> findRuns(int width, int height);
    void forgetStrings();
    void evictStrings();

    FTFaceFile* m_face = nullptr;
    std::unique_ptr<FTSizedFace> m_sizedFace;
    std::unique_ptr<FTPixmapGlyphTable> m_glyphs;
    std::unique_ptr<ShapingFaces> m_faces;
    // The glyphs of the stand-in faces, made as they are first drawn;
    // declared after the faces they borrow, so they go first.
    std::vector<std::unique_ptr<FTPixmapGlyphTable>> m_standInGlyphs;
    // Kept between calls so that drawing allocates nothing once warm.
    std::vector<PlacedGlyph> m_placed;
    // The colour of marked glyphs in the image being made.
    std::array<std::uint8_t, 4> m_markColour{};
    // The rows the glyphs cover in each column of the image, bottom
    // inclusive and top not; empty where bottom is not below top.
    std::vector<int> m_columnBottom;
    std::vector<int> m_columnTop;
    std::vector<std::uint8_t> m_image;
    std::unordered_map<std::string, StringImage> m_strings;
    std::uint64_t m_stringUses = 0;
    std::size_t m_stringPixels = 0;
    // The context the textures in m_strings belong to.
    std::uint64_t m_stringsContext = 0;
};
