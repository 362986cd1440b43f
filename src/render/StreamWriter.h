#pragma once

#include "FrameWriter.h"
#include "YuvConverter.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct AVFormatContext;
struct AVPacket;

// Writes the frames to standard output, uncompressed 4:2:0 YUV, for a
// program that reads frames (an encoder, a player, a checker): as
// YUV4MPEG2, or as NUT through FFmpeg's muxer. Limited range, BT.601 up to
// 576 lines and BT.709 above, as the video files are. Both carry the
// size, rate and the pixels' shape; YUV4MPEG2 also the range. Nothing
// is written under a name, so there is nothing to put in place at the
// end; a reader that goes away is a write error.
class StreamWriter : public FrameWriter {
public:
    ~StreamWriter() override;

    // A writer onto file descriptor out (borrowed); null with error when
    // the stream cannot be started.
    static std::unique_ptr<StreamWriter> Open(const FrameFormat& format, int out, std::string& error);

    bool write(const std::uint8_t* pixels, int index, std::string& error) override;
    bool finish(std::string& error) override;
    const YuvConverter* yuvInput() const override { return &m_yuv; }

private:
    StreamWriter(const FrameFormat& format, int out);
    bool openNut(std::string& error);
    // All of size bytes onto the output.
    bool put(const void* data, std::size_t size, std::string& error);

    FrameFormat m_format;
    int m_out;
    YuvConverter m_yuv;
    std::size_t m_frameSize = 0;
    // An RGBA frame made YUV.
    std::vector<std::uint8_t> m_planes;
    AVFormatContext* m_muxer = nullptr;
    AVPacket* m_packet = nullptr;
};
