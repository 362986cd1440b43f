/*
 * Blends bottom-up RGBA8 rectangles over a canvas whose rows run from the top. BlendOnto clips the
 * rectangle to the canvas and passes the clipped range to blendRgba, or for a YUV canvas to
 * blendYuv, which blends luma per pixel and sums each 2 by 2 block's chroma before writing that
 * sample once.
 */
#include "PixelCanvas.h"

#include <algorithm>
#include <vector>

namespace {

void blendRgba(PixelCanvas& canvas, const std::uint8_t* rgba, long stride, int x, int y, int left, int right,
               int bottom, int top, bool premultiplied)
{
    for (int row = bottom; row < top; ++row) {
        const std::uint8_t* from = rgba + row * stride + static_cast<long>(left) * 4;
        // Source row row lands on canvas row height - 1 - (y + row); with height 100 and y + row =
        // 0 that is row 99, the canvas's last.
        std::uint8_t* to = canvas.pixels
            + (static_cast<long>(canvas.height - 1 - (y + row)) * canvas.width + (x + left)) * 4;
        for (int column = left; column < right; ++column, from += 4, to += 4) {
            const unsigned a = from[3];
            // A clear straight pixel changes nothing and is skipped, but a premultiplied one with
            // alpha 0 and some colour still adds that colour.
            if (a == 0 && !(premultiplied && (from[0] | from[1] | from[2]) != 0))
                continue;
            const unsigned rest = 255 - a;
            for (int c = 0; c < 3; ++c) {
                // Straight 200 at alpha 128 over 0 gives (25600 + 127) / 255 = 100; premultiplied
                // colours weigh 255, and the min caps sums that pass 255 when a colour exceeds its
                // alpha.
                const unsigned over = premultiplied ? from[c] * 255u : from[c] * a;
                to[c] = static_cast<std::uint8_t>(std::min(255u, (over + to[c] * rest + 127) / 255));
            }
            // OpenGL's blend takes alpha by alpha where the frame keeps no
            // coverage, and once where it does ("over").
            const unsigned over = canvas.alpha || premultiplied ? a * 255u : a * a;
            to[3] = static_cast<std::uint8_t>(std::min(255u, (over + to[3] * rest + 127) / 255));
        }
    }
}

// One chroma sample's share of what was blended over its pixels.
struct ChromaShare {
    unsigned coverage = 0;
    int u = 0;
    int v = 0;
};

void blendYuv(PixelCanvas& canvas, const std::uint8_t* rgba, long stride, int x, int y, int left, int right,
              int bottom, int top, bool premultiplied)
{
    const YuvWeights& w = *canvas.yuv;
    const int chromaWidth = (canvas.width + 1) / 2;
    std::uint8_t* luma = canvas.pixels;
    std::uint8_t* uPlane = luma + static_cast<long>(canvas.width) * canvas.height;
    std::uint8_t* vPlane = uPlane + static_cast<long>(chromaWidth) * ((canvas.height + 1) / 2);
    // The chroma samples the rectangle reaches, in canvas rows (top first).
    const int firstColumn = (x + left) / 2;
    // Canvas rows run downward, so the rectangle's top source row, y + top - 1, gives the first
    // chroma row and its bottom row gives the last.
    const int firstRow = (canvas.height - 1 - (y + top - 1)) / 2;
    const int columns = (x + right - 1) / 2 - firstColumn + 1;
    const int rows = (canvas.height - 1 - (y + bottom)) / 2 - firstRow + 1;
    // Kept between calls so its storage is reused; assign zeroes one share per chroma sample the
    // rectangle reaches.
    static std::vector<ChromaShare> shares;
    shares.assign(static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows), ChromaShare{});

    for (int row = bottom; row < top; ++row) {
        const std::uint8_t* from = rgba + row * stride + static_cast<long>(left) * 4;
        const int canvasRow = canvas.height - 1 - (y + row);
        std::uint8_t* to = luma + static_cast<long>(canvasRow) * canvas.width + (x + left);
        ChromaShare* share = shares.data() + static_cast<long>(canvasRow / 2 - firstRow) * columns;
        for (int column = left; column < right; ++column, from += 4, ++to) {
            const unsigned a = from[3];
            if (a == 0 && !(premultiplied && (from[0] | from[1] | from[2]) != 0))
                continue;
            int p[3];
            for (int c = 0; c < 3; ++c)
                p[c] = premultiplied ? from[c] : static_cast<int>((from[c] * a + 127) / 255);
            // Y of the pixel blended in RGB: what is left of the frame's
            // luma above black, black's 16 where it is covered, and the
            // covering colour's own luma.
            const int rest = 255 - static_cast<int>(a);
            // Multiplying by 257 makes the division by 255 one by 65536 (255 times 257 is 65535),
            // matching the 2^16 weights, and 32768 rounds: black at alpha 255 gives (16 * 255 *
            // 257 + 32768) >> 16 = 16.
            const long kept = (static_cast<long>(*to) * rest + 16L * a) * 257;
            const long added = static_cast<long>(w.y[0]) * p[0] + static_cast<long>(w.y[1]) * p[1]
                + static_cast<long>(w.y[2]) * p[2];
            *to = static_cast<std::uint8_t>(std::clamp((kept + added + 32768) >> 16, 0L, 255L));
            ChromaShare& s = share[(x + column) / 2 - firstColumn];
            s.coverage += a;
            s.u += w.u[0] * p[0] + w.u[1] * p[1] + w.u[2] * p[2];
            s.v += w.v[0] * p[0] + w.v[1] * p[1] + w.v[2] * p[2];
        }
    }
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            const ChromaShare& s = shares[static_cast<std::size_t>(row) * columns + column];
            // Untouched samples keep their value.
            if (s.coverage == 0 && s.u == 0 && s.v == 0)
                continue;
            const long index = static_cast<long>(firstRow + row) * chromaWidth + firstColumn + column;
            // The mean of four pixels, each blended as the luma is.
            const long rest = 1020 - static_cast<long>(s.coverage);
            const auto blend = [&](std::uint8_t& sample, int added) {
                const long kept = (static_cast<long>(sample) * rest + 128L * s.coverage) * 257;
                // The shift by 18 divides by 2^16 and by 4 for the mean, and 131072 rounds; block
                // pixels outside the rectangle count in rest as wholly kept. One black pixel over
                // U 128 gives (128 * 1020 * 257 + 131072) >> 18 = 128.
                sample = static_cast<std::uint8_t>(std::clamp((kept + added + 131072) >> 18, 0L, 255L));
            };
            blend(uPlane[index], s.u);
            blend(vPlane[index], s.v);
        }
    }
}

}

void BlendOnto(PixelCanvas& canvas, const std::uint8_t* rgba, long stride, int x, int y, int width, int height,
               bool premultiplied)
{
    // Only source columns left to right and rows bottom to top fall inside the canvas; x = -3
    // starts at source column 3.
    const int left = std::max(0, -x);
    const int right = std::min(width, canvas.width - x);
    const int bottom = std::max(0, -y);
    const int top = std::min(height, canvas.height - y);
    if (left >= right || bottom >= top || !canvas.pixels)
        return;
    if (canvas.yuv)
        blendYuv(canvas, rgba, stride, x, y, left, right, bottom, top, premultiplied);
    else
        blendRgba(canvas, rgba, stride, x, y, left, right, bottom, top, premultiplied);
}
