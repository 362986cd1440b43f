#pragma once

#include <cstdint>

struct AVFrame;
struct SwsContext;

// Converts decoded frames, whatever their pixel format, into pictures of
// red-green-blue-alpha bytes, bottom row first, the row order of an
// OpenGL texture; a frame of another size than the picture is scaled.
// YUV frames are converted by their own colour tags (BT.601 or BT.709
// matrix, limited or full range), with accurate rounding and chroma
// interpolated to every pixel, the same on every run.
class FrameStretcher {
public:
    FrameStretcher() = default;
    ~FrameStretcher();

    FrameStretcher(const FrameStretcher&) = delete;
    FrameStretcher& operator=(const FrameStretcher&) = delete;

    // Draws the whole frame over width by height pixels of 4 bytes at
    // pixels; false when FFmpeg cannot convert the frame's format.
    bool Draw(const AVFrame& frame, std::uint8_t* pixels, int width, int height);

private:
    SwsContext* m_context = nullptr;
    // The source colour description the context was set up for.
    int m_colorspace = -1;
    int m_range = -1;
};
