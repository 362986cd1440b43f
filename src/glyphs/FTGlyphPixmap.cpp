#include "FTGlyphPixmap.h"

#include "FTGlyphSlot.h"
#include FT_BITMAP_H
#include FT_OUTLINE_H

#include <algorithm>

namespace {

// A glyph this large is a broken font, not text: refuse it rather than
// ask for gigabytes.
constexpr long long kMaxPixels = 1LL << 24;

}

FTGlyphPixmap::FTGlyphPixmap(FTGlyphSlot* slot) : slot(slot) {}

bool FTGlyphPixmap::create()
{
    gray.clear();
    rgba.clear();
    width = rows = cols = 0;
    advance = xMin = yMin = 0;
    if (!slot || !slot->handle())
        return false;

    const FTGlyphMetrics& metrics = slot->metrics();
    advance = static_cast<int>(metrics.advance);
    xMin = static_cast<int>(metrics.xMin);
    yMin = static_cast<int>(metrics.yMin);

    // The box widened outward to whole pixels.
    const long long x0 = metrics.xMin & -64;
    const long long y0 = metrics.yMin & -64;
    const long long x1 = (metrics.xMax + 63) & -64;
    const long long y1 = (metrics.yMax + 63) & -64;
    const long long pixelsWide = (x1 - x0) / 64;
    const long long pixelRows = (y1 - y0) / 64;
    const long long stride = (pixelsWide + 3) & ~3LL;
    if (stride * pixelRows <= 0)
        return true;
    if (stride * pixelRows > kMaxPixels)
        return false;
    width = static_cast<int>(pixelsWide);
    rows = static_cast<int>(pixelRows);
    cols = static_cast<int>(stride);

    FT_Glyph glyph = slot->handle();
    if (glyph->format != FT_GLYPH_FORMAT_OUTLINE) {
        width = rows = cols = 0;
        return false;
    }
    FT_Outline& outline = reinterpret_cast<FT_OutlineGlyph>(glyph)->outline;

    // FreeType fills rows top first; the pixmap keeps them bottom first.
    std::vector<std::uint8_t> coverage(static_cast<std::size_t>(cols) * static_cast<std::size_t>(rows), 0);
    FT_Bitmap target;
    FT_Bitmap_Init(&target);
    target.rows = static_cast<unsigned>(rows);
    target.width = static_cast<unsigned>(width);
    target.pitch = cols;
    target.buffer = coverage.data();
    target.num_grays = 256;
    target.pixel_mode = FT_PIXEL_MODE_GRAY;
    // The outline belongs to the slot: move it onto the image and back,
    // which is exact in whole 26.6 units.
    FT_Outline_Translate(&outline, -x0, -y0);
    const FT_Error error = FT_Outline_Get_Bitmap(glyph->library, &outline, &target);
    FT_Outline_Translate(&outline, x0, y0);
    if (error != 0) {
        width = rows = cols = 0;
        return false;
    }

    gray.assign(coverage.size(), 0);
    for (int row = 0; row < rows; ++row) {
        const std::uint8_t* from = coverage.data() + static_cast<std::size_t>(rows - 1 - row) * cols;
        std::uint8_t* to = gray.data() + static_cast<std::size_t>(row) * cols;
        for (int x = 0; x < width; ++x)
            to[x] = from[x];
    }
    return true;
}

const std::uint8_t* FTGlyphPixmap::coloured(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a)
{
    if (gray.empty())
        return nullptr;
    const std::array<std::uint8_t, 4> wanted{r, g, b, a};
    if (!rgba.empty() && colour == wanted)
        return rgba.data();
    if (rgba.empty())
        rgba.assign(gray.size() * 4, 0);

    // Coverage scales the alpha alone: blending applies it to the colour,
    // once. Scaling the colour too would darken every edge pixel.
    std::array<std::uint8_t, 256> alphas;
    for (unsigned level = 0; level < 256; ++level)
        alphas[level] = static_cast<std::uint8_t>((a * level + 127) / 255);
    for (int row = 0; row < rows; ++row) {
        const std::size_t start = static_cast<std::size_t>(row) * cols;
        for (int x = 0; x < width; ++x) {
            std::uint8_t* pixel = rgba.data() + (start + x) * 4;
            const std::uint8_t alpha = alphas[gray[start + x]];
            pixel[0] = alpha ? r : 0;
            pixel[1] = alpha ? g : 0;
            pixel[2] = alpha ? b : 0;
            pixel[3] = alpha;
        }
    }
    colour = wanted;
    return rgba.data();
}
