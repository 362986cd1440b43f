#pragma once

#include "LogoRaster.h"

#include <cstdint>
#include <vector>

class Logo;

// Where a logo drawn on the processor with exact edge coverage
// (LogoRaster) is laid over a frame that OpenGL draws: a texture the size
// of the box round the logo, one texel a pixel, blended "over" the frame.
// The window, renders that draw with OpenGL and composed frames so show the
// same logo. The layer keeps its texture in the context current when it is
// first used, and lets go of it when that context goes.
class LogoLayer {
public:
    LogoLayer() = default;
    // Deletes the texture if its context is current; a context that is
    // gone took it with it.
    ~LogoLayer();

    LogoLayer(const LogoLayer&) = delete;
    LogoLayer& operator=(const LogoLayer&) = delete;

    // Draws logo, as place left it, through toClip and viewport into box
    // of a surface of width by height, and lays it over the framebuffer
    // bound. False, with nothing drawn, where the context cannot make the
    // texture: the caller then draws the logo with OpenGL.
    bool draw(const Logo& logo, const ClipMatrix& toClip, const Viewport& viewport, PixelBox box, int width,
              int height);

private:
    bool make(int width, int height);
    void release();

    LogoRaster m_raster;
    std::vector<std::uint8_t> m_pixels;
    unsigned m_texture = 0;
    // The texture's size; it grows to the largest box drawn, so that a
    // spinning logo does not make it again every frame.
    int m_width = 0;
    int m_height = 0;
    // The context the name belongs to; 0 for none.
    std::uint64_t m_generation = 0;
    // A context that could not make the texture is not asked again.
    std::uint64_t m_failedGeneration = 0;
};
