#pragma once

#include "FrameRate.h"
#include "OutputPath.h"
#include "RenderStats.h"

#include <cstdint>
#include <memory>
#include <string>

class YuvConverter;

// What frames written to standard output are wrapped in.
enum class StreamFormat { Yuv4Mpeg, Nut };

struct FrameFormat {
    int width = 0;
    int height = 0;
    FrameRate rate;
    // The shape of a pixel, width over height: 16/15 for a 720x576 picture
    // shown at 4:3.
    int pixelAspectNum = 1;
    int pixelAspectDen = 1;
    // Frames carry straight (not premultiplied) alpha to keep; otherwise
    // they are opaque.
    bool alpha = false;
    // For an output of standard output ("-"): the wrapping, and the
    // descriptor the frames go to (borrowed).
    StreamFormat stream = StreamFormat::Yuv4Mpeg;
    int streamOut = 1;
};

// Takes rendered frames (RGBA8, top row first) and writes them out. An
// output appears under its own name only when finish succeeds; a writer
// destroyed before that leaves nothing half-written behind.
class FrameWriter {
public:
    virtual ~FrameWriter() = default;
    // Frame index: RGBA8, top row first, or YUV planes after takeYuv.
    virtual bool write(const std::uint8_t* pixels, int index, std::string& error) = 0;
    virtual bool finish(std::string& error) = 0;
    // How many frames write may be given at once, from as many threads:
    // more than one only where each frame goes to a file of its own.
    virtual int concurrentWrites() const { return 1; }

    // A writer for output; null with error when it cannot be opened.
    static std::unique_ptr<FrameWriter> Create(const OutputPath& output, const FrameFormat& format,
                                               std::string& error);

    // For a writer whose encoder takes 4:2:0 YUV: how RGBA becomes its
    // YUV, which frames may then come in already (takeYuv). Null for a
    // writer that takes RGBA only.
    virtual const YuvConverter* yuvInput() const { return nullptr; }
    // From now on write is given 4:2:0 YUV planes in yuvInput's matrix,
    // laid out as in PixelCanvas, instead of RGBA.
    void takeYuv() { m_yuvFrames = yuvInput() != nullptr; }

    // Adds the writer's conversion and encoding time to stats (borrowed).
    void measure(RenderStats* stats) { m_stats = stats; }

protected:
    RenderStats* m_stats = nullptr;
    bool m_yuvFrames = false;
};
