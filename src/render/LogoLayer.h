#pragma once

#include <cstdint>

// A rectangle of pixels, counted from the surface's lower left.
struct PixelBox {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool empty() const { return width <= 0 || height <= 0; }
};

// Where the logo is drawn at twice the frame's resolution each way, then
// averaged four samples to a pixel and laid over the frame: its edges come
// out smooth, while the flat clip and text are drawn once a pixel. The
// layer covers only the box round the logo. A software renderer draws the
// four plain samples of a pixel several times faster than four samples of
// a multisampled one. The layer keeps its buffers in the context current
// when it is first used, and lets go of them when that context goes.
class LogoLayer {
public:
    // Samples a pixel along each side: lines are drawn this many times
    // wider in the layer.
    static constexpr int kScale = 2;

    LogoLayer() = default;
    // Deletes the buffers if their context is current; a context that is
    // gone took them with it.
    ~LogoLayer();

    LogoLayer(const LogoLayer&) = delete;
    LogoLayer& operator=(const LogoLayer&) = delete;

    // Binds the layer, cleared to transparent, over box of a surface of
    // width by height:
    // what is drawn next through the current matrices and viewport lands
    // in it, colours multiplied by their coverage. False, with nothing
    // changed, for an empty box or where the context cannot make the
    // layer; the logo is then drawn straight into the frame.
    bool begin(int width, int height, PixelBox box);
    // Averages the samples and lays the layer over the framebuffer that
    // was bound at begin, within box, leaving that framebuffer bound.
    void end();

private:
    bool make(int width, int height);
    void release();
    // Back to the framebuffer and state of before begin.
    void restore();

    unsigned m_framebuffer = 0;
    unsigned m_colour = 0;
    // The texture's size; it grows to the largest box drawn, so that a
    // spinning logo does not make it again every frame.
    int m_width = 0;
    int m_height = 0;
    // The context the names belong to; 0 for none.
    std::uint64_t m_generation = 0;
    // A context that could not make the layer is not asked again.
    std::uint64_t m_failedGeneration = 0;
    int m_target = 0;
    int m_surfaceWidth = 0;
    int m_surfaceHeight = 0;
    PixelBox m_box;
};
