#pragma once

#include <cstdint>

// Weights that turn full-range red, green and blue into limited-range
// luma and colour difference, scaled by 2^16: Y = 16 + y . rgb, U = 128 +
// u . rgb, V = 128 + v . rgb.
struct YuvWeights {
    int y[3];
    int u[3];
    int v[3];
};

// Pixels that text and logos are blended into on the processor rather
// than drawn into by OpenGL, width by height, top row first, matching the
// window's pixels (whose rows count from the bottom). Either RGBA8, or,
// with yuv, limited-range 4:2:0 YUV planes one after the other (Y width
// by height, then U and V of (width + 1) / 2 by (height + 1) / 2), each
// chroma sample the mean of the 2 by 2 pixels it covers. What is blended
// comes out as OpenGL's alpha blend into the frame would make it.
struct PixelCanvas {
    std::uint8_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    // Keep coverage in the alpha channel ("over"), as a frame with alpha
    // does; otherwise alpha blends as the colours do.
    bool alpha = false;
    // The matrix of a YUV canvas (borrowed); null for RGBA.
    const YuvWeights* yuv = nullptr;
};

// Blends a rectangle of RGBA8 pixels, rows from the bottom, stride bytes
// apart, over the canvas, its lower-left pixel on window pixel (x, y);
// what falls outside the canvas is left out. Colours are straight, or
// multiplied by their alpha with premultiplied. A canvas without pixels
// takes nothing.
void BlendOnto(PixelCanvas& canvas, const std::uint8_t* rgba, long stride, int x, int y, int width, int height,
               bool premultiplied);
