#pragma once

#include <cstdint>

// Pixels that text is blended into on the processor rather than drawn
// into by OpenGL: width by height RGBA8 pixels, top row first, matching
// the window's pixels (whose rows count from the bottom). Text blends
// into it as OpenGL's alpha blend would blend it into the frame.
struct PixelCanvas {
    std::uint8_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    // Keep coverage in the alpha channel ("over"), as a frame with alpha
    // does; otherwise alpha blends as the colours do.
    bool alpha = false;
};

// Blends the straight-alpha pixel s over the canvas pixel d.
inline void BlendOver(std::uint8_t* d, const std::uint8_t* s, bool alpha)
{
    const unsigned a = s[3];
    if (a == 0)
        return;
    const unsigned rest = 255 - a;
    for (int c = 0; c < 3; ++c)
        d[c] = static_cast<std::uint8_t>((s[c] * a + d[c] * rest + 127) / 255);
    d[3] = static_cast<std::uint8_t>(((alpha ? 255 : a) * a + d[3] * rest + 127) / 255);
}
