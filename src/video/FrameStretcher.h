#pragma once

#include <cstdint>

struct AVFrame;
struct SwsContext;

// Converts decoded frames, whatever their size and pixel format, into a
// square picture of red-green-blue-alpha bytes, bottom row first, the row
// order of an OpenGL texture.
class FrameStretcher {
public:
    FrameStretcher() = default;
    ~FrameStretcher();

    FrameStretcher(const FrameStretcher&) = delete;
    FrameStretcher& operator=(const FrameStretcher&) = delete;

    // Stretches the whole frame over size by size pixels of 4 bytes at
    // pixels; false when FFmpeg cannot convert the frame's format.
    bool Draw(const AVFrame& frame, std::uint8_t* pixels, int size);

private:
    SwsContext* m_context = nullptr;
    // The source colour description the context was set up for.
    int m_colorspace = -1;
    int m_range = -1;
};
