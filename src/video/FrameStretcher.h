#pragma once

#include <cstdint>
#include <vector>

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
    // What Draw makes: red-green-blue-alpha bytes, bottom row first (for
    // a texture); or limited-range 4:2:0 YUV planes, top row first, one
    // after the other in the picture's bytes (Y width by height, then U
    // and V of (width + 1) / 2 by (height + 1) / 2), for frames composed
    // in a video encoder's own pixels. YUV stays in the clip's own matrix.
    enum class Picture { Rgba, Yuv420 };

    FrameStretcher() = default;
    ~FrameStretcher();

    FrameStretcher(const FrameStretcher&) = delete;
    FrameStretcher& operator=(const FrameStretcher&) = delete;

    // Draws the whole frame over width by height pixels of 4 bytes at
    // pixels; false when FFmpeg cannot convert the frame's format.
    bool Draw(const AVFrame& frame, std::uint8_t* pixels, int width, int height);

    // Pictures from the next Draw on are of this kind.
    void SetPicture(Picture picture) { m_picture = picture; }
    Picture picture() const { return m_picture; }

private:
    bool drawYuv(const AVFrame& frame, std::uint8_t* pixels, int width, int height);
    // Sets m_context's source range from the frame, where it states one,
    // and the destination range; with sourceMatrix, the source's matrix.
    void setColourDetails(const AVFrame& frame, const int* sourceMatrix, int destinationRange);
    // A 4:2:0 frame of another size: scaled in YUV, then converted with
    // its colour interpolated to every pixel.
    bool drawScaled(const AVFrame& frame, std::uint8_t* pixels, int width, int height);

    Picture m_picture = Picture::Rgba;
    SwsContext* m_context = nullptr;
    // Scales 4:2:0 frames in YUV for drawScaled, into m_planes.
    SwsContext* m_scaler = nullptr;
    std::vector<std::uint8_t> m_planes;
    std::vector<int> m_chroma;
    // The source colour description the context was set up for.
    int m_colorspace = -1;
    int m_range = -1;
};
