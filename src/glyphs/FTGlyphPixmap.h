#pragma once

#include <array>
#include <cstdint>
#include <vector>

class FTGlyphSlot;

// One glyph rendered as FreeType's coverage image (0 to 255 per pixel,
// bottom row first), with an RGBA image of it in the colour last asked
// for. Rows of both images are cols pixels apart, width rounded up to a
// multiple of 4; the spare pixels of a row are never drawn.
class FTGlyphPixmap {
public:
    // The slot is borrowed and must outlive the pixmap.
    explicit FTGlyphPixmap(FTGlyphSlot* slot);
    virtual ~FTGlyphPixmap() = default;

    FTGlyphPixmap(const FTGlyphPixmap&) = delete;
    FTGlyphPixmap& operator=(const FTGlyphPixmap&) = delete;

    // Renders the slot's glyph. True with no image for a glyph that covers
    // no pixel (a space); false without a glyph or when it cannot be
    // rendered.
    bool create();
    // The glyph in this colour: each pixel the colour, its alpha scaled by
    // the pixel's coverage; uncovered pixels all zero. Rebuilt only when the colour changes. Null without an image.
    const std::uint8_t* coloured(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a);

    FTGlyphSlot* slot;
    int width = 0;
    int rows = 0;
    int cols = 0;
    // Empty when the glyph covers no pixel.
    std::vector<std::uint8_t> gray;
    // Empty until the first coloured call.
    std::vector<std::uint8_t> rgba;
    std::array<std::uint8_t, 4> colour{0, 0, 0, 255};
    // 26.6 pixels; xMin and yMin are the glyph box's lower-left corner,
    // not rounded.
    int advance = 0;
    int xMin = 0;
    int yMin = 0;
};
